// TfrmRadical, the root of every work-program window: it owns the window's
// broker and data module, starts from the host's start-up array
// (Initialize), loads the user's rights (PowerRights from the server's
// POWER_DATA), builds its caption, binds F1 (help), F2, F3, F4 and F11,
// answers the lookup requests of its controls (messages 0x40A to 0x40D, as
// custom events) and the lookup-combo protocol (LookupMode).
//
// It is the window the controller creates (IProgramWindow), the owner its
// broker reports to (IBrokerOwner) and the owner of its data module
// (IDataModuleOwner). A concrete program passes its data module class to the
// constructor, so that the module exists before the program builds the
// controls bound to it.
#pragma once

#include "module/boundary/BrokerOwner.h"
#include "module/boundary/Brokers.h"
#include "module/boundary/ProgramWindow.h"
#include "module/data/DataModuleOwner.h"
#include "module/data/RadicalCD.h"
#include "module/windows/KTForm.h"
#include "module/windows/PowerRights.h"

#include <QEvent>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

// The requests for F3, F4 and F11 (messages 0x40B, 0x40C and 0x40D); F2
// (0x40A) is the platform's F2RequestEvent.
class TKeyRequestEvent : public QEvent {
public:
    // 0x40B, 0x40C or 0x40D.
    TKeyRequestEvent(int message, QWidget* control);
    static QEvent::Type TypeOf(int message) { return static_cast<QEvent::Type>(QEvent::User + (message - 0x400)); }
    int Message;
    QPointer<QWidget> Control;
};

using TDataModuleClass = std::function<TdmRadical*(QObject* parent, IDataModuleOwner* owner)>;

// The programmatic identifier of the host manager a stand-alone start creates.
inline constexpr std::string_view kHostManagerClass = "HelmarWorkCenter.Manager";

class TfrmRadical : public TKtForm, public IProgramWindow, public IBrokerOwner, public IDataModuleOwner {
    Q_OBJECT

public:
    // `dataModuleClass` makes the window's data module (null: none). Outside a
    // host the window starts itself through the host manager once it is built.
    explicit TfrmRadical(TDataModuleClass dataModuleClass = {}, QWidget* parent = nullptr);
    ~TfrmRadical() override;

    // ---- fields ----
    TdmRadical* DataModule() const { return m_dataModule; }
    int DateFormatType = 1;
    std::string DateSeparator;
    TPowerRights PowerRights = InitialPowerRights();
    uint8_t SqlType = 0;
    std::string ModuleFileName;
    Variant HostContext;
    uintptr_t HostWindow = 0;
    std::string PrintProgramID;
    std::string GroupList;
    std::string ExPowerList;
    std::string ProfilePath;
    std::string ClientIniPath;
    std::string CreateGifBeforeSend;
    std::string DBName;
    Variant LookupOpenParams;
    Variant LookupReturn;
    bool FastInputEnabled = false;
    bool StartFailed = false;

    // ---- virtual operations, in slot order ----
    virtual void OnF2Key(int& key, QWidget* control);
    virtual void OnF3Key(int& key, QWidget* control);
    virtual void OnF4Key(int& key, QWidget* control);
    virtual void OnF11Key(int& key, QWidget* control);
    virtual void AfterShow() {}
    virtual void SpareHook() {}
    virtual void SetupForm() {}
    virtual void LoadRights();
    virtual void InitSettings();
    virtual int OpenProgram(const std::string& programID, const std::string& condition);
    virtual void GetProgramTitle(const std::string& programID, std::string& title);
    virtual void ApplyLayout() {}
    virtual void SetupUdfFields() {}
    bool Initialize(const Variant& params) override;
    void UpdateActions() override {}
    virtual TDataModuleClass DataModuleClass() const { return m_dataModuleClass; }

    // ---- dynamically dispatched ----
    virtual void GetProgramID(std::string& id) const;
    std::string ProgramID() const;
    virtual void GetHelpTopic(const std::string& base, std::string& topic);
    // F1: the help topic of the active control, shown by the host.
    void ShowHelp();

    // ---- lookups for ordinary fields (RadicalLookupCF.cpp) ----
    // F2 lookup filling only `field` from the first value of each chosen row.
    void LookupField(data::Field& field, std::string_view table, const Variant& params, std::string_view kind);
    // F2 lookup over `table` with lookup number `kind` and `params`: the i-th value of a chosen row goes
    // to the i-th field named in `fieldList` (comma list; empty: the field's own name) of the field's
    // dataset; values past the list and names without a field are left out. Several chosen rows fill
    // one record each: after each row the record is posted and a new one appended.
    void LookupFields(data::Field& field, std::string_view fieldList, const Variant& params, std::string_view kind,
                      std::string_view table);
    // The phrase window for one field; a chosen phrase replaces the field's text, a cancelled one leaves it.
    void PhraseLookup(data::Field& field);
    // The text a lookup starts from: what the user typed in the active plain edit (a number without its
    // thousands separators), else the field's text.
    std::string CurrentLookupText(const data::Field& field) const;

    // True inside a host (see the source for the rule).
    bool IsInHost();
    // Places the visible buttons of a tool bar one after another from the left.
    static void LayoutToolBar(QWidget* toolBar);
    std::string ToClient(std::string_view text) const { return KtConverter->ToDisplayText(text); }
    std::string ToServer(std::string_view text) const { return KtConverter->ToStorageText(text); }

    // ---- lookup-combo protocol ----
    // The parameters a lookup combo receives, in the order the combo reads them.
    struct TInteraParam {
        Variant OpenParams;
        int DateFormatType = 1;
        std::string DateSeparator;
        bool FieldGroupA = false;
        bool FieldGroupB = false;
        bool FastInput = false;
        std::function<void(Variant&)> ToClient;
        std::function<void(Variant&)> ToServer;
        std::string Caption;
        std::string UICodePage;
    };
    void GetBaseClassParam(QWidget* child, TInteraParam& param);
    void SetReturn(QWidget* child, const Variant& source);

    // ---- IProgramWindow ----
    QWidget* Widget() override { return this; }
    void SetModuleFileName(const std::string& path) override { ModuleFileName = path; }
    TBrokers& Broker() override { return *m_broker; }
    uint16_t Rights() const override { return m_rights; }
    void SetRights(uint16_t rights) override { m_rights = rights; }
    int CallKind() const override { return m_callKind; }
    void SetCallKind(int kind) override { m_callKind = kind; }
    Variant CallParam() const override { return m_callParam; }
    void SetCallParam(const Variant& param) override { m_callParam = param; }
    std::string FilterText() const override { return m_filterText; }
    void SetFilterText(const std::string& text) override { m_filterText = text; }
    Variant FilterParam() const override { return m_filterParam; }
    void SetFilterParam(const Variant& param) override { m_filterParam = param; }
    Variant ReturnValue() const override { return m_returnValue; }
    int ResultCode() const override { return m_resultCode; }
    std::string VersionStamp() const override { return m_versionStamp; }
    bool Destroying() const override { return m_destroying; }
    void ShowModalWindow() override;
    TNotifyEvent& OnShow() override { return m_onShow; }
    TNotifyEvent& OnHide() override { return m_onHide; }
    TNotifyEvent& OnDestroy() override { return m_onDestroy; }
    TCloseEvent& OnClose() override { return m_onClose; }

    // ---- IBrokerOwner ----
    QWidget* OwnerWidget() override { return this; }
    uintptr_t OwnerHandle() override { return static_cast<uintptr_t>(winId()); }
    int ConvertMode() const override { return TKtForm::ConvertMode(); }
    std::string UICodePage() const override { return TKtForm::UICodePage(); }
    std::string SystemCodePage() const override { return TKtForm::SystemCodePage(); }
    std::string ConvertText(std::string_view text) const override { return ConvertString(text); }
    std::string ToDisplay(std::string_view text) const override { return KtConverter->ToDisplayText(text); }
    void AfterMessage() override {}
    int LookupMode() const override { return m_lookupMode; }
    void SetLookupOpenParams(const Variant& params) override { LookupOpenParams = params; }
    Variant LookupReturnValue() const override { return LookupReturn; }
    bool HasPowerRight(int element) const override {
        return element >= 0 && element < 64 && PowerRights.test(static_cast<size_t>(element));
    }

    // ---- IDataModuleOwner ----
    std::string ToStorage(std::string_view text) const override { return KtConverter->ToStorageText(text); }
    std::string CodePage() const override { return TKtForm::UICodePage(); }
    std::string LangText(std::string_view className, std::string_view key,
                         std::string_view defaultText) const override {
        return GetLangText(className, key, true, defaultText);
    }
    int EditState() const override { return 0; }
    bool CheckRequired(data::DataSet&) override { return true; }
    void AfterMasterScroll(data::DataSet&) override {}
    void FocusField(data::Field& field) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // Handles a key the form previews; true when it was consumed.
    virtual bool PreviewKey(QKeyEvent* event);
    int m_resultCode = 2;
    Variant m_returnValue;
    std::string m_versionStamp;
    // 0 normal, 1 collecting lookup parameters, 2 applying a returned value.
    uint8_t m_lookupMode = 0;
    // True for a grid and for what lies in it (a cell editor).
    static bool IsGridOrInGrid(const QWidget* control);

  private:
    void StartStandAlone();
    void ShowModuleProperties();

    TDataModuleClass m_dataModuleClass;
    TBrokers* m_broker = nullptr;
    TdmRadical* m_dataModule = nullptr;
    uint16_t m_rights = kAllRights;
    int m_callKind = 0;
    Variant m_callParam;
    std::string m_filterText;
    Variant m_filterParam;
    bool m_destroying = false;
    bool m_closePosted = false;
    bool m_modal = false;
    TNotifyEvent m_onShow, m_onHide, m_onDestroy;
    TCloseEvent m_onClose;
};

} // namespace corvane
