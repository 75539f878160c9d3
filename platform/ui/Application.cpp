#include "platform/ui/Application.h"

#include "platform/sys/Exceptions.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"
#include "platform/variant/DatabaseUnavailable.h"
#include "platform/variant/Dispatch.h"

namespace corvane::ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        return false;
    } catch (const std::exception& error) {
        ShowUnexpectedError(error);
        return false;
    } catch (...) {
        ShowUnexpectedError(Exception("An unknown error occurred"));
        return false;
    }
}

QString Application::UserText(const std::exception& error) {
    const std::string& page = UiCodePage();
    if (ExceptionClassName(error) == kDatabaseUnavailableClass) {
        // The company database is down or out of reach: the clerk can only wait, and is told so in the
        // interface's language; the technical reason goes below for whoever looks after the server.
        QString text;
        if (page == "936") {
            text = QStringLiteral("数据库暂时无法连接。请稍后再试一次；窗口中的资料没有丢失。");
        } else if (page == "950") {
            text = QStringLiteral("資料庫暫時無法連線。請稍後再試一次；視窗中的資料沒有遺失。");
        } else {
            text = QStringLiteral("The company database cannot be reached for the moment. Please try again later; "
                                  "what is in the window is not lost.");
        }
        return text + QStringLiteral("\n\n") + QString::fromUtf8(error.what());
    }
    const auto* unreachable = dynamic_cast<const EServerUnreachable*>(&error);
    if (!unreachable) {
        return QString::fromUtf8(error.what());
    }
    // A server that cannot be reached is the clerk's everyday trouble: told in the interface's language,
    // with the technical reason below for whoever looks after the server.
    const QString where = QString::fromStdString(unreachable->Address);
    const QString reason = QString::fromUtf8(error.what());
    QString text;
    if (page == "936") {
        text = unreachable->TimedOut
                   ? QStringLiteral("应用服务器 %1 没有及时回答。请稍后再试一次；窗口中的资料没有丢失。")
                   : QStringLiteral("无法连接应用服务器 %1。请确认服务器在运行、网络畅通后再试一次；窗口中的资料没有丢失。");
    } else if (page == "950") {
        text = unreachable->TimedOut
                   ? QStringLiteral("應用伺服器 %1 沒有及時回答。請稍後再試一次；視窗中的資料沒有遺失。")
                   : QStringLiteral("無法連線應用伺服器 %1。請確認伺服器在執行、網路暢通後再試一次；視窗中的資料沒有遺失。");
    } else {
        text = unreachable->TimedOut
                   ? QStringLiteral("The application server %1 did not answer in time. Please try again later; "
                                    "what is in the window is not lost.")
                   : QStringLiteral("The application server %1 cannot be reached. Please check that it runs and "
                                    "that the network is up, then try again; what is in the window is not lost.");
    }
    return text.arg(where) + QStringLiteral("\n\n") + reason;
}

void Application::ShowUnexpectedError(const std::exception& error) {
    if (OnUnexpectedError) {
        try {
            OnUnexpectedError(error);
        } catch (...) {
            // Reporting must not fail the report.
        }
    }
    MessageDialogRequest request;
    request.Type = MsgDlgType::Error;
    request.Buttons = {mbOK};
    request.DefaultButton = mbOK;
    request.Caption = QApplication::applicationDisplayName();
    request.Text = UserText(error);
    request.Parent = QApplication::activeWindow();
    ShowMessageDialog(request);
}

} // namespace corvane::ui
