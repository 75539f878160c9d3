/*
 * Builds and runs a QMessageBox from a MessageDialogRequest and turns the pressed button back into
 * the platform's modal result. ShowMessageDialog first drops a default button that the request
 * does not list. If a responder is installed, it answers instead and no widget is built. Otherwise
 * each listed button gets the request's caption or a translated standard caption, plus a Qt role
 * from RoleOf. A map from widget to button turns the clicked widget into a result.
 * ShowMessageDialogLater sends the same call through the event loop, and a static set of pending
 * texts collapses repeated requests.
 */
#include "platform/ui/MessageDialog.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/Responder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <set>

namespace corvane::ui {
namespace {

// The role decides where Qt places a button and how the box treats it; buttons with no closer
// role, such as Retry and Ignore, become ActionRole.
QMessageBox::ButtonRole RoleOf(MsgDlgBtn button) {
    switch (button) {
    case mbYes:
    case mbYesToAll:
    case mbAll:
        return QMessageBox::YesRole;
    case mbNo:
    case mbNoToAll:
        return QMessageBox::NoRole;
    case mbOK:
        return QMessageBox::AcceptRole;
    case mbCancel:
    case mbAbort:
        return QMessageBox::RejectRole;
    case mbHelp:
        return QMessageBox::HelpRole;
    default:
        return QMessageBox::ActionRole;
    }
}

// Qt translates its standard button texts in the context of the platform theme; a text it
// does not have there comes from the message box's own context.
QString StandardText(const char* themeText, const char* boxText) {
    // translate hands back the source text unchanged when it has no translation, and the
    // comparison uses that to detect a miss: "Abort" with no theme translation falls back to the
    // message box's own "&Abort".
    const QString theme = QCoreApplication::translate("QPlatformTheme", themeText);
    return theme != QLatin1String(themeText) ? theme : QMessageBox::tr(boxText);
}

QString StandardCaption(MsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return StandardText("&Yes", "&Yes");
    case mbNo:
        return StandardText("&No", "&No");
    case mbOK:
        return StandardText("OK", "OK");
    case mbCancel:
        return StandardText("Cancel", "Cancel");
    case mbAbort:
        return StandardText("Abort", "&Abort");
    case mbRetry:
        return StandardText("Retry", "&Retry");
    case mbIgnore:
        return StandardText("Ignore", "&Ignore");
    case mbAll:
        // All has no theme text and is looked up only in the message box's context.
        return QMessageBox::tr("&All");
    case mbNoToAll:
        return StandardText("N&o to All", "N&o to All");
    case mbYesToAll:
        return StandardText("Yes to &All", "Yes to &All");
    case mbHelp:
        return StandardText("Help", "&Help");
    }
    // Reached only for a value outside the enumeration, which then gets an empty caption.
    return {};
}

QMessageBox::Icon IconOf(MsgDlgType type) {
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

// Each button maps to its own result; a value outside the enumeration answers mrNone.
int ModalResultOf(MsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        return mrHelp;
    }
    return mrNone;
}

int ShowMessageDialog(MessageDialogRequest request) {
    // A default button the dialog does not have leaves it without a default.
    if (request.DefaultButton &&
        std::find(request.Buttons.begin(), request.Buttons.end(), *request.DefaultButton) == request.Buttons.end()) {
        request.DefaultButton.reset();
    }
    // The responder sees the request after the default-button check, so it never receives a
    // default that is not among the buttons.
    if (const MessageResponder& responder = CurrentMessageResponder()) {
        return responder(request);
    }
    QMessageBox box(request.Parent);
    box.setIcon(IconOf(request.Type));
    box.setWindowTitle(request.Caption);
    box.setText(request.Text);
    box.setFont(request.Font);
    // Keyed by the widget Qt creates, so clickedButton can be mapped straight back to the
    // requested button.
    std::map<QAbstractButton*, MsgDlgBtn> pressed;
    QPushButton* defaultButton = nullptr;
    for (MsgDlgBtn button : request.Buttons) {
        auto found = request.ButtonCaptions.find(button);
        QPushButton* widget =
            box.addButton(found != request.ButtonCaptions.end() ? found->second : StandardCaption(button), RoleOf(button));
        // Every button is cleared first so that only the requested default, if any, reacts to
        // Enter; with no default, no button is singled out.
        widget->setAutoDefault(false);
        widget->setDefault(false);
        pressed[widget] = button;
        if (request.DefaultButton && *request.DefaultButton == button) {
            defaultButton = widget;
        }
    }
    if (defaultButton) {
        box.setDefaultButton(defaultButton);
        defaultButton->setFocus();
    }
    // Only Cancel is made the escape button explicitly; a request without Cancel leaves the escape
    // behaviour to the box.
    for (MsgDlgBtn button : request.Buttons) {
        if (button == mbCancel) {
            for (auto& [widget, name] : pressed) {
                if (name == mbCancel) {
                    box.setEscapeButton(widget);
                }
            }
        }
    }
    // The box is as wide as its caption: a window manager cuts a title that does not fit the frame.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()); grid && !request.Caption.isEmpty()) {
        const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        // The title bar shows the caption followed by the application's name, as Qt adds it.
        const QString shown = QGuiApplication::applicationDisplayName().isEmpty()
                                  ? request.Caption
                                  : request.Caption + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
        // Example: a caption 300 pixels wide in the title font, with an average character width of
        // 7, asks for 300 + 84 = 384 pixels; the spacer in a new last row spanning every column
        // keeps the grid at least that wide.
        const int titleWidth =
            QFontMetrics(titleFont).horizontalAdvance(shown) + box.fontMetrics().averageCharWidth() * 12;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    box.exec();
    // A box closed without a listed button being clicked, for example by the window's close
    // control, answers mrCancel.
    auto it = pressed.find(box.clickedButton());
    return it == pressed.end() ? mrCancel : ModalResultOf(it->second);
}

// Exposes the same translated caption that the box uses for a button the request gives no caption.
QString PlatformCaption(MsgDlgBtn button) { return StandardCaption(button); }

void ShowMessageDialogLater(MessageDialogRequest request) {
    // Texts waiting to be shown: a key held down or a pasted text refused many times is told once.
    static std::set<QString> pending;
    // insert fails when the same text is already queued, so the second request returns without
    // queuing another dialog.
    if (!pending.insert(request.Text).second) {
        return;
    }
    // The QPointer turns null if the parent is destroyed before the queued call runs. The raw
    // pointer is cleared, so the request copied into the lambda keeps none that could dangle.
    QPointer<QWidget> parent = request.Parent;
    request.Parent = nullptr;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [request = std::move(request), parent]() mutable {
            // The text is removed before showing, so the same text asked for while this dialog is
            // open is queued again rather than dropped.
            pending.erase(request.Text);
            request.Parent = parent ? parent.data() : QApplication::activeWindow();
            // The modal answer is discarded; only the showing matters here.
            RunGuarded([&] { ShowMessageDialog(request); });
        },
        Qt::QueuedConnection);
}

} // namespace corvane::ui
