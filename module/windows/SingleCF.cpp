/*
 * Runs a single-document entry window: a page control holds the edit pages, a hidden user-defined
 * page and a browse page whose grid lists the master records of the data module. The window finds
 * its module through SingleModule, and every method treats a null module as "nothing to do".
 * AfterShow runs once the window is set up: it applies the host's filter, builds the
 * saved-condition menu and then acts on the call mode (add, edit, print, host add or edit, XML
 * import). Add, Edit, Save and Cancel go through the base class, while ShowState enables pages,
 * buttons and key controls for each edit state. The query form, saved query schemes and
 * voucher-format menus are built on demand and feed conditions back through ApplyCondition.
 */
#include "module/windows/SingleCF.h"

#include "contracts/AppServerContract.h"
#include "module/boundary/CallKinds.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/query/QBEForm.h"
#include "module/query/QBEScheme.h"
#include "module/settings/OptionsCF.h"
#include "module/windows/ColourConditions.h"
#include "module/windows/ExportCommands.h"
#include "module/windows/RecordRights.h"
#include "module/windows/VoucherFormats.h"
#include "module/windows/XmlImport.h"
#include "platform/dataset/ControlsDisabled.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandKey.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WaitCursor.h"
#include "platform/variant/Dispatch.h"
#include "platform/variant/VarElements.h"

#include <pugixml.hpp>

#include <algorithm>
#include <optional>

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace corvane {

using data::DataSetState;

namespace {

// Turns a UTF-8 literal into a QString, so the captions written in source can reach Qt unchanged.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

} // namespace

// Builds the head panel, the page control with its three sheets, the browse grid with its colour
// and font callbacks, the extra toolbar buttons and the menus. All controls are parented to the
// window or its pages, so Qt deletes them with it.
TfrmSingle::TfrmSingle(TDataModuleClass dataModuleClass, QWidget* parent)
    : TfrmBase(std::move(dataModuleClass), parent) {
    // Created hidden. ShowState still enables and disables it and its direct buttons through the
    // power rights.
    pnlHead = new QWidget(this);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    pnlHead->setGeometry(0, 60, 10, 34);
    pnlHead->hide();
    ui::SetAlign(pnlHead, ui::TAlign::alTop);

    pgHead = new controls::TExtPageControl(this);
    pgHead->setObjectName(QStringLiteral("pgHead"));
    pgHead->setGeometry(0, 100, 10, 200);
    pgHead->setFocusPolicy(Qt::NoFocus);
    tbsHead1 = new controls::TTabSheet(pgHead, QStringLiteral("tbsHead1"), U("详细字段"));
    tbsUDF = new controls::TTabSheet(pgHead, QStringLiteral("tbsUDF"), U("自定义信息"));
    tbsBrowse = new controls::TTabSheet(pgHead, QStringLiteral("tbsBrowse"), U("信息浏览"));
    tbsUDF->SetTabVisible(false);
    CreateUdfControls();
    ui::SetAlign(pgHead, ui::TAlign::alClient);
    PreviousPage = 0;
    // Every page switch goes through pgHeadChange, which may send the page control back to
    // PreviousPage.
    connect(pgHead, &QTabWidget::currentChanged, this, ui::Guarded([this](int) { pgHeadChange(); }));

    gdHead = new controls::TFDBGrid(tbsBrowse);
    gdHead->setObjectName(QStringLiteral("gdHead"));
    gdHead->SetReadOnly(true);
    gdHead->SetMultiSelect(true);
    gdHead->SetTitleButtons(true);
    gdHead->SetShowIndicator(true);
    gdHead->SetColor(QColor(251, 255, 236));
    ui::SetAlign(gdHead, ui::TAlign::alClient);
    // The module can be missing, in which case the grid stays unbound.
    if (TdmSingle* dm = SingleModule()) {
        gdHead->SetDataSource(&dm->dsMain);
    }
    // The grid and its viewport are filtered by this window. Mouse tracking makes the viewport
    // report moves without a pressed button.
    gdHead->viewport()->installEventFilter(this);
    gdHead->viewport()->setMouseTracking(true);
    gdHead->installEventFilter(this);
    // Colours come from the colour conditions keyed on the master key. A link column then
    // overrides the text colour with blue, because it is set after PaintColourCell.
    gdHead->OnCalcCellColors = [this](ui::DBGrid& grid, int row, int column, QColor& background, QColor& text) {
        if (TdmSingle* dm = SingleModule()) {
            PaintColourCell(ColourComponents, grid, dm->cdsMain, dm->cdsMainColor, dm->MasterKey, row, column,
                            &background, &text, nullptr);
        }
        if (IsLinkCell(column)) {
            text = QColor(Qt::blue);
        }
    };
    // Same colour source, asked only for the font. The underline is set or cleared on every cell,
    // so a non-link column never keeps one.
    gdHead->OnCalcCellFont = [this](ui::DBGrid& grid, int row, int column, QFont& font) {
        if (TdmSingle* dm = SingleModule()) {
            PaintColourCell(ColourComponents, grid, dm->cdsMain, dm->cdsMainColor, dm->MasterKey, row, column,
                            nullptr, nullptr, &font);
        }
        font.setUnderline(IsLinkCell(column));
    };
    gdHead->OnDblClick = [this](ui::DBGrid&) { ui::RunGuarded([this] { gdHeadDblClick(); }); };
    gdHead->OnTitleButtonClick = [this](ui::DBGrid&, const QString& field) {
        ui::RunGuarded([&] { gdHeadTitleButtonClick(field); });
    };

    // AddToolButton takes a TfrmBase member pointer, so each button is wired to a small forwarding
    // method cast to the base type, and that method calls this class's handler.
    btnOK = AddToolButton("btnOK", "保存", static_cast<void (TfrmBase::*)()>(&TfrmSingle::miOKClickBase));
    btnCancel =
        AddToolButton("btnCancel", "取消", static_cast<void (TfrmBase::*)()>(&TfrmSingle::miCancelClickBase));
    btnColorQuery = AddToolButton("btnColorQuery", "颜色筛选",
                                  static_cast<void (TfrmBase::*)()>(&TfrmSingle::btnColorQueryClickBase));
    pmColorCondition = new QMenu(this);
    pmColorCondition->setObjectName(QStringLiteral("pmColorCondition"));
    btnColorQuery->setMenu(pmColorCondition);
    // The main part of the button runs the colour query and the arrow opens pmColorCondition. The
    // button stays hidden until other code shows it.
    btnColorQuery->setPopupMode(QToolButton::MenuButtonPopup);
    btnColorQuery->hide();
    btnCalc =
        AddToolButton("btnCalc", "计算器", static_cast<void (TfrmBase::*)()>(&TfrmSingle::miCaclClickBase));
    // Refresh starts disabled.
    btnReFresh->setEnabled(false);
    LayoutToolBar(ToolBar1);

    // Menu additions.
    auto action = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                         void (TfrmSingle::*handler)()) {
        QAction* item = menu->addAction(U(caption));
        item->setObjectName(QString::fromLatin1(name));
        ui::SetCommandKey(*item, keys);
        connect(item, &QAction::triggered, this, ui::Guarded([this, handler] { (this->*handler)(); }));
        AddCommandAction(item);
        return item;
    };
    MenuItem1->addSeparator();
    miPreview = action(MenuItem1, "miPreview", "预览(&B)", {}, &TfrmSingle::miPreviewClick);
    miPrint = action(MenuItem1, "miPrint", "打印(&T)", {}, &TfrmSingle::miPrintClick);
    // The submenu is left empty here. MenuItem1Click fills it each time MenuItem1 is about to
    // show.
    miVoucherFormats = MenuItem1->addMenu(U("凭证格式"));
    miVoucherFormats->setObjectName(QStringLiteral("miVoucherFormats"));
    connect(MenuItem1, &QMenu::aboutToShow, this, ui::Guarded([this] { MenuItem1Click(); }));
    // Prior and next record get Ctrl+P and Ctrl+N.
    ui::SetCommandKey(*miPrior, QKeySequence(Qt::CTRL | Qt::Key_P));
    ui::SetCommandKey(*miNext, QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuItem1->addSeparator();
    miOK = action(MenuItem1, "miOK", "确定", Qt::Key_F12, &TfrmSingle::miOKClick);
    miCancel = action(MenuItem1, "miCancel", "取消", {}, &TfrmSingle::miCancelClick);
    miExport = MainMenu->addMenu(U("汇出(&E)"));
    miExport->setObjectName(QStringLiteral("miExport"));
    miTable2Excel = action(miExport, "miTable2Excel", "资料转Excel(含格式)",
                           QKeySequence(Qt::CTRL | Qt::Key_F1), &TfrmSingle::miTable2ExcelClick);
    miTable2Excel2 = action(miExport, "miTable2Excel2", "资料转Excel(不含格式)",
                            QKeySequence(Qt::CTRL | Qt::Key_F2), &TfrmSingle::miTable2Excel2Click);
    P1 = MainMenu->addMenu(U("整批处理(&P)"));
    P1->setObjectName(QStringLiteral("P1"));
    // Opening the batch menu refreshes its enabled states and the grid's multi-select first.
    connect(P1, &QMenu::aboutToShow, this, ui::Guarded([this] { P1Click(); }));
    miBBPrint = action(P1, "miBBPrint", "整批打印", {}, &TfrmSingle::miBBPrintClick);
    miBBSelectAll = action(P1, "miBBSelectAll", "全选", {}, &TfrmSingle::miBBSelectAllClick);
    miBBUnSelectAll = action(P1, "miBBUnSelectAll", "全不选", {}, &TfrmSingle::miBBUnSelectAllClick);
    miTools = MainMenu->addMenu(U("工具(&T)"));
    miTools->setObjectName(QStringLiteral("miTools"));
    miCacl = action(miTools, "miCacl", "计算器", {}, &TfrmSingle::miCaclClick);
    miOptions = action(miTools, "miOptions", "选项(&O)", {}, &TfrmSingle::miOptionsClick);

    popPrint = new QMenu(this);
    popPrint->setObjectName(QStringLiteral("popPrint"));
    // Direct print and print preview reuse the handlers of the main menu's print items.
    miDirectPrint = action(popPrint, "miDirectPrint", "直接打印", {}, &TfrmSingle::miPrintClick);
    miPriewPrint = action(popPrint, "miPriewPrint", "打印预览", {}, &TfrmSingle::miPreviewClick);
    miVoucherFormatsPrint = popPrint->addMenu(U("凭证格式"));
    miVoucherFormatsPrint->setObjectName(QStringLiteral("miVoucherFormatsPrint"));
    connect(popPrint, &QMenu::aboutToShow, this, ui::Guarded([this] { popPrintPopup(); }));
    // With MenuButtonPopup, the print button keeps its own click action and the arrow opens
    // popPrint.
    btnPrint->setMenu(popPrint);
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);

    // Filled by BuildConditionMenu with the saved query schemes and hung on btnQuery only when
    // there is at least one.
    mnCondition = new QMenu(this);
    mnCondition->setObjectName(QStringLiteral("mnCondition"));
}

TfrmSingle::~TfrmSingle() = default;

// The dynamic_cast gives null when the module is absent or is not a TdmSingle, and every caller
// checks for that.
TdmSingle* TfrmSingle::SingleModule() const {
    return dynamic_cast<TdmSingle*>(DataModule());
}

// The four ...Base methods exist only as TfrmBase-typed targets for the toolbar buttons. Each
// forwards to the matching handler.
void TfrmSingle::miOKClickBase() {
    miOKClick();
}
void TfrmSingle::miCancelClickBase() {
    miCancelClick();
}
void TfrmSingle::miCaclClickBase() {
    miCaclClick();
}
void TfrmSingle::btnColorQueryClickBase() {
    btnColorQueryClick();
}

// The browse page's position. Pages before it are the edit pages, which is what ShowState and the
// page keys loop over.
int TfrmSingle::BrowsePageIndex() const {
    return pgHead->indexOf(tbsBrowse);
}

// Focus moves only when the grid can take it. Otherwise setFocus would have no visible effect.
void TfrmSingle::FocusGrid() {
    if (gdHead->isVisible() && gdHead->isEnabled()) {
        gdHead->setFocus();
    }
}

// ---- settings ----

void TfrmSingle::InitSettings() {
    // Attachments are off and multi-select starts off. UpdateBatchMenu turns multi-select on when
    // batch selection becomes possible.
    TfrmBase::InitSettings();
    AttachmentsAllowed = false;
    gdHead->SetMultiSelect(false);
}

// After the rights load, the window opens on page 0 and the last controls are found again. The
// user-defined field definitions are then loaded for the program under "Z01" and applied.
void TfrmSingle::LoadRights() {
    TfrmBase::LoadRights();
    pgHead->setCurrentIndex(0);
    ComputeLastControls();
    UdfDefinitions = HookUdfDefinitions(Broker().ProgramID, "Z01");
    SetupUdfFields();
}

// Outside Browse, F2 on a control named edUDF... also opens the user-defined field lookup on the
// master data set, after the base handling.
void TfrmSingle::OnF2Key(int& key, QWidget* control) {
    TfrmBase::OnF2Key(key, control);
    TdmSingle* dm = SingleModule();
    if (dm && control && State() != TEditState::Browse && control->objectName().startsWith(QStringLiteral("edUDF"))) {
        UdfLookup(dm->cdsMain, control, nullptr, std::string());
    }
}

// Returns the controls bound to master-key fields of cdsMain, cached per MasterKey text. The cache
// is rebuilt when the key text changes or when ComputeLastControls marks it invalid. Entries are
// QPointers, so a control deleted since then shows as null and callers must check.
const std::vector<QPointer<QWidget>>& TfrmSingle::KeyControls() {
    TdmSingle* dm = SingleModule();
    const std::string key = dm ? dm->MasterKey : std::string();
    if (m_keyControlsValid && key == m_keyControlsKey) {
        return m_keyControls;
    }
    m_keyControls.clear();
    m_keyControlsKey = key;
    m_keyControlsValid = true;
    // Without a module the cache holds an empty list, marked valid for the empty key.
    if (!dm) {
        return m_keyControls;
    }
    // The key names are split on commas and compared exactly, untrimmed, to each bound field's
    // name.
    const std::vector<std::string> keys = SplitList(key, ',');
    for (QWidget* control : findChildren<QWidget*>()) {
        const auto* aware = dynamic_cast<const ui::DataAware*>(control);
        const data::Field* field = aware ? aware->BoundField() : nullptr;
        if (field && &field->DataSet() == &dm->cdsMain &&
            std::find(keys.begin(), keys.end(), field->FieldName()) != keys.end()) {
            m_keyControls.emplace_back(control);
        }
    }
    return m_keyControls;
}

// PageLastControls maps each page to its last control by name, and LastControl is the last control
// of all. FormKeyDown uses them to turn Enter into "next page" or "save".
void TfrmSingle::ComputeLastControls() {
    // The controls may have moved or been bound anew (the layout document): the key controls are found again.
    m_keyControlsValid = false;
    QWidget* last = nullptr;
    PageLastControls.clear();
    pgHead->CollectLastControls(PageLastControls, last);
    LastControl = last;
}

void TfrmSingle::SetupForm() {
    TfrmBase::SetupForm();
    AddComboRequired();
    // The query form is created once and reused each time SetupForm runs again. Its context is
    // refreshed below on every call.
    if (!m_queryForm) {
        m_queryForm = new TQBEForm(this);
        m_queryForm->setObjectName(QStringLiteral("QueryForm"));
    }
    if (TdmSingle* dm = SingleModule()) {
        // Any non-zero SqlType is passed to the form as 1.
        m_queryForm->SqlType = SqlType == 0 ? 0 : 1;
        m_queryForm->Model.DBName = DBName.empty() ? Broker().DBName : DBName;
        m_queryForm->SetMasterContext(&dm->cdsMain, dm->MasterTable, dm->MasterSelectColumns, dm->MasterKey);
        // A scheme store is made only with a dispatch app server and only once. Its
        // OnSchemesChanged rebuilds the saved-condition menu when schemes are added or removed.
        if (dm->AppServer.IsDispatch() && !m_queryForm->Schemes()) {
            auto store = std::make_unique<query::TQBESchemeStore>(dm->AppServer, dm->cdsSaveCondition,
                                                                  Broker().UserID, Broker().ProgramID);
            store->ToDatabase = [this](std::string_view text) { return ToServer(text); };
            m_queryForm->SetSchemeStore(std::move(store));
            m_queryForm->OnSchemesChanged = [this] { ui::RunGuarded([this] { BuildConditionMenu(); }); };
        }
    }
    tbsUDF->SetTabVisible(false);
    if (TdmSingle* dm = SingleModule()) {
        dm->NumberDisplay.ApplyLocalCurrencyFormats();
    }
    // Read from the user's settings: colour management defaults to off and fast input to on.
    m_isColorManage = GetUserDefine("InputSettings003", "IsColorManage", false);
    FastInputEnabled = GetUserDefine("InputSettings004", "FastInputEnabled", true);
}

void TfrmSingle::AddComboRequired() {
    // Only outside the simplified-Chinese set-up: there the combo boxes carry their own defaults.
    if (SystemCodePage() == "936" && UICodePage() == "936") {
        return;
    }
    // Every enabled, visible combo box bound to a writable cdsMain field becomes required, unless
    // it is a cboUDF control or already listed. Example: combos on fields A and B, with A already
    // required, add "cdsMain:B".
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    const std::vector<std::string> already = RequiredFieldsOf(RequiredFields, "cdsMain");
    std::string added;
    for (ui::DBComboBox* combo : findChildren<ui::DBComboBox*>()) {
        if (!combo->isEnabled() || combo->isHidden() || combo->objectName().contains("cboUDF")) {
            continue;
        }
        const data::Field* field = combo->BoundField();
        if (!field || field->ReadOnly() || &field->DataSet() != &dm->cdsMain) {
            continue;
        }
        if (std::find(already.begin(), already.end(), field->FieldName()) == already.end()) {
            added += (added.empty() ? "" : ",") + field->FieldName();
        }
    }
    if (!added.empty()) {
        AddRequiredFields("cdsMain:" + added);
    }
}

// The order matters: the colour conditions are loaded and the controls' own colours saved before
// the base class shows the window, so the conditions start from the original colours.
void TfrmSingle::AfterShow() {
    LoadColourConditions();
    ColourComponents.SaveControlColours();
    TfrmBase::AfterShow();
    // User-defined hints and body editors are set up for every call mode except a plain show.
    if (CallKind() != callkind::PlainShow) {
        SetUdfHints();
        CreateBodyUdfEditors();
    }
    // The layout document may have hidden or moved controls: the user-defined page's tab order and the
    // last control of each page are found again.
    OrderUdfTabs();
    ComputeLastControls();
    TdmSingle* dm = SingleModule();
    // In ImportXml mode the filter text carries the XML to import, not a condition, so it is not
    // applied here. It is read into hostCondition below.
    if (!FilterText().empty() && CallKind() != callkind::ImportXml && dm) {
        FilterApplied = true;
        try {
            ApplyCondition(dm->cdsMain, FilterText(), "");
        } catch (const std::exception& error) {
            // The failure is logged and then passed on to the caller.
            WriteAlertLog("Class BaseCF-476", error.what(), "D");
            throw;
        }
    }
    // The context is set again because AfterShow may have changed the master data set.
    if (m_queryForm && dm) {
        m_queryForm->SetMasterContext(&dm->cdsMain, dm->MasterTable, dm->MasterSelectColumns, dm->MasterKey);
    }
    AfterQueryFormInit();
    BuildConditionMenu();
    ReadLinkFields();
    const std::string hostCondition = FilterText();
    // The filter text is consumed once. A later AfterShow does not filter again.
    SetFilterText("");
    // The window closes at the end of showing when asked to (call mode 11), also after an error.
    const ScopeExit closeAfter([this] {
        if (CloseAfterShow) {
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
    });
    // The call mode decides the first action. Any other mode only shows the window.
    switch (CallKind()) {
    case callkind::Add:
        DoAdd(true);
        break;
    case callkind::Edit:
        DoEdit();
        break;
    case callkind::Print:
        PreviewMode = false;
        DoPrint();
        break;
    case callkind::AddForHost:
        AddForHost(CallParam());
        break;
    case callkind::EditForHost:
        EditForHost(CallParam());
        break;
    case callkind::ImportXml:
        ImportXml(hostCondition);
        break;
    default:
        break;
    }
}

// ---- commands ----

void TfrmSingle::UpdateActions() {
    // The base class sets its own states first. This method only narrows them, for example print
    // needs btnPrint already enabled.
    TfrmBase::UpdateActions();
    if (!miOK || !pgHead) {
        return; // still being built
    }
    TdmSingle* dm = SingleModule();
    const bool browse = State() == TEditState::Browse;
    const bool hasRecords = dm && dm->cdsMain.Active() && !dm->cdsMain.IsEmpty();
    // Print needs a print program, Browse state, at least one record, the CanPrint flag and the
    // print bit in Rights(). Preview and the voucher formats follow the same state.
    const bool print = btnPrint->isEnabled() && !PrintProgramID.empty() && browse && hasRecords &&
                       Flags.CanPrint && (Rights() & rights_bit::Print);
    btnPrint->setEnabled(print);
    miPrint->setEnabled(print);
    miPreview->setEnabled(print);
    miVoucherFormats->setEnabled(print);
    EnableCommand(btnOK, miOK, !browse);
    EnableCommand(btnCancel, miCancel, !browse);
    // Export to Excel needs records and a master that is not being edited. hasRecords is checked
    // first, so dm is never null at the dereference.
    const bool exportable = hasRecords && !dm->cdsMain.IsEditing() && Flags.CanPrint;
    miTable2Excel->setEnabled(exportable);
    miTable2Excel2->setEnabled(exportable);
    UpdateBatchMenu();
    // The browse tab shows only in Browse. The page-key handling relies on this hidden tab to skip
    // it while editing.
    tbsBrowse->SetTabVisible(browse);
    btnColorQuery->setEnabled(btnQuery->isEnabled() && !btnQuery->isHidden());
}

// Batch print follows the direct-print item and the print button. Select-all and unselect-all are
// possible only in Browse. The grid's and the module's multi-select follow select-all, and each is
// changed only when it differs, so this can run on every update.
void TfrmSingle::UpdateBatchMenu() {
    if (!miBBPrint) {
        return;
    }
    miBBPrint->setEnabled(miDirectPrint->isEnabled() && btnPrint->isEnabled() && !PrintProgramID.empty());
    miBBSelectAll->setEnabled(State() == TEditState::Browse && miBBPrint->isEnabled());
    miBBUnSelectAll->setEnabled(miBBSelectAll->isEnabled());
    const bool multi = miBBSelectAll->isEnabled();
    if (gdHead->MultiSelect() != multi) {
        gdHead->SetMultiSelect(multi);
    }
    if (TdmSingle* dm = SingleModule(); dm && dm->MultiSelect != multi) {
        dm->SetMultiSelect(multi);
    }
}

// kind 1 is Browse. kind 2 disables the key controls, any other editing kind enables them.
void TfrmSingle::ShowState(int kind) {
    const bool editing = kind != 1;
    // Keys are typed on add, not changed on edit. A key is set while its page or panel is disabled:
    // before them when it is disabled for Edit, after them otherwise, so it is not redrawn twice (once
    // by the container and once by its own setting).
    const auto setKeys = [this, kind] {
        for (const QPointer<QWidget>& control : KeyControls()) {
            if (control) {
                control->setEnabled(kind != 2);
            }
        }
    };
    if (kind == 2) {
        setKeys();
    }
    // Buttons on the edit pages and the head panel work only while editing.
    for (QAbstractButton* button : pnlHead->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        button->setEnabled(editing);
    }
    // Only pages before the browse page are edit pages. PowerRights bit i enables page i while
    // editing.
    const int browseIndex = BrowsePageIndex();
    for (int i = 0; i < browseIndex; ++i) {
        QWidget* page = pgHead->widget(i);
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            button->setEnabled(editing);
        }
        // Only pages 0 to 14 have a power-rights bit here. Pages after 14 keep their enabled
        // state.
        if (i <= 14 && i < browseIndex) {
            controls::SetPageEnabled(page, PowerRights.test(static_cast<size_t>(i)) && editing);
        }
    }
    // The head panel uses bit 0, the same bit as page 0.
    pnlHead->setEnabled(PowerRights.test(0) && editing);
    if (kind != 2) {
        setKeys();
    }
    // The browse page works only in Browse.
    tbsBrowse->SetPageEnabled(!editing);
    TfrmBase::ShowState(kind);
}

// clearKept starts a new run of adds and drops the values kept from the previous record. DoSave
// calls it with false for keep-on-add, so those values and the list of saved documents carry on.
bool TfrmSingle::DoAdd(bool clearKept) {
    TdmSingle* dm = SingleModule();
    if (clearKept && dm) {
        dm->ClearKeepValues();
    }
    if (clearKept) {
        // A new run of adds (keep-on-add goes on with the same one).
        m_savedSinceAdd.clear();
    }
    // Page 0 is shown before the base add, so the focus control below sits on a visible page.
    ShowPage(0);
    const bool result = TfrmBase::DoAdd(clearKept);
    if (AddFocusControl && AddFocusControl->isEnabled()) {
        AddFocusControl->setFocus();
    }
    return result;
}

bool TfrmSingle::DoEdit() {
    // The edit moves to page 0 when the FocusPageOne option is set or when the user is on the
    // browse page, which cannot be edited.
    if (IsFocusPageOne || pgHead->currentWidget() == tbsBrowse) {
        ShowPage(0);
    }
    const bool result = TfrmBase::DoEdit();
    if (result && EditFocusControl && EditFocusControl->isEnabled()) {
        EditFocusControl->setFocus();
    }
    return result;
}

bool TfrmSingle::DoDelete(bool ask) {
    // The key of the record as it is before the delete. Its attachments go on the server with the
    // delete itself, in the same transaction: a delete that is refused or fails keeps them, and a
    // saved one cannot leave them behind.
    const std::string key = BuildAttachmentKey("||");
    const bool result = TfrmBase::DoDelete(ask);
    if (result) {
        AttachmentKeys.Remove(key);
        if (TdmSingle* dm = SingleModule()) {
            // After a delete the cursor is on another record, so the dependent state is refreshed
            // for it.
            AfterMasterScroll(dm->cdsMain);
        }
    }
    return result;
}

void TfrmSingle::AfterViewsLoaded() {
    TfrmBase::AfterViewsLoaded();
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    // Key fields get a cyan background and other required fields a pale yellow one. A key field
    // takes the key colour even when required.
    static const QColor kKeyColour(0, 200, 200);
    static const QColor kRequiredColour(255, 255, 175);
    const std::vector<std::string> keys = SplitList(dm->MasterKey, ',');
    const auto isKey = [&](const data::Field& field) {
        // The key names are trimmed and compared case-insensitively, so a key text such as "A, B"
        // still matches field B.
        return std::any_of(keys.begin(), keys.end(),
                           [&](const std::string& key) { return SameText(Trim(key), field.FieldName()); });
    };
    for (QWidget* control : findChildren<QWidget*>()) {
        const auto* aware = dynamic_cast<const ui::DataAware*>(control);
        const data::Field* field = aware ? aware->BoundField() : nullptr;
        if (!field || &field->DataSet() != &dm->cdsMain) {
            continue;
        }
        const bool key = isKey(*field);
        if (!key && !field->Required()) {
            continue;
        }
        QPalette colours = control->palette();
        colours.setColor(QPalette::Base, key ? kKeyColour : kRequiredColour);
        control->setPalette(colours);
    }
    // The titles of the key columns in the list.
    for (ui::GridColumn& column : gdHead->Model().MutableColumns()) {
        if (const data::Field* field = dm->cdsMain.FindField(column.FieldName); field && isKey(*field)) {
            column.TitleColor = kKeyColour;
        }
    }
    // Column title colours are not repainted on their own, so the header viewport is redrawn.
    gdHead->horizontalHeader()->viewport()->update();
}

bool TfrmSingle::CheckRequired(data::DataSet& dataSet) {
    TdmSingle* dm = SingleModule();
    // Outside Browse, the master key fields are checked before the base checks. A missing key
    // stops the save with false and skips the base checks.
    if (dm && &dataSet == &dm->cdsMain && State() != TEditState::Browse) {
        if (!FindMissingField(dataSet, "cdsMain:" + dm->MasterKey)) {
            return false;
        }
    }
    return TfrmBase::CheckRequired(dataSet);
}

bool TfrmSingle::DoSave() {
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return false;
    }
    data::ClientDataSet& main = dm->cdsMain;
    const bool inserting = State() == TEditState::Insert;
    bool succeeded = false;
    // Why the changes could not be sent (the server not reached, a failed call), told with the refusal.
    std::string cause;
    try {
        // A pending edit is posted first, so ApplyChanges sends the current values.
        if (main.IsEditing()) {
            main.Post();
        }
        std::string typedNumber;
        // With automatic numbering, the number typed for a new record is kept so that
        // TakeAssignedNumber can compare it with the number the server gives.
        if (inserting && dm->AutoNumber) {
            if (const data::Field* field = main.FindField(dm->AutoNumberField)) {
                typedNumber = field->AsString();
            }
        }
        succeeded = dm->ApplyChanges(main);
        if (succeeded && inserting) {
            dm->TakeAssignedNumber(typedNumber);
            // Kept to list it again when the adds end; a long run keeps its newest documents.
            constexpr size_t kListedAdds = 200;
            if (const std::string key = RecordKeyCondition(main, dm->MasterKey, dm->MasterTable);
                !key.empty()) {
                // Keeps at most 200 keys: the 201st save of one run drops the oldest key before
                // adding its own.
                if (m_savedSinceAdd.size() >= kListedAdds) {
                    m_savedSinceAdd.erase(m_savedSinceAdd.begin());
                }
                m_savedSinceAdd.push_back(key);
            }
        }
    } catch (const EAbort&) {
        // The refusal was shown already (a required field, a check of the module): the record stays in edit.
        succeeded = false;
        // LastSaveFailed is set here because the rethrow skips the assignment at the end of the
        // method.
        LastSaveFailed = true;
        // Only a posted but unsent change goes back into edit. A record with no pending changes
        // stays in Browse.
        if (main.Active() && main.State() == DataSetState::Browse && main.ChangeCount() > 0) {
            main.Edit();
        }
        throw;
    } catch (const std::exception& error) {
        WriteAlertLog("SingleCF", error.what(), "D");
        // A server out of reach is told in the clerk's language; any other failure as it tells itself.
        cause = ui::FromQString(ui::Application::UserText(error));
        succeeded = false;
    }
    if (succeeded) {
        // In a host call mode a successful save closes the window, and closeEvent then sets the
        // result. With keep-on-add, an insert starts the next add and keeps the carried values.
        if (ReturnAfterSave) {
            SetEditState(TEditState::Browse);
            m_resultCode = 1;
            close();
        } else if (inserting && IsKeepOnAdd) {
            DoAdd(false);
        } else {
            SetEditState(TEditState::Browse);
        }
    } else {
        // Error 000008 is shown with the cause, which is empty when ApplyChanges just returned
        // false.
        Broker().ShowMsg("E", "000008", {}, false, ui::mbOK, cause);
        if (main.Active() && main.State() == DataSetState::Browse) {
            // What the user typed stays in the window: the unsent change is edited again.
            main.Edit();
        }
    }
    LastSaveFailed = !succeeded;
    return succeeded;
}

bool TfrmSingle::DoCancel(bool ask) {
    const bool adding = State() == TEditState::Insert;
    const bool proceeded = TfrmBase::DoCancel(ask);
    if (proceeded) {
        // A cancel that goes ahead resets the current condition to all records.
        CurrentCondition = "1=1";
    }
    TdmSingle* dm = SingleModule();
    // Example: two documents saved with keys "ID='1'" and "ID='2'" give "(ID='1') OR (ID='2')".
    // The list is ordered by the master key and the cursor goes to the last of them. Host modes
    // skip this because their window closes.
    if (proceeded && adding && dm && !m_savedSinceAdd.empty() && !ReturnAfterSave) {
        // The add emptied the list: the documents saved since come back into it, so that the clerk sees
        // what was just made without querying again.
        std::string condition;
        for (const std::string& key : m_savedSinceAdd) {
            condition += (condition.empty() ? "(" : " OR (") + key + ")";
        }
        m_savedSinceAdd.clear();
        ApplyCondition(dm->cdsMain, condition, dm->MasterKey);
        dm->cdsMain.Last();
    }
    // The colour row is refreshed even when the cancel was declined.
    if (TdmSingle* dm = SingleModule()) {
        dm->RefreshColourRow();
    }
    return proceeded;
}

bool TfrmSingle::DoPrint() {
    TdmSingle* dm = SingleModule();
    // Nothing is printed without a print program or without a current master record.
    if (!dm || PrintProgramID.empty() || !dm->cdsMain.Active() || dm->cdsMain.IsEmpty()) {
        return false;
    }
    std::vector<Variant> keys;
    // The key values of the current record, in the order of the MasterKey names, are sent as their
    // display text. Names with no field are skipped.
    for (const std::string& name : SplitList(dm->MasterKey, ',')) {
        if (const data::Field* field = dm->cdsMain.FindField(name)) {
            keys.emplace_back(field->Text());
        }
    }
    // The host command addresses the print program by user, company, program and host window. Its
    // arguments are the preview flag and the key array.
    const Variant target = VarArrayOf({Variant(Broker().UserID), Variant(Broker().CompanyID),
                                       Variant(PrintProgramID), Variant(static_cast<int64_t>(HostWindow))});
    return Broker().ExecHostCommand(target, VarArrayOf({Variant(PreviewMode), VarArrayOf(keys)}));
}

bool TfrmSingle::RunQueryForm(std::string& condition, std::string& order, int& topRows) {
    if (!m_queryForm) {
        return false;
    }
    long long rows = 0;
    // A numeric SYS151 parameter presets the top-row limit of the form. Any other value leaves the
    // form's own setting.
    if (TryParseInt(Broker().GetParam("SYS151"), rows)) {
        m_queryForm->PresetTopRows(static_cast<int>(rows));
    }
    // The top-row limit is read back even when the dialog was cancelled. Callers use it only on
    // success.
    const bool ok = m_queryForm->RunDialog(condition, order);
    topRows = m_queryForm->TopRows();
    return ok;
}

void TfrmSingle::ApplyQueryResult(const std::string& condition, const std::string& order, int topRows) {
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    const ui::WaitCursor wait;
    // The row limit goes to the app server only for SqlType 0 with a dispatch server. Other
    // set-ups apply the condition without it.
    if (SqlType == 0 && dm->AppServer.IsDispatch()) {
        std::vector<Arg> args{Arg(Variant(topRows))};
        dm->AppServer.Call(contract::appserver::SetTopRow, std::move(args));
    }
    std::string adjusted;
    // The condition is adjusted before it is applied.
    AdjustCondition(condition, adjusted);
    ApplyCondition(dm->cdsMain, adjusted, order);
    SetEditState(TEditState::Browse);
}

// Errors other than an abort become warning 000001. The window always ends on the browse page with
// the grid focused, and the method always returns true.
bool TfrmSingle::DoQuery() {
    try {
        std::string condition, order;
        int topRows = 0;
        if (RunQueryForm(condition, order, topRows)) {
            ApplyQueryResult(condition, order, topRows);
        }
    } catch (const EAbort&) {
        // Told already.
    } catch (const std::exception& error) {
        Broker().ShowMsg("W", "000001", {Variant(ToClient(error.what()))}, false);
    }
    pgHead->setCurrentWidget(tbsBrowse);
    FocusGrid();
    return true;
}

// Wraps the base query so that a master data set, on success or on failure, always runs
// AfterMasterScroll for whatever it now holds.
void TfrmSingle::ApplyCondition(data::ClientDataSet& dataSet, const std::string& condition,
                                const std::string& order) {
    TdmSingle* dm = SingleModule();
    const bool master = dm && &dataSet == &dm->cdsMain;
    try {
        TfrmBase::ApplyCondition(dataSet, condition, order);
    } catch (const std::exception&) {
        // The list is empty now: the count and the rights follow it before the caller reports the failure.
        if (master) {
            AfterMasterScroll(dm->cdsMain);
        }
        throw;
    }
    if (master) {
        AfterMasterScroll(dm->cdsMain);
    }
}

// ---- host call modes ----

bool TfrmSingle::AddForHost(const Variant& param) {
    // Both host modes set ReturnAfterSave, so a successful save closes the window with result 1.
    // The host's default values are taken before the add or edit starts.
    ReturnAfterSave = true;
    if (TdmSingle* dm = SingleModule()) {
        dm->TakeDefaultValues(param);
    }
    return DoAdd(true);
}

bool TfrmSingle::EditForHost(const Variant& param) {
    ReturnAfterSave = true;
    if (TdmSingle* dm = SingleModule()) {
        dm->TakeDefaultValues(param);
    }
    return DoEdit();
}

void TfrmSingle::ImportXml(const std::string& text) {
    // Set on every exit, including an early return and an exception, so AfterShow closes the
    // window after the import.
    const ScopeExit closeAtEnd([this] { CloseAfterShow = true; });
    TdmSingle* dm = SingleModule();
    if (text.empty() || !dm) {
        return;
    }
    // Keep-on-add is off so that each DoSave ends its add instead of opening another.
    IsKeepOnAdd = false;
    const std::vector<TImportDocument> documents = ReadImportDocuments(text);
    data::ClientDataSet* body = nullptr;
    // The body rows go into the data set named "cdsBody1". Without one, only the head fields are
    // imported.
    for (data::ClientDataSet* dataSet : dm->ClientDataSets()) {
        if (dataSet->Name() == "cdsBody1") {
            body = dataSet;
        }
    }
    // Each document becomes a new record: a fresh add, the head fields set by name, its body rows
    // appended and posted, then a save.
    for (const TImportDocument& document : documents) {
        DoAdd(true);
        for (const auto& [name, value] : document.Head) {
            dm->SetFieldValue(dm->cdsMain.FindField(name), value);
        }
        if (body) {
            for (const TImportDocument::Row& row : document.Body) {
                body->Append();
                for (const auto& [name, value] : row) {
                    dm->SetFieldValue(body->FindField(name), value);
                }
                body->Post();
            }
        }
        DoSave();
    }
}

// ---- pages and keys ----

void TfrmSingle::ShowPage(int index) {
    // An index outside the page range is ignored.
    if (index >= 0 && index < pgHead->count()) {
        pgHead->setCurrentIndex(index);
    }
}

void TfrmSingle::pgHeadChanging(int oldIndex) {
    PreviousPage = oldIndex;
}

void TfrmSingle::pgHeadChange() {
    // setCurrentIndex inside this handler fires currentChanged again, and the guard stops that
    // nested call from overwriting PreviousPage.
    if (m_pageGuard) {
        return;
    }
    TemporaryChange<bool> guard(m_pageGuard, true);
    const int index = pgHead->currentIndex();
    const bool editing = State() != TEditState::Browse;
    // With FocusPageOne set, the browse page cannot be entered while editing, so the change is
    // undone.
    if (editing && pgHead->widget(index) == tbsBrowse && IsFocusPageOne) {
        pgHead->setCurrentIndex(PreviousPage);
        return;
    }
    // For pages 1 to 14, bit 15+index of PowerRights blocks the page. Example: page 3 checks bit
    // 18, and when it is set the change is undone.
    if (index >= 1 && index <= 14 && PowerRights.test(static_cast<size_t>(15 + index))) {
        pgHead->setCurrentIndex(PreviousPage);
        return;
    }
    // Only an accepted change becomes the page to return to.
    PreviousPage = index;
}

void TfrmSingle::FormKeyDown(QKeyEvent* event, bool& handled) {
    // The keypad flag is masked out so that the modifier comparisons below match keypad keys too.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool editing = State() != TEditState::Browse;
    const int browse = BrowsePageIndex();
    const bool back = (key == Qt::Key_Backtab && mods == (Qt::ControlModifier | Qt::ShiftModifier)) ||
                      (key == Qt::Key_PageUp && mods == Qt::ControlModifier);
    const bool forward = (key == Qt::Key_Tab && mods == Qt::ControlModifier) ||
                         (key == Qt::Key_PageDown && mods == Qt::ControlModifier);
    if (back || forward) {
        handled = true;
        const int count = pgHead->count();
        int index = pgHead->currentIndex();
        // While editing, going back from page 0 jumps to the last visible page before the browse
        // page. Example: browse at 3 with page 2 hidden gives page 1.
        if (editing && !forward && index == 0) {
            index = browse - 1;
            while (index > 0 && !pgHead->isTabVisible(index)) {
                --index;
            }
        } else {
            // The next page whose tab shows, wrapping round; in Edit and Insert the browse page gives page 0.
            for (int step = 0; step < count; ++step) {
                // Example: four pages, forward from 3 gives (3+1)%4 = 0, and back from 0 gives
                // (0+4-1)%4 = 3. The loop runs at most count steps, so it ends even when no other
                // tab is visible.
                index = forward ? (index + 1) % count : (index + count - 1) % count;
                if (editing && forward && index == browse) {
                    index = 0;
                    break;
                }
                if (pgHead->isTabVisible(index)) {
                    break;
                }
            }
        }
        PreviousPage = pgHead->currentIndex();
        pgHead->setCurrentIndex(index);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        // Enter in the browse grid opens the record on page 0.
        if (pgHead->currentWidget() == tbsBrowse && focus &&
            (focus == gdHead || gdHead->isAncestorOf(focus))) {
            handled = true;
            PreviousPage = pgHead->currentIndex();
            pgHead->setCurrentIndex(0);
            return;
        }
        if (editing && focus) {
            // Enter on the window's last control saves the record.
            if (focus == LastControl) {
                handled = true;
                DoSave();
                return;
            }
            // Enter on a page's last control moves to the next visible edit page. On the last edit
            // page it stays put.
            if (PageLastControls.contains(focus->objectName())) {
                handled = true;
                int index = pgHead->currentIndex() + 1;
                while (index < browse && !pgHead->isTabVisible(index)) {
                    ++index;
                }
                if (index < browse) {
                    pgHead->setCurrentIndex(index);
                }
                return;
            }
        }
    }
    TfrmBase::FormKeyDown(event, handled);
}

void TfrmSingle::closeEvent(QCloseEvent* event) {
    TfrmBase::closeEvent(event);
    // Only an accepted close sets the result: 1 for the host add and edit modes, 2 for any other
    // mode. This also replaces the value DoSave set before calling close.
    if (event->isAccepted()) {
        m_resultCode = CallKind() == callkind::AddForHost || CallKind() == callkind::EditForHost ? 1 : 2;
    }
}

// ---- printing, batch, tools ----

void TfrmSingle::miOKClick() {
    DoSave();
}
void TfrmSingle::miCancelClick() {
    DoCancel(true);
}

void TfrmSingle::miPrintClick() {
    PreviewMode = false;
    DoPrint();
}

void TfrmSingle::miPreviewClick() {
    PreviewMode = true;
    // The flag is set before the change, so the value restored when the guard ends is also true.
    TemporaryChange<bool> reset(PreviewMode, true);
    DoPrint();
}

// Both print menus fill their voucher submenu as they open. The list is built once and the default
// mark is refreshed each time.
void TfrmSingle::MenuItem1Click() {
    FillVoucherFormats(miVoucherFormats, false);
}
void TfrmSingle::popPrintPopup() {
    FillVoucherFormats(miVoucherFormatsPrint, false);
}

void TfrmSingle::miTable2ExcelClick() {
    ExportBrowseList(*this, true);
}

void TfrmSingle::miTable2Excel2Click() {
    ExportBrowseList(*this, false);
}

// The batch menu's states are refreshed each time it opens.
void TfrmSingle::P1Click() {
    UpdateBatchMenu();
}

// Each selected record is made current and printed in turn. The module's controls are disabled for
// the whole loop, so the grid is not redrawn on each move. The cursor ends on the last record
// printed.
void TfrmSingle::miBBPrintClick() {
    TdmSingle* dm = SingleModule();
    const std::vector<data::Bookmark> selected = gdHead->SelectedBookmarks();
    if (!dm || selected.empty()) {
        return;
    }
    const data::ControlsDisabled quiet(dm->cdsMain);
    for (const data::Bookmark& bookmark : selected) {
        dm->cdsMain.GotoBookmark(bookmark);
        DoPrint();
    }
    gdHead->clearSelection();
}

void TfrmSingle::miBBSelectAllClick() {
    TdmSingle* dm = SingleModule();
    // The browse page is shown before anything else, so the grid it selects in is visible.
    pgHead->setCurrentWidget(tbsBrowse);
    if (!dm) {
        return;
    }
    // Fetch-on-scroll is off while the grid selects all rows and is restored when the guard ends.
    TemporaryChange<bool> fetch(dm->FetchOnScroll, false);
    gdHead->selectAll();
}

void TfrmSingle::miBBUnSelectAllClick() {
    gdHead->clearSelection();
}

// Both return quietly while the grid does not exist.
bool TfrmSingle::IsHeadRowSelected(const data::Bookmark& row) const {
    return gdHead && gdHead->IsRecordSelected(row);
}

void TfrmSingle::ClearHeadSelection() {
    if (gdHead) {
        gdHead->ClearRecordSelection();
    }
}

// The calculator starts from the focused control's field, or from the grid's selected field when
// the grid has focus. Its result goes into the field only while the field's data set is editing
// and the field is writable.
void TfrmSingle::miCaclClick() {
    QWidget* focus = QApplication::focusWidget();
    auto* aware = dynamic_cast<ui::DataAware*>(focus);
    data::Field* field = aware ? aware->BoundField() : nullptr;
    if (!field && focus == gdHead) {
        field = gdHead->SelectedField();
    }
    try {
        const std::string start = field ? field->Text() : std::string();
        const std::string result = Broker().GetCalcValue(start);
        // A blank result means the calculator was closed without a value.
        if (Trim(result).empty()) {
            return;
        }
        if (field) {
            data::DataSet& dataSet = field->DataSet();
            const bool editable = !field->ReadOnly() && dataSet.IsEditing();
            if (editable) {
                const std::string editText = field->Text();
                // When the edit text ends in '%' and differs from the display text, the field
                // holds a fraction shown as a percentage: a result of "0.125" is stored as 12.5.
                // std::stod throws on a non-numeric result, and the catch below ends the call.
                if (editText != field->DisplayText() && !editText.empty() && editText.back() == '%') {
                    field->SetAsFloat(std::stod(result) * 100);
                } else {
                    field->SetText(result);
                }
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(focus); edit && !edit->isReadOnly()) {
            edit->setText(Text(result));
        }
    } catch (const std::exception&) {
        // The calculator is a convenience: its errors are not the user's problem.
    }
}

void TfrmSingle::miOptionsClick() {
    TfrmOptions options(this);
    if (!options.Execute()) {
        return;
    }
    const TOptionChoices choices = options.Choices();
    // The input options take effect at once.
    IsKeepOnAdd = choices.Input.KeepOnAdd;
    IsFocusPageOne = choices.Input.FocusPageOne;
    // Colour management is switched on only when the program opens next; switching it off works at once.
    if (m_isColorManage && !choices.Input.ColorManage) {
        SwitchColourManageOff();
    }
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    // The number formats go to the module and then to its active data sets.
    dm->NumberDisplay.Settings = choices.Number;
    // Every control showing the module's data draws its numbers again.
    for (data::ClientDataSet* dataSet : dm->ClientDataSets()) {
        if (dataSet->Active()) {
            dataSet->DataEvent(data::DataEvent::DataSetChange);
        }
    }
}

// One action per saved scheme, named mnu1, mnu2 and so on in the order the store returns them.
// Each action runs its scheme through OnSavedConditionClick.
void TfrmSingle::BuildConditionMenu() {
    mnCondition->clear();
    query::TQBESchemeStore* store = m_queryForm ? m_queryForm->Schemes() : nullptr;
    const std::vector<std::string> names = store ? store->Load() : std::vector<std::string>();
    int number = 0;
    for (const std::string& name : names) {
        QAction* item = mnCondition->addAction(Text(ToClient(name)));
        item->setObjectName(QStringLiteral("mnu%1").arg(++number));
        connect(item, &QAction::triggered, this, ui::Guarded([this, item] { OnSavedConditionClick(item); }));
    }
    // A plain button without schemes, a drop-down button with them.
    btnQuery->setMenu(names.empty() ? nullptr : mnCondition);
    btnQuery->setPopupMode(names.empty() ? QToolButton::DelayedPopup : QToolButton::MenuButtonPopup);
}

void TfrmSingle::OnSavedConditionClick(QAction* item) {
    query::TQBESchemeStore* store = m_queryForm ? m_queryForm->Schemes() : nullptr;
    if (!item || !store) {
        return;
    }
    try {
        // The caption is turned from UTF-8 into the UI code page and then into the server's form,
        // so that it matches the scheme name as stored.
        const std::string name = ToServer(codepage::FromUtf8(item->text().toStdString(), UICodePage()));
        query::TQBEScheme scheme;
        if (store->Open(name, scheme)) {
            m_queryForm->LoadScheme(scheme.Page, query::SchemeText(scheme));
            std::string condition, order;
            // The loaded scheme runs without the dialog. Its condition is applied like one from
            // DoQuery, with the form's top-row limit.
            if (m_queryForm->RunLoadedScheme(condition, order)) {
                ApplyQueryResult(condition, order, m_queryForm->TopRows());
            }
        }
    } catch (const EAbort&) {
        // Told already.
    } catch (const std::exception& error) {
        Broker().ShowMsg("W", "000001", {Variant(ToClient(error.what()))}, false);
    }
    // As in DoQuery, the window always ends on the browse page with the grid focused.
    pgHead->setCurrentWidget(tbsBrowse);
    FocusGrid();
}

// ---- voucher formats ----

void TfrmSingle::GetFormatKey(std::string& key) {
    key.clear();
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    const std::vector<std::string> keys = SplitList(dm->MasterKey, ',');
    const std::string name = !FormatKeyField.empty() ? FormatKeyField : keys.empty() ? std::string() : keys.front();
    if (const data::Field* field = dm->cdsMain.FindField(name)) {
        key = field->AsString();
    }
}

void TfrmSingle::FillVoucherFormats(QMenu* menu, bool force) {
    if (!menu) {
        return;
    }
    // A menu is built when forced or when it has no actions yet. The placeholder counts as an
    // action, so a menu that found no formats is not asked again unless forced.
    if (force || menu->actions().isEmpty()) {
        BuildVoucherFormats(*menu);
    }
    // The default belongs to the current record's key, which may have changed since the list was built.
    MarkDefaultVoucherFormat(*menu);
}

void TfrmSingle::BuildVoucherFormats(QMenu& menu) {
    menu.clear();
    Variant rows;
    // The formats come from a SimpleSql call with the program's list query. Any failure leaves an
    // empty result, which gives the placeholder entry.
    try {
        rows = Broker().CallCounter("SimpleSql", VarArrayOf({Variant(TVoucherFormats(PrintProgramID).ListSql()),
                                                             Variant(std::string("NT002"))}));
    } catch (const std::exception&) {
        rows = Variant();
    }
    auto* group = new QActionGroup(&menu);
    // A checked default may be unchecked again: at most one format is the default.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // A row's first cell is the caption. A row that is not an array is used as the caption itself.
    for (const Variant& row : VarArrayElements(rows)) {
        const std::vector<Variant> cells = VarArrayElements(row);
        const std::string caption = cells.empty() ? VarToStr(row) : VarToStr(cells.front());
        QAction* item = menu.addAction(Text(ToClient(caption)));
        item->setCheckable(true);
        group->addAction(item);
        connect(item, &QAction::triggered, this,
                ui::Guarded([this, item](bool) { MenuItemVoucherFormatClick(item); }));
    }
    if (menu.actions().isEmpty()) {
        // A disabled placeholder, not checkable, so MarkDefaultVoucherFormat skips it.
        QAction* none = menu.addAction(
            Text(ToClient(LangText("TfrmSingle", "sQuery", codepage::FromUtf8("<无格式>", "936")))));
        none->setEnabled(false);
    }
}

void TfrmSingle::MarkDefaultVoucherFormat(QMenu& menu) {
    std::string key;
    GetFormatKey(key);
    // Only the format whose text equals this key's default is checked. An empty default unchecks
    // all of them.
    const std::string name = TVoucherFormats(PrintProgramID).DefaultFor(key);
    const QString caption = Text(name);
    for (QAction* item : menu.actions()) {
        if (item->isCheckable()) {
            item->setChecked(!name.empty() && item->text() == caption);
        }
    }
}

void TfrmSingle::MenuItemVoucherFormatClick(QAction* item) {
    if (!item) {
        return;
    }
    // The menu toggled the mark already: the user's answer decides.
    const bool wasChecked = !item->isChecked();
    item->setChecked(wasChecked);
    const std::string caption = codepage::FromUtf8(item->text().toStdString(), UICodePage());
    std::string question;
    if (wasChecked) {
        question = ToClient(LangText("TfrmSingle", "sCancelDefaultFormat",
                                     codepage::FromUtf8("是否要取消本机默认格式?", "936")));
    } else {
        question = ToClient(LangText("TfrmSingle", "sSetDefaultFormat",
                                     codepage::FromUtf8("将格式[%s]设为本机默认格式?", "936")));
        // The first "%s" in the translated question is replaced by the format's caption.
        if (const size_t at = question.find("%s"); at != std::string::npos) {
            question.replace(at, 2, caption);
        }
    }
    if (Broker().ShowMsg("W", "100079", {Variant(question)}, false) != ui::mrOk) {
        return;
    }
    item->setChecked(!wasChecked);
    try {
        std::string key;
        GetFormatKey(key);
        // Checked saves this caption as the default for the key, and unchecked saves an empty
        // name, which clears it. A failed save puts the mark back and shows error 000032.
        TVoucherFormats(PrintProgramID).SetDefaultFor(key, item->isChecked() ? caption : std::string());
    } catch (const std::exception&) {
        item->setChecked(wasChecked);
        Broker().ShowMsg(
            "E", "000032",
            {Variant(ToClient(LangText("TfrmSingle", "sUpdError", codepage::FromUtf8("更新失败!", "936"))))},
            false);
    }
}

} // namespace corvane
