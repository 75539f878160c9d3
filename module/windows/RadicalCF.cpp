#include "module/windows/RadicalCF.h"

#include "contracts/AppServerContract.h"
#include "contracts/HostContract.h"
#include "platform/suite/CorvaneINI.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"
#include "platform/variant/Dispatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cctype>

namespace corvane {

namespace appserver = corvane::contract::appserver;

TKeyRequestEvent::TKeyRequestEvent(int message, QWidget* control)
    : QEvent(TypeOf(message)), Message(message), Control(control) {}

TfrmRadical::TfrmRadical(TDataModuleClass dataModuleClass, QWidget* parent)
    : TKtForm(parent), m_dataModuleClass(std::move(dataModuleClass)) {
    setObjectName(QStringLiteral("frmRadical"));
    m_broker = new TBrokers(this, this);
    LocalizeOnShow = false;
    if (m_dataModuleClass) {
        m_dataModule = m_dataModuleClass(this, this);
    }
    qApp->installEventFilter(this);
    if (!IsInHost()) {
        // The program's own parts are built after this constructor: the start waits until they are.
        QTimer::singleShot(0, this, [this] { ui::RunGuarded([this] { StartStandAlone(); }); });
    }
}

TfrmRadical::~TfrmRadical() {
    m_destroying = true;
    // A cell still being typed in is dropped now: the window's closing would otherwise write it into a
    // data module whose window is half gone.
    for (ui::DBGrid* grid : findChildren<ui::DBGrid*>()) {
        grid->DiscardEditor();
    }
    // The edit that has the focus shows its field again when it loses it, and a field's display text
    // goes through this window's code-page conversion. Losing it later, in the widget base's closing,
    // would reach a window whose own parts are already gone: it loses it now, while the window is whole.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    qApp->removeEventFilter(this);
    if (m_onDestroy) {
        m_onDestroy(this);
    }
}

// ---- start-up ----

// Inside a host when the module's file is not an executable; before the
// controller has set the module's path, when a controller is creating the
// window for its host, or when the running program is the suite's host.
bool TfrmRadical::IsInHost() {
    if (!ModuleFileName.empty()) {
        const std::string name = UpperCase(ExtractFileName(ModuleFileName));
        return !(name.size() >= 4 && name.compare(name.size() - 4, 4, ".EXE") == 0);
    }
    if (CreatingForHost()) {
        return true;
    }
    if (UpperCase(ProgramFileName()).find("HELMAR") != std::string::npos) {
        return true;
    }
    ModuleFileName = ExtractFileName(ProgramFileName());
    return false;
}

void TfrmRadical::StartStandAlone() {
    try {
        Variant manager(CreateOleObject(kHostManagerClass));
        m_broker->Host = manager;
        manager.Call("Connect");
        const Variant params = VarArrayOf({Variant("KT"), Variant("RURizu65"), Variant("RURizu65"), Variant(0),
                                           Variant(std::string())});
        StartFailed = !Initialize(params);
    } catch (const std::exception& error) {
        ui::MessageDialogRequest request;
        request.Text = QString::fromLocal8Bit(error.what());
        request.Caption = QStringLiteral("Error!!");
        request.Type = ui::MsgDlgType::Error;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        ui::ShowMessageDialog(request);
        StartFailed = true;
    }
}

bool TfrmRadical::Initialize(const Variant& params) {
    hide();
    if (IsInHost()) {
        if (params.IsArray() && params.HighBound() >= 4) {
            HostContext = params.At(params.LowBound() + 4);
        } else {
            // The host's start-up array is short: the identity it should carry is not all there.
            m_broker->ShowMsg("E", "000038", {}, false);
            if (!m_closePosted) {
                m_closePosted = true;
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            }
            return false;
        }
    } else {
        HostContext = VarArrayCreate({0, 0, 0, 0});
    }
    AddDisabledGlyphs();
    ApplyInterfaceFonts();
    InitSettings();
    const int low = params.LowBound();
    m_broker->UserID = VarToStr(params.At(low));
    m_broker->CompanyID = VarToStr(params.At(low + 1));
    m_broker->DBName = VarToStr(params.At(low + 2));
    m_broker->ProgramID = UpperCase(ProgramID());
    if (m_broker->ConnectServices()) {
        m_broker->LoadProgramParams();
    }
    LoadRights();

    ConvertOnce();
    LoadLanguage(this, true);
    // Hints and menus take the font of the interface's mode.
    QFont hintFont = QToolTip::font();
    TCodeConverter::SetModeFont(ConvertMode(), hintFont);
    QToolTip::setFont(hintFont);
    QFont menuFont = QApplication::font("QMenu");
    TCodeConverter::SetModeFont(ConvertMode(), menuFont);
    QApplication::setFont(menuFont, "QMenu");
    if (m_dataModule) {
        // Texts of the database reach the widgets in the interface's code page: labels and string
        // fields convert when the two pages differ (without a conversion the handlers would only copy).
        if (KtConverter->DBConvertMode != 0) {
            m_dataModule->DezovaRodePageHandlers();
        }
        // The module's packages come after the conversion: their labels are written in the interface's
        // language already.
        LoadLanguageBelowRoot(m_dataModule, true);
    }
    // The program's name comes as the registry keeps it (simplified Chinese): it is converted for the
    // interface's mode before it crosses into the widget, where the rest of the form was converted already.
    setWindowTitle(Text(ConvertString(m_broker->ProgramName + "[" + m_broker->GetParam("KTC002") + "]")));
    KtConverter->ConvertCaption(this);
    SetupForm();
    HostWindow = static_cast<uintptr_t>(params.At(low + 3).ToInt64());
    const std::string report = Trim(m_broker->PrintProgram);
    if (!report.empty()) {
        PrintProgramID = report;
    }
    DBName = m_broker->DBName;
    return true;
}

void TfrmRadical::InitSettings() {
    const TCorvaneIniC client;
    ProfilePath = client.ConfigDir;
    ClientIniPath = client.IniFileName;
    CreateGifBeforeSend = client.CreateGifBeforeSendWD;
}

void TfrmRadical::LoadRights() {
    long long type = 1;
    DateFormatType = TryParseInt(m_broker->GetParam("SYS001"), type) ? static_cast<int>(type) : 1;
    DateSeparator = m_broker->GetParam("SYS002");
    if (!m_dataModule) {
        return;
    }
    m_dataModule->Broker = m_broker;
    if (!m_dataModule->ConnectServer()) {
        return;
    }
    m_broker->UserGroup = m_broker->ServerInfo.Value("USER_GROUP");
    const std::string powerData = m_broker->ServerInfo.Value("POWER_DATA");
    PowerRights = NoPowerRights();
    if (powerData.empty()) {
        m_broker->ShowMsg("E", "000004", {}, false);
    } else {
        PowerRights = PowerRightsFromText(powerData);
    }
    GroupList = m_broker->ServerInfo.Value("GROUP_LIST");
    ExPowerList = m_broker->ServerInfo.Value("EX_POWER");
    m_dataModule->DateFormatType = DateFormatType;
    m_dataModule->DateSeparator = DateSeparator;
    SqlType = static_cast<uint8_t>(
        m_dataModule->AppServer.Call(appserver::WhatIs, {Variant(std::string(appserver::SQLTYPE))}).ToInt());
}

void TfrmRadical::GetProgramID(std::string& id) const {
    id = ModuleFileName.empty() ? std::string() : ProgramIDFromFileName(ModuleFileName);
}

std::string TfrmRadical::ProgramID() const {
    std::string id;
    GetProgramID(id);
    return id;
}

int TfrmRadical::OpenProgram(const std::string& programID, const std::string& condition) {
    Variant result;
    // The condition is the started program's parameter; the options [0, 0, Unassigned] ask the
    // host for a plain start in browse mode.
    return m_broker->RunProgram(programID, Variant(condition), true,
                                VarArrayOf({Variant(0), Variant(0), Variant()}), result);
}

void TfrmRadical::GetProgramTitle(const std::string& programID, std::string& title) {
    title = m_broker->ProgramTitle(programID);
}

// ---- help ----

bool TfrmRadical::IsGridOrInGrid(const QWidget* control) {
    for (const QWidget* widget = control; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const ui::DBGrid*>(widget)) {
            return true;
        }
    }
    return false;
}

void TfrmRadical::GetHelpTopic(const std::string& base, std::string& topic) {
    topic = base + "0000";
    QWidget* control = QApplication::focusWidget();
    if (!isActiveWindow() || !control || control->window() != this) {
        return;
    }
    const QVariant own = control->property("HelpTopic");
    if (own.isValid() && !own.toString().isEmpty()) {
        topic = ui::FromQString(own.toString());
        return;
    }
    if (IsGridOrInGrid(control)) {
        for (QWidget* widget = control; widget; widget = widget->parentWidget()) {
            if (auto* grid = qobject_cast<ui::DBGrid*>(widget)) {
                if (const data::Field* field = grid->SelectedField()) {
                    const std::string fieldTopic = FieldHelpTopic(base, '2', field->FieldName());
                    if (!fieldTopic.empty()) {
                        topic = fieldTopic;
                    }
                }
                return;
            }
        }
        return;
    }
    if (const auto* aware = dynamic_cast<const ui::DataAware*>(control)) {
        const data::Field* field = aware->BoundField();
        if (field && SameText(field->DataSet().Name(), "cdsMain")) {
            const std::string fieldTopic = FieldHelpTopic(base, '1', field->FieldName());
            if (!fieldTopic.empty()) {
                topic = fieldTopic;
            }
        }
    }
}

void TfrmRadical::ShowHelp() {
    const std::string id = ProgramID();
    const std::string base = HelpBase(id);
    if (base.empty()) {
        return;
    }
    std::string topic;
    GetHelpTopic(base, topic);
    if (m_broker->Host.IsDispatch()) {
        m_broker->Host.Call(contract::host::CallHelp, {VarArrayOf({Variant(id.substr(0, 3)), Variant(topic)})});
    }
}

// ---- keys and requests ----

namespace {
// What the function keys do on this level: the control they were pressed on takes the keyboard.
void FocusIfEnabled(QWidget* control) {
    if (control && control->isEnabled()) {
        control->setFocus();
    }
}
} // namespace

void TfrmRadical::OnF2Key(int&, QWidget* control) {
    FocusIfEnabled(control);
}

void TfrmRadical::OnF3Key(int&, QWidget* control) {
    FocusIfEnabled(control);
}

void TfrmRadical::OnF4Key(int&, QWidget* control) {
    FocusIfEnabled(control);
}

void TfrmRadical::OnF11Key(int&, QWidget* control) {
    FocusIfEnabled(control);
}

bool TfrmRadical::PreviewKey(QKeyEvent* event) {
    QWidget* active = QApplication::focusWidget();
    int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (key) {
    case Qt::Key_F1:
        ui::RunGuarded([this] { ShowHelp(); });
        return true;
    case Qt::Key_F2:
        m_lookupMode = 0;
        ui::RunGuarded([&] { OnF2Key(key, active); });
        return true;
    case Qt::Key_F3:
        ui::RunGuarded([&] { OnF3Key(key, active); });
        return true;
    case Qt::Key_F4:
        ui::RunGuarded([&] { OnF4Key(key, active); });
        return true;
    case Qt::Key_F11:
        ui::RunGuarded([&] { OnF11Key(key, active); });
        return true;
    case Qt::Key_V:
        if (modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
            ui::RunGuarded([this] { ShowModuleProperties(); });
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::NoModifier && active && !IsGridOrInGrid(active)) {
            focusNextChild();
            return true;
        }
        return false;
    default:
        // Alt with a letter or a digit is a command's or a caption's key. One that no command took
        // (its command is disabled in this state, or there is none) does nothing: an edit would
        // otherwise type the letter into the field.
        if ((modifiers == Qt::AltModifier || modifiers == (Qt::AltModifier | Qt::ShiftModifier)) &&
            ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))) {
            return true;
        }
        return false;
    }
}

// The platform's file property sheet has no counterpart here: the module's
// path, size and date are shown instead, which is what the user looks for.
void TfrmRadical::ShowModuleProperties() {
    const QFileInfo info(QString::fromStdString(ModuleFileName));
    ui::MessageDialogRequest request;
    request.Caption = QString::fromStdString(ExtractFileName(ModuleFileName));
    request.Text = info.absoluteFilePath() + QLatin1Char('\n') + QString::number(info.size()) +
                   QLatin1Char('\n') + info.lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    request.Type = ui::MsgDlgType::Information;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    ui::ShowMessageDialog(request);
}

bool TfrmRadical::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The form previews the keys of its own controls once, at the control that has the focus.
        if (widget->window() == this && (widget == QApplication::focusWidget() || widget == this) &&
            isEnabled()) {
            if (PreviewKey(static_cast<QKeyEvent*>(event))) {
                return true;
            }
        }
    }
    return TKtForm::eventFilter(watched, event);
}

bool TfrmRadical::event(QEvent* event) {
    if (event->type() == ui::F2RequestEvent::EventType()) {
        auto* request = static_cast<ui::F2RequestEvent*>(event);
        m_lookupMode = 0;
        int key = Qt::Key_F2;
        ui::RunGuarded([&] { OnF2Key(key, request->Control); });
        return true;
    }
    for (const int message : {0x40B, 0x40C, 0x40D}) {
        if (event->type() == TKeyRequestEvent::TypeOf(message)) {
            auto* request = static_cast<TKeyRequestEvent*>(event);
            int key = message == 0x40B ? Qt::Key_F3 : message == 0x40C ? Qt::Key_F4 : Qt::Key_F11;
            ui::RunGuarded([&] {
                if (message == 0x40B) {
                    OnF3Key(key, request->Control);
                } else if (message == 0x40C) {
                    OnF4Key(key, request->Control);
                } else {
                    OnF11Key(key, request->Control);
                }
            });
            return true;
        }
    }
    return TKtForm::event(event);
}

// ---- lookup-combo protocol ----

void TfrmRadical::GetBaseClassParam(QWidget* child, TInteraParam& param) {
    m_lookupMode = 1;
    LookupOpenParams = Variant();
    const ScopeExit reset([this] { m_lookupMode = 0; });
    int key = Qt::Key_F2;
    OnF2Key(key, child);
    param.OpenParams = LookupOpenParams;
    param.DateFormatType = DateFormatType;
    param.DateSeparator = DateSeparator;
    param.FieldGroupA = PowerRights.test(32) || PowerRights.test(34);
    param.FieldGroupB = PowerRights.test(33) || PowerRights.test(35);
    param.FastInput = FastInputEnabled;
    param.ToClient = [this](Variant& value) { value = KtConverter->ToDisplay(value); };
    param.ToServer = [this](Variant& value) { value = KtConverter->ToStorage(value); };
    param.Caption = ui::FromQString(windowTitle());
    param.UICodePage = UICodePage();
}

void TfrmRadical::SetReturn(QWidget* child, const Variant& source) {
    m_lookupMode = 2;
    LookupReturn = source;
    const ScopeExit reset([this] { m_lookupMode = 0; });
    int key = Qt::Key_F2;
    OnF2Key(key, child);
}

// ---- the rest ----

void TfrmRadical::FocusField(data::Field& field) {
    for (QWidget* widget : findChildren<QWidget*>()) {
        const auto* aware = dynamic_cast<const ui::DataAware*>(widget);
        if (aware && aware->BoundField() == &field && widget->isVisible() && widget->isEnabled()) {
            widget->setFocus();
            return;
        }
    }
}

void TfrmRadical::LayoutToolBar(QWidget* toolBar) {
    int left = 0;
    for (QObject* child : toolBar->children()) {
        auto* button = qobject_cast<QWidget*>(child);
        if (button && !button->isHidden()) {
            // A tool button that gained a caption or a menu arrow since it was made grows to show it.
            if (auto* toolButton = qobject_cast<QToolButton*>(button)) {
                toolButton->resize(std::max(toolButton->width(), toolButton->sizeHint().width()), toolButton->height());
            }
            button->move(left, button->y());
            left += button->width();
        }
    }
}

void TfrmRadical::ShowModalWindow() {
    setWindowModality(Qt::ApplicationModal);
    m_modal = true;
    show();
    QEventLoop loop;
    while (isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    m_modal = false;
}

void TfrmRadical::showEvent(QShowEvent* event) {
    TKtForm::showEvent(event);
    if (event->spontaneous()) {
        return;
    }
    if (windowState() & Qt::WindowMinimized) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    ui::RunGuarded([this] { AfterShow(); });
    raise();
    activateWindow();
    if (m_onShow) {
        m_onShow(this);
    }
}

void TfrmRadical::hideEvent(QHideEvent* event) {
    TKtForm::hideEvent(event);
    if (!event->spontaneous() && m_onHide) {
        m_onHide(this);
    }
}

void TfrmRadical::closeEvent(QCloseEvent* event) {
    // The window frees itself when the user closes it; the controller learns of it by the destroy event.
    TCloseAction action = TCloseAction::caFree;
    if (m_onClose) {
        m_onClose(this, action);
    }
    if (action == TCloseAction::caNone) {
        event->ignore();
        return;
    }
    if (m_dataModule) {
        m_dataModule->MIDAS.Close();
        m_dataModule->scLookUpData.Close();
    }
    event->accept();
    // A modal window is freed by whoever showed it, once the modal run is over.
    if (action == TCloseAction::caFree && !m_modal) {
        deleteLater();
    }
}

void TfrmRadical::paintEvent(QPaintEvent* event) {
    TKtForm::paintEvent(event);
    if (StartFailed && !m_closePosted) {
        m_closePosted = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

} // namespace corvane
