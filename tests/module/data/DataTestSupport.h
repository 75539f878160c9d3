// What the data-module tests share: a window stand-in that owns the module
// and its broker, a host whose message table answers each message by its
// type and code, the demo company installation (settings store, client
// configuration, company database) reached in process or through
// `appserver serve` over TCP, and the identity-type module over it.
#pragma once

#include "module/boundary/BrokerOwner.h"
#include "module/boundary/Brokers.h"
#include "module/data/BaseCD.h"
#include "platform/ui/Responder.h"
#include "platform/variant/Dispatch.h"
#include "workcenter/HostServices.h"

#include "tests/support/TestSupport.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

class CompanySite;

// The minimal window: converts nothing, answers default texts, counts required-field checks.
class TestOwner : public QObject, public IDataModuleOwner, public IBrokerOwner {
  public:
    TestOwner();

    // IDataModuleOwner
    std::string ToDisplay(std::string_view text) const override;
    std::string ToStorage(std::string_view text) const override;
    std::string CodePage() const override { return "936"; }
    // As a window's lookup: the built-in text through the converter (tagged while Tagging).
    std::string LangText(std::string_view, std::string_view, std::string_view defaultText) const override {
        return ToDisplay(defaultText);
    }
    int EditState() const override { return State; }
    bool CheckRequired(data::DataSet& dataSet) override;
    void AfterMasterScroll(data::DataSet&) override { ++Scrolls; }
    void FocusField(data::Field& field) override { Focused = field.FieldName(); }
    std::string InterfaceCodePage() const override { return UiCodePage; }
    bool TitleSort() const override { return Sorting; }
    bool BodyTitleSort() const override { return Sorting; }
    TUDFFields LoadUdfDefinitions(std::string_view group, std::string_view) override {
        return group == "Z01" ? MasterUdfs : TUDFFields();
    }
    bool IsHeadRowSelected(const data::Bookmark& row) const override;
    void ClearHeadSelection() override { Selected.clear(); }
    int ShownPart() const override { return Part; }
    void SetStatusText(int panel, std::string_view text) override { Status[panel] = std::string(text); }
    void ShowErrorDialog(std::string_view text, std::string_view) override { Errors.emplace_back(text); }
    std::string RepeatBodyFields() const override { return Repeat; }
    bool IsColorManage() const override { return ColourManaged; }
    void ApplyColourConditionForCurrent() override { Colours.push_back("current"); }
    void ReapplyColourCondition() override { Colours.push_back("reapply"); }
    void RestoreControlColours() override { Colours.push_back("restore"); }
    void ApplyRowColours(data::DataSet& rows) override {
        Colours.push_back("row " + rows.Fields(0).AsString());
    }
    const TUDFFields* BodyFormulaFields() const override { return &BodyFormulas; }
    std::string PendingBodyFormulaFields() const override { return Pending; }
    std::string ComputeUdfValue(const TUDFField& definition) override { return definition.UDFCode; }
    void ClearPendingBodyFormulas() override { Pending.clear(); }

    // IBrokerOwner
    QWidget* OwnerWidget() override { return nullptr; }
    uintptr_t OwnerHandle() override { return 0; }
    int ConvertMode() const override { return 0; }
    std::string UICodePage() const override { return "936"; }
    std::string SystemCodePage() const override { return "936"; }
    std::string ConvertText(std::string_view text) const override { return std::string(text); }
    void AfterMessage() override {}
    int LookupMode() const override { return 0; }
    void SetLookupOpenParams(const Variant&) override {}
    Variant LookupReturnValue() const override { return Variant(); }
    bool HasPowerRight(int) const override { return true; }

    int State = 0;
    int Scrolls = 0;
    bool RequiredAnswer = true;
    // The window's required-field check, when a test gives one; otherwise RequiredAnswer.
    std::function<bool(data::DataSet&)> Required;
    int RequiredChecks = 0;
    std::string Focused;
    // Conversions as a window with a converter would do them (tagging both ways).
    bool Tagging = false;
    std::string UiCodePage = "936";
    bool Sorting = true;
    TUDFFields MasterUdfs;
    std::vector<uint32_t> Selected;
    int Part = -1;
    std::map<int, std::string> Status;
    std::vector<std::string> Errors;
    std::string Repeat;
    bool ColourManaged = false;
    std::vector<std::string> Colours;
    // Detail formulas: each computes its own code as the value.
    TUDFFields BodyFormulas;
    std::string Pending;
    TBrokers Broker;
};

// Message texts "<type><code> %s": a shown message tells its code.
class MessageHost : public DispatchObject {
  public:
    MessageHost();
};

// Records every coded message and answers it with a fixed button.
class MessageLog {
  public:
    explicit MessageLog(int answer = ui::mrOk);
    // The type and code of each message ("E000002"), and its text (UTF-8).
    std::vector<std::string> Codes;
    std::vector<std::string> Texts;
    // The caption of each message (UTF-8).
    std::vector<std::string> Captions;

  private:
    ui::ScopedMessageResponder m_responder;
};

enum class Transport { InProcess, Tcp };
std::string TransportName(Transport transport);

// The demo installation in a scratch folder; with Tcp an `appserver serve` runs over its databases.
// Its company is on the engine $CORVANE_TEST_SITE names (CompanySite.h); on PostgreSQL every server
// object is reached over the network, whatever the transport.
class DemoSite {
  public:
    explicit DemoSite(Transport transport);
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // The company database: the file, or the PostgreSQL locator.
    std::string DatabasePath() const;
    bool OnPostgreSQL() const;
    std::string ClientFolder() const { return dir.Folder() + "client/"; }
    // Rewrites the client configuration to name another server.
    void WriteClientConfig(const std::string& computerName, int port);
    // Runs statements on the company database directly.
    void Exec(const std::string& sql);
    long long Count(const std::string& sql);
    // The first column of the first row (UTF-8); empty without rows.
    std::string Text(const std::string& sql);
    // Each row as its columns joined by "|": texts in UTF-8, null as nothing, numbers written the same
    // on either engine (a whole number of a floating column as "2.0").
    std::vector<std::string> Rows(const std::string& sql);
    // Stops the network server, as when it goes down; a client's next call cannot reach it.
    void StopServer();
    // Starts it again over the same folder and on the same port.
    void StartServer();

    TempDir dir;
    int Port = 0;

  private:
    std::optional<ScopedEnv> m_registry;
    std::unique_ptr<CompanySite> m_company;
};

// The identity-type data module: cdsMain with the PALNA fields and cdsBody1 with the PALNB lines.
class IdentityModule : public TdmBase {
  public:
    IdentityModule(QObject* parent, IDataModuleOwner* owner);
    data::ClientDataSet& cdsBody1 = AddClientDataSet("cdsBody1");
};

// A window with its broker logged in as DS of DEMO, and its module.
struct Window {
    explicit Window(DemoSite& site);
    TestOwner owner;
    std::shared_ptr<MessageHost> host = std::make_shared<MessageHost>();
    // The host's key checks over the company database.
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::unique_ptr<IdentityModule> module;
    // Another module over the same window and broker.
    template <class Module> std::unique_ptr<Module> Make() {
        auto made = std::make_unique<Module>(nullptr, &owner);
        made->Broker = &owner.Broker;
        return made;
    }
};

} // namespace corvane::test
