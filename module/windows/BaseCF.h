// TfrmBase turns the root window into a record-maintenance window: three
// record states (Browse, Edit, Insert), a tool bar, a main menu with the
// function-key shortcuts and a five-panel status bar. It enables its
// commands from the state, the user's rights and the host's call mask
// (TCommandRules), runs the generic steps of add, edit, delete, cancel and
// navigation on the data module's cdsMain, asks about unsaved changes when
// the window closes, protects field groups by the rights, checks required
// fields and hosts the quick-locate search. Saving and querying are
// completed by the derived windows.
//
// Each command is one fixed method (the menu handler) around the virtual
// step that derived windows override (DoAdd, DoSave, ...). Every handler a
// signal calls runs inside an error boundary.
#pragma once

#include "module/data/BaseCD.h"
#include "module/windows/CommandRules.h"
#include "module/windows/FieldProtection.h"
#include "module/windows/RadicalCF.h"

#include <QAction>
#include <QPointer>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class TMT_Doc;
class TfrmSearchDlg;
class TktSearchDialog;
namespace ui {
class DBGrid;
}

// The three record states (EditState).
enum class TEditState : uint8_t { Browse = 0, Edit = 1, Insert = 2 };

class TfrmBase : public TfrmRadical {
    Q_OBJECT

  public:
    explicit TfrmBase(TDataModuleClass dataModuleClass = {}, QWidget* parent = nullptr);
    ~TfrmBase() override;

    // ---- components ----
    QMenuBar* MainMenu = nullptr;
    QMenu* MenuItem1 = nullptr;  // "资料(&D)"
    QMenu* MenuItem11 = nullptr; // "功能(&F)"
    QMenu* MenuItem16 = nullptr; // "退出(&X)"
    QAction* miAdd = nullptr;
    QAction* miQuery = nullptr;
    QAction* miEdit = nullptr;
    QAction* miDelete = nullptr;
    QAction* miViewItem = nullptr;
    QAction* miFirst = nullptr;
    QAction* miPrior = nullptr;
    QAction* miNext = nullptr;
    QAction* miLast = nullptr;
    QAction* NG = nullptr;
    QAction* miToolBar = nullptr;
    QAction* miManager = nullptr;
    QAction* mnSearch = nullptr;
    QAction* miExit = nullptr;
    QWidget* ToolBar1 = nullptr;
    QToolButton* btnAdd = nullptr;
    QToolButton* btnQuery = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnDelete = nullptr;
    QToolButton* btnPrint = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnPrior = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnLast = nullptr;
    QToolButton* btnReFresh = nullptr;
    QStatusBar* Status = nullptr;

    // ---- fields ----
    bool ReturnAfterSave = false;
    bool LastSaveFailed = false;
    std::string RequiredFields;
    std::string FieldGroupA, FieldGroupB, FieldGroupC, FieldGroupD;
    std::string PickerFields;
    std::string CurrentCondition;
    std::string CurrentOrder;
    bool IsFocusPageOne = true;
    bool IsKeepOnAdd = true;
    bool PreviewMode = false;
    TRightsFlags Flags;

    TEditState State() const { return m_editState; }
    int EditState() const override { return static_cast<int>(m_editState); }
    void SetEditState(TEditState state);
    TdmBase* BaseModule() const;

    // ---- virtual operations, in slot order ----
    virtual bool DoAdd(bool clearKept);
    virtual bool DoEdit();
    virtual bool DoDelete(bool ask);
    virtual bool DoQuery() { return true; }
    virtual bool DoPrint() { return true; }
    virtual bool DoSave() = 0;
    virtual bool DoCancel(bool ask);
    // True while the record being added or edited holds something the user typed: text pending in an
    // edit, a changed field, a changed line. A new record nobody touched (the one keep-on-add starts
    // after a save) is not work to save.
    virtual bool HasUnsavedWork();
    virtual bool DoExit();
    virtual bool ViewDocument();
    virtual void RefreshRights();
    virtual void RefreshData();
    virtual bool KeepFailedEdits() { return false; }
    bool CheckRequired(data::DataSet& dataSet) override;
    virtual void ShowState(int kind);
    void AfterMasterScroll(data::DataSet& dataSet) override;
    virtual void SaveViews();
    virtual void LoadViews();
    virtual void AfterViewsLoaded() {}
    virtual void AdjustCondition(const std::string& condition, std::string& result) { result = condition; }
    virtual bool ApplyColourCondition(const std::string& condition, const std::string& order);
    // Reopens the colour rows for the current record; the data module calls it (through its owner
    // interface, which has no result), ColourConditionForCurrent answers whether it worked.
    void ApplyColourConditionForCurrent() override { ColourConditionForCurrent(); }
    virtual bool ColourConditionForCurrent();
    virtual void AfterColourApplied() {}

    // ---- dynamically dispatched ----
    virtual void ApplyCondition(data::ClientDataSet& dataSet, const std::string& condition,
                                const std::string& order);
    void GetHelpTopic(const std::string& base, std::string& topic) override;

    // ---- overrides of the root's hooks ----
    void SetupForm() override;
    void LoadRights() override;
    void InitSettings() override;
    void ApplyLayout() override;
    void AfterShow() override;
    void UpdateActions() override;
    void OnF2Key(int& key, QWidget* control) override;
    void OnF3Key(int& key, QWidget* control) override;
    void OnF4Key(int& key, QWidget* control) override;
    // The character picker for the fields listed in PickerFields.
    void OnF11Key(int& key, QWidget* control) override;

    // ---- operations ----
    // A per-user setting of the host's user-define service; never fails.
    bool GetUserDefine(std::string_view name, std::string_view key, bool defaultValue);
    void SetRequiredFields(std::string_view list);
    void AddRequiredFields(std::string_view list);
    // Mode "ReadOnly" or "Disabled". The fields keep their protection when their dataset opens again
    // (a dataset without declared fields makes new ones from the data).
    void ProtectFields(std::string_view list, std::string_view mode);
    // Puts the protection of ProtectFields on the fields again, after a dataset of the module opened.
    void ReapplyFieldProtection();
    // True when no required field of the list is empty; shows E/000003 and focuses the field otherwise.
    bool FindMissingField(data::DataSet& dataSet, std::string_view list);
    TMT_Doc& GetLayoutDoc();
    void ApplyLayoutToGrid(ui::DBGrid* grid);
    // Writes a status-bar panel (0 state, 1 message, 2 caption of the count, 3 position, 4 server).
    void SetStatusText(int panel, std::string_view text) override;
    // Focuses the control of a field, first showing every tab page it sits on.
    void FocusField(data::Field& field) override;
    std::string StatusText(int panel) const;

  public slots:
    // ---- published handlers ----
    virtual void FormCloseQuery(bool& canClose);
    virtual void miAddClick();
    virtual void miQueryClick();
    virtual void miEditClick();
    virtual void miDeleteClick();
    virtual void miFirstClick();
    virtual void miPriorClick();
    virtual void miNextClick();
    virtual void miLastClick();
    virtual void miExitClick();
    virtual void miToolBarClick();
    virtual void miManagerClick();
    virtual void miViewItemClick();
    virtual void NGClick();
    virtual void MenuItem11Click();
    virtual void mnSearchClick();
    virtual void miPrintButtonClick();
    virtual void RefreshButtonClick();
    virtual void ktSearchDialog1BeforeSearch(TfrmSearchDlg& dialog);
    virtual void ktSearchDialog1AfterSearch(TfrmSearchDlg& dialog, bool& found);

  protected:
    bool PreviewKey(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Escape: closes in Browse, cancels (asking) in Edit and Insert.
    virtual void FormKeyDown(QKeyEvent* event, bool& handled);
    // Makes a tool button named `name` with a hint, running `handler` (guarded).
    QToolButton* AddToolButton(const char* name, const char* hint, void (TfrmBase::*handler)());
    // Makes a menu action named `name`, with its shortcut, running `handler` (guarded).
    QAction* AddMenuAction(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut,
                           void (TfrmBase::*handler)());
    // Makes `action` a command of the window: its shortcut runs it through PreviewKey.
    void AddCommandAction(QAction* action);
    // Enables the button and the menu item of one command.
    static void EnableCommand(QToolButton* button, QAction* action, bool enabled);
    // The data grid the active control is or is inside, or null.
    ui::DBGrid* ActiveGrid() const;
    // The program's ExPowerList over the commands: it has the last word on what is enabled.
    void ApplyExPowerList();

  private:
    void BuildComponents();
    bool InEditingState() const;


    TEditState m_editState = TEditState::Browse;
    TFieldProtection m_fieldProtection;
    std::unique_ptr<TMT_Doc> m_layoutDoc;
    QLabel* m_panels[5] = {};
    // The state texts of the first panel (Browse, Edit, Insert) as shown, and what they were made for.
    QString StateText(int index) const;
    std::array<QString, 3> m_stateTexts;
    std::string m_stateTextsKey;
    TktSearchDialog* m_searchDialog = nullptr;
    std::vector<QPointer<QAction>> m_commands;
    bool m_closingAnswered = false;
};

} // namespace corvane
