/*
 * Builds the common data-entry window: a menu, a tool bar and a five-panel status bar whose
 * commands run member handlers on the data module's main client data set (cdsMain). Each state
 * change goes through SetEditState and ShowState, which refresh the state text and server panel,
 * then UpdateActions, which derives command enabling from TCommandRules and the rights and lets
 * the extra power list override it. Record moves recompute per-record rights and the record
 * counter. Required and protected fields, layouts, saved grid views and user settings come through
 * the broker and the data module. Keys pass through PreviewKey, which handles Escape and the
 * registered command shortcuts before the base form.
 */
#include "module/windows/BaseCF.h"

#include "contracts/AppServerContract.h"
#include "contracts/AttachmentContract.h"
#include "module/boundary/CallKinds.h"
#include "module/controls/BitmapLibrary.h"
#include "module/controls/ExtPageControl.h"
#include "module/query/KtSearch.h"
#include "module/settings/MT_Doc.h"
#include "module/util/DocumentOpener.h"
#include "module/windows/ColourConditions.h"
#include "module/windows/FieldProtection.h"
#include "module/windows/RecordRights.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"
#include "platform/transport/GrpcTransport.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/CommandKey.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"
#include "platform/variant/Dispatch.h"
#include "platform/variant/VarElements.h"

#include <pugixml.hpp>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

// The resources live in a static library: register them before the first use.
static void InitWindowResources() { Q_INIT_RESOURCE(windows); }

namespace corvane {

using data::DataSetState;

namespace {

// Every caption in this file is a UTF-8 literal and goes through this.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The tool-bar pictures are compiled into this library: their resource is registered once.
void InitToolBarPictures() {
    // A function-local static is initialised once, even with several threads, so the resource
    // registration runs once.
    static const bool done = [] {
        InitWindowResources();
        return true;
    }();
    (void)done;
}

// Pixel heights: the tool bar is placed directly below the menu, at y = kMenuHeight.
constexpr int kMenuHeight = 22;
constexpr int kToolBarHeight = 29;

// The bitmap library's picture of a tool-bar command, 0 for none.
int ToolButtonGlyph(std::string_view name) {
    static const std::pair<std::string_view, int> glyphs[] = {
        {"btnFirst", 30}, {"btnPrior", 28}, {"btnNext", 29}, {"btnLast", 31}, {"btnDelete", 47},
    };
    // Only these five names get a bitmap-library picture; any other name answers 0 and falls back
    // to the resource picture or the caption.
    for (const auto& [button, glyph] : glyphs) {
        if (button == name) {
            return glyph;
        }
    }
    return 0;
}

// The status bar names the application server in use.
void ShowServerInUse(TfrmBase& window) {
    // Without a TdmBase the server panel keeps its text.
    TdmBase* dm = window.BaseModule();
    if (!dm) {
        return;
    }
    // Over the network the server in use is the one that answered last: after a failover, the next
    // of the configured servers ("host:port").
    if (const auto remote = std::dynamic_pointer_cast<data::GrpcRemote>(dm->MIDAS.Providers())) {
        const std::string target = remote->ServerInUse();
        // rfind splits at the last colon, so a bracketed IPv6 host keeps its own colons. Example:
        // "[::1]:8080" shows "::1 - 8080"; "db01" without a port shows the configured MIDAS.Port.
        const size_t colon = target.rfind(':');
        std::string host = colon == std::string::npos ? target : target.substr(0, colon);
        if (host.size() > 1 && host.front() == '[' && host.back() == ']') {
            host = host.substr(1, host.size() - 2);
        }
        window.SetStatusText(4, host + " - " + (colon == std::string::npos ? std::to_string(dm->MIDAS.Port)
                                                                     : target.substr(colon + 1)));
        return;
    }
    // Other providers show the configured address and port.
    window.SetStatusText(4, dm->MIDAS.Address + " - " + std::to_string(dm->MIDAS.Port));
}

} // namespace

TfrmBase::TfrmBase(TDataModuleClass dataModuleClass, QWidget* parent)
    : TfrmRadical(std::move(dataModuleClass), parent) {
    // BuildComponents must come first: UpdateActions does nothing while miAdd is null, so rights
    // can only enable commands once they exist.
    BuildComponents();
    RefreshRights();
}

TfrmBase::~TfrmBase() = default;

TdmBase* TfrmBase::BaseModule() const {
    // Null when the data module is not a TdmBase; every caller here checks for that.
    return dynamic_cast<TdmBase*>(DataModule());
}

QToolButton* TfrmBase::AddToolButton(const char* name, const char* hint, void (TfrmBase::*handler)()) {
    // The button belongs to ToolBar1, which must exist before any button is added.
    auto* button = new QToolButton(ToolBar1);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(U(hint));
    button->setText(U(hint));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    // Navigation and delete show their pictures from the bitmap library, the other commands the
    // window's own pictures; a command without one shows its caption. Every button is as wide as
    // what it shows, so that laying the tool bar out from left to right never lets two overlap.
    const int glyph = ToolButtonGlyph(name);
    QPixmap strip;
    const QString picture = QStringLiteral(":/toolbar/%1.png").arg(QString::fromLatin1(name));
    // The bitmap is a strip: its leftmost square, as wide as it is high, is the picture.
    if (glyph > 0 && controls::LoadBmp(strip, glyph) && strip.height() > 0) {
        button->setIcon(QIcon(strip.copy(0, 0, strip.height(), strip.height())));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else if (InitToolBarPictures(), QFile::exists(picture)) {
        button->setIcon(QIcon(picture));
        button->setIconSize(QSize(18, 18));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // At least 25 pixels wide and always 25 high.
    button->resize(std::max(25, button->sizeHint().width()), 25);
    connect(button, &QToolButton::clicked, this, ui::Guarded([this, handler] { (this->*handler)(); }));
    return button;
}

QAction* TfrmBase::AddMenuAction(QMenu* menu, const char* name, const char* caption,
                                 const QKeySequence& shortcut, void (TfrmBase::*handler)()) {
    QAction* action = menu->addAction(U(caption));
    action->setObjectName(QString::fromLatin1(name));
    // The form dispatches the key itself (PreviewKey), so that it works the same in every window state.
    ui::SetCommandKey(*action, shortcut);
    connect(action, &QAction::triggered, this, ui::Guarded([this, handler] { (this->*handler)(); }));
    // Registered so that PreviewKey can find the action by its key.
    AddCommandAction(action);
    return action;
}

void TfrmBase::AddCommandAction(QAction* action) {
    // Kept as QPointer: an action that is deleted becomes null and PreviewKey skips it.
    m_commands.emplace_back(action);
}

void TfrmBase::FocusField(data::Field& field) {
    // The first visible control bound to the field wins; grids are tried only when there is none.
    for (QWidget* widget : findChildren<QWidget*>()) {
        const auto* aware = dynamic_cast<const ui::DataAware*>(widget);
        if (!aware || aware->BoundField() != &field || widget->isHidden()) {
            continue;
        }
        // Walk up: each page it sits on becomes the current page, unless its page control may not be used.
        for (QWidget* child = widget; child && child != this; child = child->parentWidget()) {
            // A QTabWidget holds its pages in an internal stacked widget, so a page's tab control
            // is its grandparent.
            QWidget* stack = child->parentWidget();
            auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            if (!tabs) {
                continue;
            }
            const int index = tabs->indexOf(child);
            if (index < 0) {
                continue;
            }
            // A hidden or disabled tab control ends the walk: no page above it is switched.
            if (tabs->isHidden() || !tabs->isEnabled()) {
                break;
            }
            // A page whose tab is hidden is not made current.
            if (tabs->isTabVisible(index)) {
                tabs->setCurrentIndex(index);
            }
        }
        // A disabled control gets no focus, though its pages have been switched.
        if (widget->isEnabled()) {
            widget->setFocus();
        }
        return;
    }
    // A field of a grid's lines: the grid takes the keyboard on the field's column.
    for (ui::DBGrid* grid : findChildren<ui::DBGrid*>()) {
        // Only a visible, enabled grid on the field's own data set qualifies; the column is
        // matched by name without regard to case.
        if (grid->DataSet() != &field.DataSet() || !grid->isVisible() || !grid->isEnabled()) {
            continue;
        }
        const auto& columns = grid->Model().Columns();
        for (size_t column = 0; column < columns.size(); ++column) {
            if (SameText(columns[column].FieldName, field.FieldName())) {
                grid->setFocus();
                grid->SetSelectedColumn(static_cast<int>(column));
                return;
            }
        }
    }
}

void TfrmBase::BuildComponents() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setGeometry(0, 0, width(), kMenuHeight);
    ui::SetAlign(MainMenu, ui::TAlign::alTop);

    MenuItem1 = MainMenu->addMenu(U("资料(&D)"));
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    miAdd = AddMenuAction(MenuItem1, "miAdd", "新增(&A)", Qt::Key_F5, &TfrmBase::miAddClick);
    miQuery = AddMenuAction(MenuItem1, "miQuery", "查询(&Q)", Qt::Key_F6, &TfrmBase::miQueryClick);
    miEdit = AddMenuAction(MenuItem1, "miEdit", "更改(&E)", Qt::Key_F7, &TfrmBase::miEditClick);
    miDelete = AddMenuAction(MenuItem1, "miDelete", "删除(&D)", Qt::Key_F8, &TfrmBase::miDeleteClick);
    miViewItem =
        AddMenuAction(MenuItem1, "miViewItem", "查看文档(&V)", Qt::Key_F10, &TfrmBase::miViewItemClick);
    // Hidden until UpdateActions finds it applies (ViewItemVisible).
    miViewItem->setVisible(false);
    MenuItem1->addSeparator();
    miFirst = AddMenuAction(MenuItem1, "miFirst", "第一个(&F)", QKeySequence(Qt::CTRL | Qt::Key_H),
                            &TfrmBase::miFirstClick);
    // Prior and Next have no shortcut of their own.
    miPrior = AddMenuAction(MenuItem1, "miPrior", "上一个(&P)", {}, &TfrmBase::miPriorClick);
    miNext = AddMenuAction(MenuItem1, "miNext", "下一个(&N)", {}, &TfrmBase::miNextClick);
    miLast = AddMenuAction(MenuItem1, "miLast", "最后一个(&L)", QKeySequence(Qt::CTRL | Qt::Key_E),
                           &TfrmBase::miLastClick);
    MenuItem1->addSeparator();
    NG = AddMenuAction(MenuItem1, "NG", "保存视图(&G)", {}, &TfrmBase::NGClick);

    MenuItem11 = MainMenu->addMenu(U("功能(&F)"));
    MenuItem11->setObjectName(QStringLiteral("MenuItem11"));
    // Before the menu opens, MenuItem11Click enables quick search only when a grid of this window
    // has focus.
    connect(MenuItem11, &QMenu::aboutToShow, this, ui::Guarded([this] { MenuItem11Click(); }));
    miToolBar = AddMenuAction(MenuItem11, "miToolBar", "工具栏(&S)", QKeySequence(Qt::CTRL | Qt::Key_S),
                              &TfrmBase::miToolBarClick);
    miToolBar->setCheckable(true);
    // The tool bar starts shown, so its switch starts checked.
    miToolBar->setChecked(true);
    miManager = AddMenuAction(MenuItem11, "miManager", "管理字段(&M)", QKeySequence(Qt::CTRL | Qt::Key_M),
                              &TfrmBase::miManagerClick);
    miManager->setCheckable(true);
    mnSearch = AddMenuAction(MenuItem11, "mnSearch", "快速定位(&F)", QKeySequence(Qt::CTRL | Qt::Key_F),
                             &TfrmBase::mnSearchClick);

    MenuItem16 = MainMenu->addMenu(U("退出(&X)"));
    MenuItem16->setObjectName(QStringLiteral("MenuItem16"));
    miExit = AddMenuAction(MenuItem16, "miExit", "退出(&X)", {}, &TfrmBase::miExitClick);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, kMenuHeight, width(), kToolBarHeight);
    btnAdd = AddToolButton("btnAdd", "新增", &TfrmBase::miAddClick);
    // Starts disabled; UpdateActions enables it once the rights allow.
    btnAdd->setEnabled(false);
    btnQuery = AddToolButton("btnQuery", "查询", &TfrmBase::miQueryClick);
    btnEdit = AddToolButton("btnEdit", "更改", &TfrmBase::miEditClick);
    btnDelete = AddToolButton("btnDelete", "删除", &TfrmBase::miDeleteClick);
    // Print has a button only, so UpdateActions passes no action for it.
    btnPrint = AddToolButton("btnPrint", "打印", &TfrmBase::miPrintButtonClick);
    btnFirst = AddToolButton("btnFirst", "第一个", &TfrmBase::miFirstClick);
    btnPrior = AddToolButton("btnPrior", "上一个", &TfrmBase::miPriorClick);
    btnNext = AddToolButton("btnNext", "下一个", &TfrmBase::miNextClick);
    btnLast = AddToolButton("btnLast", "最后一个", &TfrmBase::miLastClick);
    btnReFresh = AddToolButton("btnReFresh", "重取", &TfrmBase::RefreshButtonClick);
    ui::SetAlign(ToolBar1, ui::TAlign::alTop);
    // Laid out after all buttons exist, since each button's width is already set.
    LayoutToolBar(ToolBar1);

    Status = new QStatusBar(this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->setSizeGripEnabled(false);
    // Panel 0 shows the state, 1 messages, 3 the record counter and 4 the server; only panel 1
    // stretches.
    const int widths[5] = {40, 400, 50, 50, 60};
    const char* texts[5] = {"浏览", "", "单据笔数", "0/0", ""};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(U(texts[i]), Status);
        m_panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]);
        Status->addWidget(m_panels[i], i == 1 ? 1 : 0);
    }
    Status->setGeometry(0, height() - 20, width(), 20);
    ui::SetAlign(Status, ui::TAlign::alBottom);

    m_searchDialog = new TktSearchDialog(this);
    m_searchDialog->setObjectName(QStringLiteral("ktSearchDialog1"));
    m_searchDialog->Caption = U("快速定位");
    m_searchDialog->CaseSensitive = false;
    m_searchDialog->WholeWordsOnly = false;
    m_searchDialog->ShowMessages = false;
    if (UICodePage() != "437") {
        // The dialog's own texts are English; the window gives it Chinese ones in the interface's code page.
        auto* intl = new TKtUserIntl(this);
        intl->setObjectName(QStringLiteral("KtUserIntl1"));
        const auto chinese = [this](const char* utf8) {
            // The UTF-8 text becomes code page 936 bytes, then the form's conversion turns them
            // into the interface's text, the same route StateText takes.
            return Text(ConvertString(codepage::FromUtf8(utf8, "936")));
        };
        intl->DialogFont = SuiteFont();
        TKtUserMessages& messages = intl->UserMessages;
        messages.SearchedTextBlank = chinese("查找的值不可为空。");
        messages.SearchedTextNotFound = chinese("\"%s\"没有找到");
        TKtUserDialogInfo& info = intl->UserDialogInfo;
        info.BtnClose = chinese("关闭(&O)");
        info.BtnNext = chinese("下一个(&N)");
        info.ChkCaseSentitive = chinese("区分大小写(&C)");
        info.ChkWholeWords = chinese("全字匹配(&W)");
        info.GrpDirection = chinese("方向");
        info.GrpFields = chinese("字段(&S)");
        info.GrpOptions = chinese("选项");
        info.GrpOrigin = chinese("区域");
        info.LblSearchText = chinese("查找的值(&T)");
        info.RbBackward = chinese("向上(&B)");
        info.RbForward = chinese("向下(&D)");
        info.RbFromCursor = chinese("从当前位置查找(&F)");
        info.RbFromBeginning = chinese("从头开始查找(&E)");
        m_searchDialog->UserIntl = intl;
        m_searchDialog->Caption = chinese("快速定位");
    }
    // BeforeSearch refuses a blank search text; AfterSearch reports a text that was not found.
    m_searchDialog->BeforeSearch = [this](TfrmSearchDlg& dialog) { ktSearchDialog1BeforeSearch(dialog); };
    m_searchDialog->AfterSearch = [this](TfrmSearchDlg& dialog, bool& found) {
        ktSearchDialog1AfterSearch(dialog, found);
    };
}

// ---- state ----

void TfrmBase::SetEditState(TEditState state) {
    // Setting the same state again keeps panel 1's message; DoAdd and DoEdit each set their state
    // twice.
    if (state != m_editState) {
        // A message of the last state (lines pasted, a change undone) is not news in the next one.
        SetStatusText(1, {});
    }
    m_editState = state;
    // Browse maps to 1, Edit to 2 and any other state (Insert) to 3.
    ShowState(state == TEditState::Browse ? 1 : state == TEditState::Edit ? 2 : 3);
}

void TfrmBase::ShowState(int kind) {
    // Kinds out of range are clamped: 0 shows Browse, 5 shows Insert.
    const int index = std::clamp(kind, 1, 3) - 1;
    if (m_panels[0]) {
        // Every save and edit shows one of the three texts: they are made once for the interface's code
        // page and conversion, and again only when one of those changes.
        std::string key = UICodePage() + '/' + ui::UiCodePage() + '/' +
                          (Converted ? std::to_string(ConvertMode()) : std::string("-"));
        if (key != m_stateTextsKey) {
            m_stateTextsKey = std::move(key);
            m_stateTexts.fill(QString());
        }
        QString& text = m_stateTexts[static_cast<size_t>(index)];
        // A null text means not made yet for the current key; filling with QString() resets all
        // three.
        if (text.isNull()) {
            text = StateText(index);
        }
        m_panels[0]->setText(text);
    }
    // Every state display also refreshes the server panel and the commands.
    ShowServerInUse(*this);
    UpdateActions();
}


QString TfrmBase::StateText(int index) const {
    static const char* const english[] = {"Browse", "Edit", "Insert"};
    static const char* const chinese[] = {"浏览", "更改", "新增"};
    const std::string page = UICodePage();
    // Only interface code pages "950" and "936" get the Chinese texts.
    if (page != "950" && page != "936") {
        return QString::fromLatin1(english[index]);
    }
    if (Converted) {
        // The converter gives the interface's code page.
        return Text(ConvertString(codepage::FromUtf8(chinese[index], "936")));
    }
    // Not converted yet: the design text, like every other text of the form, which the form's conversion
    // takes along (read in the interface's code page, its simplified-Chinese bytes would show garbled).
    return QString::fromUtf8(chinese[index]);
}

void TfrmBase::SetStatusText(int panel, std::string_view text) {
    // A panel outside 0 to 4, or not yet made, is ignored.
    if (panel >= 0 && panel < 5 && m_panels[panel]) {
        m_panels[panel]->setText(Text(text));
    }
}

std::string TfrmBase::StatusText(int panel) const {
    if (panel < 0 || panel >= 5 || !m_panels[panel]) {
        return {};
    }
    // The label holds Unicode text; callers get it back in the interface's code page.
    return codepage::FromUtf8(m_panels[panel]->text().toStdString(), UICodePage());
}

bool TfrmBase::InEditingState() const {
    const TdmBase* dm = BaseModule();
    if (!dm) {
        return false;
    }
    return dm->cdsMain.IsEditing();
}

// ---- rights and commands ----

void TfrmBase::RefreshRights() {
    TRecordRights::Refresh(PowerRights, Flags);
    UpdateActions();
}

void TfrmBase::AfterMasterScroll(data::DataSet& dataSet) {
    // Only with bit 31 of PowerRights set and the set open, the record's CREATOR and USR_GROUP
    // (empty when a field is absent) narrow the rights against the current user and GroupList.
    if (PowerRights.test(31) && dataSet.Active()) {
        const data::Field* creator = dataSet.FindField("CREATOR");
        const data::Field* group = dataSet.FindField("USR_GROUP");
        TRecordRights::ForRecord(PowerRights, creator ? creator->AsString() : std::string(),
                                 group ? group->AsString() : std::string(), Broker().UserID, GroupList,
                                 Flags);
    }
    RefreshRights();
    const TdmBase* dm = BaseModule();
    const int total = dm ? dm->ListedRecords() : 0;
    const int recNo = dataSet.Active() ? dataSet.RecNo() : 0;
    // Example: record 3 of 50 shows "3/50"; without a current record (RecNo 0 or a closed set) it
    // shows "50".
    SetStatusText(3, recNo > 0 ? std::to_string(recNo) + "/" + std::to_string(total) : std::to_string(total));
}

void TfrmBase::EnableCommand(QToolButton* button, QAction* action, bool enabled) {
    if (button) {
        button->setEnabled(enabled);
    }
    if (action) {
        action->setEnabled(enabled);
    }
}

void TfrmBase::UpdateActions() {
    if (!miAdd) {
        return; // still being built
    }
    TCommandInputs in;
    const TdmBase* dm = BaseModule();
    if (dm) {
        const data::ClientDataSet& main = dm->cdsMain;
        in.Editing = InEditingState();
        // Both Bof and Eof at once means the open set has no rows.
        in.HasRecords = main.Active() && !(main.Bof() && main.Eof());
        in.IsEmpty = !main.Active() || main.IsEmpty();
    }
    in.HasPickerFields = !PickerFields.empty();
    in.Flags = Flags;
    in.Rights = Rights();
    const TCommandStates states = TCommandRules::Evaluate(in);
    EnableCommand(btnAdd, miAdd, states.Add);
    EnableCommand(btnQuery, miQuery, states.Query);
    EnableCommand(btnEdit, miEdit, states.Edit);
    EnableCommand(btnDelete, miDelete, states.Delete);
    EnableCommand(btnPrint, nullptr, states.Print);
    EnableCommand(btnFirst, miFirst, states.Navigate);
    EnableCommand(btnPrior, miPrior, states.Navigate);
    EnableCommand(btnNext, miNext, states.Navigate);
    EnableCommand(btnLast, miLast, states.Navigate);
    // Exit has no tool-bar button.
    miExit->setEnabled(states.Exit);
    miViewItem->setVisible(states.ViewItemVisible);
    miViewItem->setEnabled(states.ViewItemVisible);
    // A failed save counts only until the next command refresh; DoCancel reads this flag.
    LastSaveFailed = false;
    // Run last, so the extra power list overrides what the rules decided.
    ApplyExPowerList();
}

void TfrmBase::ApplyExPowerList() {
    for (const auto& [name, enabled] : TCommandRules::ParseExPowerList(ExPowerList)) {
        // A name that is neither a widget nor an action of the form is skipped.
        QObject* component = FindComponent(QString::fromStdString(name));
        if (auto* widget = qobject_cast<QWidget*>(component)) {
            // A page through its own switch, so that a state it keeps for its next showing cannot undo this.
            controls::SetPageEnabled(widget, enabled);
        } else if (auto* action = qobject_cast<QAction*>(component)) {
            action->setEnabled(enabled);
        }
    }
}

// ---- commands ----

bool TfrmBase::DoAdd(bool /*clearKept*/) {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return false;
    }
    dm->RefreshToday();
    // "1=2" matches no row, so the main set reopens empty before the new record is appended.
    ApplyCondition(dm->cdsMain, "1=2", dm->MasterKey);
    // Set before Append so handlers run by the append see Insert, and again after it so the
    // commands follow the appended record.
    SetEditState(TEditState::Insert);
    dm->cdsMain.Append();
    SetEditState(TEditState::Insert);
    return true;
}

bool TfrmBase::DoEdit() {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->CheckBeforeSave()) {
        return false;
    }
    data::ClientDataSet& main = dm->cdsMain;
    // Only from Browse with a current record; otherwise nothing changes.
    if (!main.Active() || main.State() != DataSetState::Browse || main.IsEmpty()) {
        return false;
    }
    dm->RefreshToday();
    SetEditState(TEditState::Edit);
    main.Edit();
    SetEditState(TEditState::Edit);
    return true;
}

bool TfrmBase::DoDelete(bool ask) {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->CheckBeforeSave()) {
        return false;
    }
    data::ClientDataSet& main = dm->cdsMain;
    if (!main.Active() || main.State() != DataSetState::Browse || main.IsEmpty()) {
        return false;
    }
    bool result = false;
    try {
        // With `ask` false no question is asked; otherwise only OK deletes.
        if (!ask || Broker().ShowMsg("C", "000001") == ui::mrOk) {
            // The record and its dependent rows are deleted locally, then ApplyChanges sends them
            // to the server.
            dm->DeleteRecordCascade(main, false, false);
            result = dm->ApplyChanges(main);
            if (!result) {
                // A delete the server refused comes back, so that the list shows what is stored.
                main.CancelUpdates();
            }
        }
    } catch (const EAbort&) {
        // The local delete is undone and the window returns to Browse before the abort goes on to
        // end the command.
        main.CancelUpdates();
        SetEditState(TEditState::Browse);
        throw;
    } catch (const std::exception& error) {
        // Any other error is logged, the local delete undone and a message shown; the command
        // answers false.
        WriteAlertLog("BaseCF-484", error.what(), "D");
        if (main.Active()) {
            main.CancelUpdates();
        }
        Broker().ShowMsg("E", "000007", {}, false);
        result = false;
    }
    // Every path that reaches here leaves the window in Browse.
    SetEditState(TEditState::Browse);
    return result;
}

bool TfrmBase::DoCancel(bool ask) {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return false;
    }
    data::ClientDataSet& main = dm->cdsMain;
    bool proceed = true;
    // Changed means pending updates or a modified current record.
    const bool changed = main.Active() && (main.ChangeCount() > 0 || main.Modified());
    if (changed && ask) {
        const bool inserting = m_editState == TEditState::Insert;
        // The question differs for a new record and for an edit.
        proceed = Broker().ShowMsg("C", inserting ? "000004" : "000002", {}, false) == ui::mrOk;
    }
    if (proceed) {
        if (main.Active()) {
            main.Cancel();
            main.CancelUpdates();
        }
        SetEditState(TEditState::Browse);
        // A window opened to return a value answers an empty one and closes the main set.
        if (ReturnAfterSave) {
            m_returnValue = Variant();
            main.Close();
        }
    } else if (m_editState == TEditState::Edit && LastSaveFailed && !KeepFailedEdits()) {
        main.Cancel();
        main.CancelUpdates();
        SetEditState(TEditState::Browse);
    }
    return proceed;
}

bool TfrmBase::DoExit() {
    // close() runs closeEvent, where FormCloseQuery may keep the window open; DoExit answers true
    // either way.
    close();
    return true;
}

bool TfrmBase::ViewDocument() {
    // The item of the first picker field names its managed document; the document service checks
    // it out for reading and the desktop opens the file it answers.
    const std::string first = Trim(PickerFields.substr(0, PickerFields.find(';')));
    const size_t colon = first.find(':');
    TdmBase* dm = BaseModule();
    if (colon == std::string::npos || !dm) {
        return false;
    }
    const std::string fieldName = Trim(first.substr(colon + 1, first.find(',', colon) - colon - 1));
    const data::Field* field = dm->cdsMain.FindField(fieldName);
    if (!field) {
        return false;
    }
    Variant data;
    // The answer's first value must be non-empty; a second, when present, is passed on to the
    // check-out.
    if (!Broker().CheckValue("INVMB", "12", VarArrayOf({Variant(field->AsString())}), data)) {
        return false;
    }
    const std::vector<Variant> values = VarElements(data);
    if (values.empty() || VarToStr(values[0]).empty()) {
        return false;
    }
    Variant service(CreateOleObject(contract::attachments::DocumentServiceClass));
    Variant output;
    // The check-out takes the user, "R", the two values and an empty text, and fills `output` with
    // the files.
    const int result =
        service
            .Call(contract::attachments::CheckOut,
                  {VarArrayOf({Variant(Broker().UserID), Variant("R"), values[0],
                               values.size() > 1 ? values[1] : Variant(std::string()), Variant(std::string())}),
                   VarRef(output)})
            .ToInt();
    const std::vector<Variant> files = VarElements(output);
    // A negative answer or no file ends without opening anything.
    if (result < 0 || files.empty()) {
        return false;
    }
    return OpenDocument(VarToStr(files[0]));
}

void TfrmBase::RefreshData() {
    TdmBase* dm = BaseModule();
    if (dm) {
        ApplyCondition(dm->cdsMain, CurrentCondition, CurrentOrder);
    }
}

void TfrmBase::ApplyCondition(data::ClientDataSet& dataSet, const std::string& condition,
                              const std::string& order) {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return;
    }
    // Only the main set records the condition and drives the colour rows; field protection is
    // reapplied after every reopen.
    if (&dataSet == &dm->cdsMain) {
        CurrentCondition = condition;
        CurrentOrder = order;
        ApplyColourCondition(condition, order);
    }
    dm->ReopenWithCondition(dataSet, condition, order);
    ReapplyFieldProtection();
}

void TfrmBase::ReapplyFieldProtection() {
    if (TdmBase* dm = BaseModule()) {
        m_fieldProtection.Reapply(dm->ClientDataSets());
    }
}

bool TfrmBase::ApplyColourCondition(const std::string& condition, const std::string& order) {
    TdmBase* dm = BaseModule();
    if (!dm || dm->cdsMainColor.ProviderName().empty() || !IsColorManage()) {
        // Without colour management the colour rows are never read: no round trip for nothing.
        return false;
    }
    // A failing colour reopen is swallowed: the main set still reopens.
    try {
        dm->ReopenWithCondition(dm->cdsMainColor, condition, order);
        AfterColourApplied();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TfrmBase::ColourConditionForCurrent() {
    TdmBase* dm = BaseModule();
    if (!dm || !dm->cdsMain.Active()) {
        return false;
    }
    try {
        // The condition selects the current record by its master key; it replaces
        // CurrentCondition, so a later refresh reloads only that record.
        const std::string condition =
            RecordKeyCondition(dm->cdsMain, dm->MasterKey, Trim(Broker().ServerInfo.Value("M11_TABLE")));
        CurrentCondition = condition;
        // Without a colour provider the condition is still recorded, but the answer is false.
        if (dm->cdsMainColor.ProviderName().empty()) {
            return false;
        }
        dm->ReopenWithCondition(dm->cdsMainColor, condition, {});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TfrmBase::SaveViews() {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return;
    }
    int index = 0;
    for (data::ClientDataSet* dataSet : dm->ClientDataSets()) {
        // Views are keyed by user, program ID plus "C" and the set's position, so saving and
        // loading rely on the same order of ClientDataSets.
        dm->SaveGridView(Broker().UserID, ProgramID() + "C", *dataSet, index++);
    }
}

void TfrmBase::LoadViews() {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return;
    }
    int index = 0;
    for (data::ClientDataSet* dataSet : dm->ClientDataSets()) {
        dm->LoadGridView(Broker().UserID, ProgramID() + "C", *dataSet, index++);
    }
}

// ---- required fields ----

void TfrmBase::SetRequiredFields(std::string_view list) {
    // The raw list is compared before normalising; an unchanged list is not normalised again.
    if (list == RequiredFields) {
        return;
    }
    RequiredFields = NormaliseRequiredFields(list);
}

void TfrmBase::AddRequiredFields(std::string_view list) {
    SetRequiredFields(RequiredFields + ";" + std::string(list));
}

bool TfrmBase::CheckRequired(data::DataSet& dataSet) {
    // In Browse nothing is checked.
    if (m_editState == TEditState::Browse) {
        return true;
    }
    return FindMissingField(dataSet, RequiredFields);
}

bool TfrmBase::FindMissingField(data::DataSet& dataSet, std::string_view list) {
    data::Field* missing = nullptr;
    for (const std::string& name : RequiredFieldsOf(list, dataSet.Name())) {
        data::Field* field = dataSet.FindField(name);
        // Absent, read-only, hidden and non-data fields never count as missing.
        if (!field || field->ReadOnly() || !field->Visible() || !field->IsDataField()) {
            continue;
        }
        // A text that is blank after trimming is missing; the first one found stops the search.
        if (Trim(field->Text()).empty()) {
            missing = field;
            break;
        }
    }
    if (!missing) {
        return true;
    }
    // The message names the field by its display label, then focus goes to the field.
    Broker().ShowMsg("E", "000003", {Variant(missing->DisplayLabel())}, false);
    ui::RunGuarded([&] { FocusField(*missing); });
    return false;
}

void TfrmBase::ProtectFields(std::string_view list, std::string_view mode) {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return;
    }
    const bool readOnly = mode == "ReadOnly";
    // Protect answers the fields it changed; only their controls are touched.
    for (const data::Field* field : m_fieldProtection.Protect(list, readOnly, dm->ClientDataSets())) {
        // The field's controls follow it: a read-only one takes no focus, a hidden one shows no data.
        for (QWidget* control : findChildren<QWidget*>()) {
            // Controls are matched by their "DataField" property, without regard to case.
            const QVariant bound = control->property("DataField");
            if (!bound.isValid() || !SameText(bound.toString().toStdString(), field->FieldName())) {
                continue;
            }
            if (readOnly) {
                control->setProperty("ReadOnly", true);
                control->setFocusPolicy(Qt::NoFocus);
            } else {
                // Disabled mode unbinds the control, so it shows no data, and disables it.
                control->setProperty("DataField", QString());
                control->setEnabled(false);
            }
            // The control's own style sheet is dropped and it takes the window's palette.
            control->setStyleSheet(QString());
            control->setPalette(palette());
        }
    }
}

// ---- settings and layout ----

bool TfrmBase::GetUserDefine(std::string_view name, std::string_view key, bool defaultValue) {
    try {
        // Any failure here, from the call to the XML, gives `defaultValue`. Example:
        // "<x><IsKeepOnAdd>True</IsKeepOnAdd></x>" gives true; "False" or any other text gives
        // false.
        const Variant answer = Broker().CallCounter(
            "GetUserDefine", VarArrayOf({Variant(Broker().CompanyID), Variant(Broker().UserID),
                                         Variant(Broker().ProgramID), Variant(std::string(name))}));
        const std::string xml = answer.IsEmpty() || answer.IsNull() ? std::string() : VarToStr(answer);
        if (xml.empty()) {
            return defaultValue;
        }
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size())) {
            return defaultValue;
        }
        const pugi::xml_node node = doc.document_element().child(std::string(key).c_str());
        if (!node || node.type() != pugi::node_element) {
            return defaultValue;
        }
        // Only the exact text "True" counts as true.
        return std::string(node.text().get()) == "True";
    } catch (...) {
        return defaultValue;
    }
}

TMT_Doc& TfrmBase::GetLayoutDoc() {
    // Loaded once per window; a failed load caches the document made from empty text.
    if (!m_layoutDoc) {
        std::string text;
        try {
            TdmRadical* dm = DataModule();
            if (dm && dm->AppServer.IsDispatch()) {
                std::vector<Arg> args{Arg(Variant(Broker().CompanyID)), Arg(Variant(Broker().ProgramID))};
                text = VarToStr(dm->AppServer.Call(contract::appserver::GetFormat, std::move(args)));
            }
            // The server keeps the document in code page 936.
            text = codepage::Convert(text, "936", UICodePage() == "950" ? "936" : UICodePage());
        } catch (const std::exception&) {
            text.clear();
        }
        m_layoutDoc = LayoutDocFromText(text, KtConverter);
    }
    return *m_layoutDoc;
}

void TfrmBase::ApplyLayoutToGrid(ui::DBGrid* grid) {
    if (grid) {
        GetLayoutDoc().ApplyToGrid(grid, grid->objectName().toStdString());
    }
}

void TfrmBase::ApplyLayout() {
    TMT_Doc& doc = GetLayoutDoc();
    doc.ApplyToForm(this);
    // Components marked Required='-1' in the layout become required fields of cdsMain.
    const std::string names = doc.RequiredFieldList("//Components/*[@Required='-1']");
    if (!names.empty()) {
        SetRequiredFields(RequiredFields + ";cdsMain:" + names);
    }
}

// ---- hooks of the root ----

void TfrmBase::SetupForm() {
    TfrmRadical::SetupForm();
    // Bit 34 makes group A read-only; without it, group A is disabled unless bit 32 is set. Bits
    // 35 and 33 do the same for group B.
    if (PowerRights.test(34)) {
        ProtectFields(FieldGroupA, "ReadOnly");
    } else if (!PowerRights.test(32)) {
        ProtectFields(FieldGroupA, "Disabled");
    }
    if (PowerRights.test(35)) {
        ProtectFields(FieldGroupB, "ReadOnly");
    } else if (!PowerRights.test(33)) {
        ProtectFields(FieldGroupB, "Disabled");
    }
    const std::string sys024 = Trim(Broker().GetParam("SYS024"));
    // SYS024 "1" disables groups C and D, "3" only C, "2" only D; any other value disables
    // neither.
    if (sys024 == "1" || sys024 == "3") {
        ProtectFields(FieldGroupC, "Disabled");
    }
    if (sys024 == "1" || sys024 == "2") {
        ProtectFields(FieldGroupD, "Disabled");
    }
    // Without a stored user setting both default to true.
    IsFocusPageOne = GetUserDefine("InputSettings001", "IsFocusPageOne", true);
    IsKeepOnAdd = GetUserDefine("InputSettings002", "IsKeepOnAdd", true);
    if (TdmBase* dm = BaseModule()) {
        dm->NumberDisplay.LoadNumberSettings();
    }
}

void TfrmBase::LoadRights() {
    TfrmRadical::LoadRights();
    TdmBase* dm = BaseModule();
    if (!dm) {
        return;
    }
    // Stamp fields start hidden; the miManager switch shows them.
    dm->ShowMasterStampFields(false);
    dm->RightsApplied();
    // The window starts in the Browse text, then the current record sets the rights and the
    // counter.
    ShowState(1);
    AfterMasterScroll(dm->cdsMain);
}

void TfrmBase::InitSettings() {
    TfrmRadical::InitSettings();
    LastSaveFailed = false;
    PreviewMode = false;
}

void TfrmBase::AfterShow() {
    TfrmRadical::AfterShow();
    // A plain show skips the layout document.
    if (CallKind() != callkind::PlainShow) {
        ApplyLayout();
    }
    // Views load after the layout, so a user's saved view is applied last.
    LoadViews();
    AfterViewsLoaded();
    if (TdmBase* dm = BaseModule()) {
        // The declared precision of the master, detail, history and file tables: the range a typed number
        // is checked against.
        dm->NumberDisplay.LoadServerTablesPrecision();
    }
}

void TfrmBase::GetHelpTopic(const std::string& base, std::string& topic) {
    // In Browse the topic is the base with "0000"; other states leave it to the base form.
    if (m_editState == TEditState::Browse) {
        topic = base + "0000";
        return;
    }
    TfrmRadical::GetHelpTopic(base, topic);
}

namespace {
// The control's "ReadOnly" property is set: the key does nothing on it.
bool IsReadOnlyControl(const QWidget* control) {
    if (!control) {
        return false;
    }
    const QVariant readOnly = control->property("ReadOnly");
    // A control without the property is not read-only.
    return readOnly.isValid() && readOnly.toBool();
}

// A function key pressed on a read-only control is swallowed and ends the command.
void RefuseOnReadOnly(int& key, const QWidget* control) {
    if (IsReadOnlyControl(control)) {
        key = 0;
        Abort();
    }
}
} // namespace

void TfrmBase::OnF2Key(int& key, QWidget* control) {
    // The base handler runs first; on a read-only control the key is then cleared and the command
    // ends.
    TfrmRadical::OnF2Key(key, control);
    RefuseOnReadOnly(key, control);
}

void TfrmBase::OnF3Key(int& key, QWidget* control) {
    TfrmRadical::OnF3Key(key, control);
    RefuseOnReadOnly(key, control);
}

void TfrmBase::OnF4Key(int& key, QWidget* control) {
    TfrmRadical::OnF4Key(key, control);
    RefuseOnReadOnly(key, control);
}

void TfrmBase::OnF11Key(int& key, QWidget* control) {
    TfrmRadical::OnF11Key(key, control);
    // The character picker works only outside a plain show, with picker fields listed, on a
    // writable control.
    if (CallKind() == callkind::PlainShow || PickerFields.empty() || !control || IsReadOnlyControl(control)) {
        return;
    }
    data::Field* field = nullptr;
    // On a grid the field is the selected column's; on another control the field it is bound to.
    if (auto* grid = dynamic_cast<ui::DBGrid*>(control)) {
        field = grid->SelectedField();
    } else if (const auto* aware = dynamic_cast<const ui::DataAware*>(control)) {
        field = aware->BoundField();
    }
    if (!field || field->ReadOnly() || !field->DataSet().Active()) {
        return;
    }
    // The field must be listed in PickerFields for its own data set.
    const std::vector<std::string> listed = RequiredFieldsOf(PickerFields, field->DataSet().Name());
    if (std::none_of(listed.begin(), listed.end(),
                     [&](const std::string& name) { return SameText(name, field->FieldName()); })) {
        return;
    }
    // The key is consumed before the picker shows, so it is eaten even if nothing is picked.
    key = 0;
    const Variant picked = Broker().ShowCharacters(2, false, 0, "", "");
    // The picker answers the chosen characters as the first element of an array, or as a text.
    std::string text;
    if (picked.IsArray()) {
        // An empty array means nothing was picked.
        if (picked.HighBound() < picked.LowBound()) {
            return;
        }
        text = VarToStr(picked.At(picked.LowBound()));
    } else {
        text = VarToStr(picked);
    }
    // A pick made in Browse is dropped.
    if (text.empty() || m_editState == TEditState::Browse) {
        return;
    }
    data::DataSet& dataSet = field->DataSet();
    // The set is put into edit first so that the field can take the value.
    if (!dataSet.IsEditing()) {
        dataSet.Edit();
    }
    field->SetAsString(text);
}

// ---- handlers ----

void TfrmBase::miAddClick() {
    DoAdd(true);
}
void TfrmBase::miQueryClick() {
    DoQuery();
}
void TfrmBase::miEditClick() {
    DoEdit();
}
void TfrmBase::miDeleteClick() {
    DoDelete(true);
}
void TfrmBase::miExitClick() {
    DoExit();
}
void TfrmBase::miViewItemClick() {
    ViewDocument();
}
void TfrmBase::NGClick() {
    SaveViews();
}
void TfrmBase::miPrintButtonClick() {
    DoPrint();
}
void TfrmBase::RefreshButtonClick() {
    RefreshData();
}

void TfrmBase::miFirstClick() {
    if (TdmBase* dm = BaseModule()) {
        dm->cdsMain.First();
    }
}

void TfrmBase::miPriorClick() {
    TdmBase* dm = BaseModule();
    // Prior is not called at the beginning of the set.
    if (dm && !dm->cdsMain.Bof()) {
        dm->cdsMain.Prior();
    }
}

void TfrmBase::miNextClick() {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return;
    }
    dm->cdsMain.Next();
    if (dm->cdsMain.Eof()) {
        // Reaching the end fetches the next packet; the second step moves onto it.
        dm->cdsMain.Next();
    }
}

void TfrmBase::miLastClick() {
    TdmBase* dm = BaseModule();
    if (!dm) {
        return;
    }
    // At the end Last has nowhere to go, so the next packet is fetched instead.
    if (dm->cdsMain.Eof()) {
        dm->FetchMore(dm->cdsMain);
    } else {
        dm->cdsMain.Last();
    }
}

void TfrmBase::miToolBarClick() {
    ToolBar1->setVisible(miToolBar->isChecked());
    // The aligned children are laid out again, so the space of a hidden tool bar is taken.
    ui::ArrangeAligned(this);
}

void TfrmBase::miManagerClick() {
    if (TdmBase* dm = BaseModule()) {
        dm->ShowMasterStampFields(miManager->isChecked());
    }
}

ui::DBGrid* TfrmBase::ActiveGrid() const {
    // The nearest grid above the focus widget counts only if it belongs to this window.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* grid = qobject_cast<ui::DBGrid*>(widget)) {
            return grid->window() == this ? grid : nullptr;
        }
    }
    return nullptr;
}

void TfrmBase::MenuItem11Click() {
    mnSearch->setEnabled(ActiveGrid() != nullptr);
}

void TfrmBase::mnSearchClick() {
    ui::DBGrid* grid = ActiveGrid();
    if (!grid) {
        return;
    }
    m_searchDialog->SearchGrid = grid;
    // Grid and data module are set on each search, so the dialog follows the grid that has focus.
    m_searchDialog->DataModule = BaseModule();
    m_searchDialog->Execute();
}

void TfrmBase::ktSearchDialog1BeforeSearch(TfrmSearchDlg& /*dialog*/) {
    // A blank search text shows the message and Abort cancels the search.
    if (m_searchDialog->SearchText.trimmed().isEmpty()) {
        Broker().ShowMsg("E", "000032",
                         {Variant(ConvertString(codepage::FromUtf8("查找的值不可为空。", "936")))}, false);
        Abort();
    }
}

void TfrmBase::ktSearchDialog1AfterSearch(TfrmSearchDlg& /*dialog*/, bool& found) {
    if (!found) {
        // The search text goes back to the interface's code page and is shown between quote marks
        // in the message.
        const std::string text = codepage::FromUtf8(m_searchDialog->SearchText.toStdString(), UICodePage());
        Broker().ShowMsg("E", "000032",
                         {Variant(ConvertString(codepage::FromUtf8("\"", "936")) + text +
                                  ConvertString(codepage::FromUtf8("\"没有找到", "936")))},
                         false);
    }
}

// ---- closing and keys ----

bool TfrmBase::HasUnsavedWork() {
    TdmBase* dm = BaseModule();
    // Browse, a missing module or a closed set never counts as unsaved.
    if (m_editState == TEditState::Browse || !dm || !dm->cdsMain.Active()) {
        return false;
    }
    data::ClientDataSet& main = dm->cdsMain;
    if (main.IsEditing()) {
        try {
            // Text typed into an edit and not yet written counts as well.
            main.UpdateRecord();
        } catch (const std::exception&) {
            // Text the record refuses is still the user's: it is worth the question.
            return true;
        }
    }
    // Unsaved means pending updates or a modified current record.
    return main.ChangeCount() > 0 || main.Modified();
}

void TfrmBase::FormCloseQuery(bool& canClose) {
    canClose = true;
    if (m_editState == TEditState::Browse) {
        return;
    }
    if (!HasUnsavedWork()) {
        // Nothing typed: the record goes without a question.
        canClose = DoCancel(false);
        return;
    }
    // Until a step succeeds the window stays: a save that is refused (or aborts) keeps the user's values.
    canClose = false;
    const int answer =
        Broker().ShowMsg("D", m_editState == TEditState::Edit ? "000002" : "000001", {}, false, ui::mbYes);
    if (answer == ui::mrYes) {
        // Yes closes only if the save succeeds; No closes only after the cancel; any other answer
        // keeps the window.
        canClose = DoSave();
    } else if (answer == ui::mrNo) {
        canClose = DoCancel(false);
    } else {
        canClose = false;
    }
}

void TfrmBase::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    ui::RunGuarded([&] {
        // Cleared before the query, so an exception that ends it before it answers leaves the
        // window open.
        canClose = false;
        FormCloseQuery(canClose);
    });
    if (!canClose) {
        event->ignore();
        return;
    }
    TfrmRadical::closeEvent(event);
}

void TfrmBase::FormKeyDown(QKeyEvent* event, bool& handled) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        // Focus inside a grid but not on the grid itself is a cell editor, which handles Escape
        // itself.
        if (focus && !qobject_cast<ui::DBGrid*>(focus) && IsGridOrInGrid(focus)) {
            // An open cell editor takes Escape itself: it drops what was typed into the cell.
            return;
        }
        handled = true;
        // Escape closes the window in Browse and asks to cancel in Edit or Insert.
        if (m_editState == TEditState::Browse) {
            DoExit();
        } else {
            DoCancel(true);
        }
    }
}

bool TfrmBase::PreviewKey(QKeyEvent* event) {
    bool handled = false;
    ui::RunGuarded([&] { FormKeyDown(event, handled); });
    if (handled) {
        return true;
    }
    // The pressed keys, with modifiers, are compared with each command's stored key.
    const QKeySequence pressed(event->keyCombination());
    for (const QPointer<QAction>& action : m_commands) {
        if (action && ui::CommandKey(*action) == pressed) {
            if (action->isEnabled()) {
                action->trigger();
            }
            // A matching key is consumed even when its action is disabled, so it never reaches the
            // base form.
            return true;
        }
    }
    return TfrmRadical::PreviewKey(event);
}

} // namespace corvane
