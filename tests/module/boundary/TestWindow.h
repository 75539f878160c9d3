// A small program window for the boundary tests: it implements what the
// controller needs of a window and what the broker needs of its owner, and
// records how it was started.
#pragma once

#include "module/boundary/BrokerOwner.h"
#include "module/boundary/Brokers.h"
#include "module/boundary/ProgramWindow.h"

#include <QWidget>

namespace corvane::test {

// Tests set the plain public fields before use and read them afterwards. The IProgramWindow
// accessors read and write private state. The constructor records the window in Last. The filter
// text given before the window shows picks a scripted behaviour in showEvent. ShowModalWindow runs
// an event loop until the window is hidden.
class TestWindow : public QWidget, public IProgramWindow, public IBrokerOwner {
public:
    TestWindow();
    ~TestWindow() override;

    // IProgramWindow
    QWidget* Widget() override { return this; }
    void SetModuleFileName(const std::string& path) override { ModuleFileName = path; }
    // Returns the TBrokers created in the constructor with this window passed as its owner, so it
    // is always set once the window exists.
    TBrokers& Broker() override { return *m_broker; }
    // Stores params in StartParams even when it rejects them. It needs an array of at least five
    // elements and copies the first three into the broker's UserID, CompanyID and DBName.
    // ProgramID comes from ModuleFileName, so SetModuleFileName has to be called first.
    bool Initialize(const Variant& params) override;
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
    // Only counts the calls, so a test can check how often the controller asked the window to
    // refresh its actions.
    void UpdateActions() override { ++UpdateActionsCalls; }
    Variant ReturnValue() const override { return Returned; }
    int ResultCode() const override { return Result; }
    std::string VersionStamp() const override { return Stamp; }
    // Turns true at the start of the destructor, before the OnDestroy handler runs, so that
    // handler already sees the window as being destroyed.
    bool Destroying() const override { return m_destroying; }
    void ShowModalWindow() override;
    TNotifyEvent& OnShow() override { return m_onShow; }
    TNotifyEvent& OnHide() override { return m_onHide; }
    TNotifyEvent& OnDestroy() override { return m_onDestroy; }
    TCloseEvent& OnClose() override { return m_onClose; }

    // IBrokerOwner
    QWidget* OwnerWidget() override { return this; }
    uintptr_t OwnerHandle() override { return 4242; }
    int ConvertMode() const override { return Mode; }
    std::string UICodePage() const override { return UIPage; }
    std::string SystemCodePage() const override { return SystemPage; }
    // Converts from code page 936 to 950 only when Mode is 2; any other mode returns the text
    // unchanged.
    std::string ConvertText(std::string_view text) const override;
    std::string ToDisplay(std::string_view text) const override { return std::string(text); }
    void AfterMessage() override { ++AfterMessageCalls; }
    int LookupMode() const override { return LookupModeValue; }
    void SetLookupOpenParams(const Variant& params) override { LookupOpenParams = params; }
    Variant LookupReturnValue() const override { return LookupReturn; }
    bool HasPowerRight(int element) const override;

    // What a test sets and reads.
    std::string ModuleFileName;
    // The version stamp, 8-bit text in the interface code page.
    std::string Stamp = "2026.12.11";
    Variant StartParams;
    Variant Returned;
    // The value ResultCode reports unless a test sets another one.
    int Result = 2;
    int UpdateActionsCalls = 0;
    int AfterMessageCalls = 0;
    int Mode = 0;
    std::string UIPage = "936";
    std::string SystemPage = "936";
    int LookupModeValue = 0;
    Variant LookupOpenParams;
    Variant LookupReturn;
    std::vector<int> PowerRights;
    // The close action the window's own close handling chooses.
    TCloseAction CloseChoice = TCloseAction::caFree;

    // Points to the most recently constructed window. The destructor resets it to null only if it
    // still points at that window.
    static TestWindow* Last;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Starts from CloseChoice and lets OnClose change it. With caNone the close is ignored. With
    // caFree the window deletes itself later, but only when it is not running modally.
    void closeEvent(QCloseEvent* event) override;

private:
    TBrokers* m_broker;
    uint16_t m_rights = kAllRights;
    int m_callKind = 0;
    Variant m_callParam;
    std::string m_filterText;
    Variant m_filterParam;
    bool m_destroying = false;
    // True only while ShowModalWindow runs its loop, so closeEvent then leaves freeing the window
    // to whoever showed it.
    bool m_modal = false;
    TNotifyEvent m_onShow, m_onHide, m_onDestroy;
    TCloseEvent m_onClose;
};

// The window class the tests register as frmRadicalClass.
IProgramWindow* NewTestWindow();

} // namespace corvane::test
