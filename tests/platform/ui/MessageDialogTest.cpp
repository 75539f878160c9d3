// The platform's message dialog shown for real (no responder): its caption fits its frame, and Enter
// presses its default button.

#include "platform/ui/MessageDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace corvane::ui {
namespace {

TEST(MessageDialog, TheBoxIsAsWideAsItsCaptionAndEnterPressesItsDefault) {
    // The title bar shows the application's name after the caption.
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8("工作中心"));
    MessageDialogRequest request;
    request.Caption = QString::fromUtf8("保存错误：这笔资料在您读取之后已被其他用户更改，这次没有保存");
    request.Text = QStringLiteral("!");
    request.Type = MsgDlgType::Error;
    request.Buttons = {mbYes, mbNo};
    request.DefaultButton = mbNo;
    int width = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        width = box->width();
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageDialog(request), mrNo);
    // Room for the caption and the frame's own buttons beside it (close, maximise, minimise).
    const QString title = request.Caption + QString::fromUtf8(" — 工作中心");
    EXPECT_GE(width, QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + 75);
    QGuiApplication::setApplicationDisplayName(QString());
}

} // namespace
} // namespace corvane::ui
