/*
 * A modeless progress window with a caption and a bar over a range. Start sets title and label,
 * shows or hides the bar, then lets pending paint events run without user input. Step advances the
 * bar by one up to its maximum, and Finish closes the window.
 */
#include "module/windows/ShowStatus.h"

#include <QCoreApplication>
#include <QFrame>

namespace corvane {

TfrmShowStatus::TfrmShowStatus(QWidget* parent) : TKtForm(parent) {
    setObjectName(QStringLiteral("frmShowStatus"));
    setWindowTitle(QStringLiteral("Status"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowTitleHint);
    setFixedSize(360, 96);
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::Box);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(8, 8, 344, 80);
    m_label = new QLabel(QString::fromUtf8("处理进度"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(20, 18, 320, 20);
    m_statusBar = new QProgressBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    m_statusBar->setGeometry(20, 48, 320, 22);
    m_statusBar->setTextVisible(false);
    m_statusBar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    m_statusBar->setRange(0, 100);
    m_statusBar->setValue(0);
}

void TfrmShowStatus::Start(std::string_view text, int min, int max) {
    const QString shown = Text(ConvertString(text));
    setWindowTitle(shown);
    m_label->setText(shown);
    // Start(text, 0, 0) hides the bar; Start(text, 0, 10) shows it at 0, so ten Steps fill it.
    if (min == 0 && max == 0) {
        m_statusBar->hide();
    } else {
        m_statusBar->setRange(min, max);
        m_statusBar->setValue(min);
        m_statusBar->show();
    }
    show();
    repaint();
    // Excluding user input lets the window paint without clicks or keys reaching the application
    // during the work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmShowStatus::Step() {
    // Steps at the maximum are ignored, so extra calls never push the value past the range.
    if (m_statusBar->value() < m_statusBar->maximum()) {
        m_statusBar->setValue(m_statusBar->value() + 1);
        m_statusBar->repaint();
    }
}

void TfrmShowStatus::Finish() { close(); }

} // namespace corvane
