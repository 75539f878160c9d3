// Message boxes shown for real, as on a desktop, instead of handed to a responder: each box runs its
// own modal loop, takes the focus and the active window from the widget the user was in, and is
// answered with its default button from inside that loop. A widget that shows a message from inside
// its own event handling meets here what it meets on a desktop: the focus leaves it, a grid closes its
// cell editor, and what was deleted later is deleted before the box closes.
#pragma once

#include "platform/ui/Responder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

namespace corvane::test {

class RealMessageBoxes : public QObject {
  public:
    RealMessageBoxes() : m_responder(nullptr) { qApp->installEventFilter(this); }
    ~RealMessageBoxes() override { qApp->removeEventFilter(this); }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    // The text of each box shown, in order (UTF-8).
    std::vector<std::string> Texts;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            Texts.push_back(box->text().toStdString());
            // Answered once its loop runs: the box has the focus by then, as a user's box would.
            QTimer::singleShot(0, box, [box = QPointer<QMessageBox>(box)] {
                if (!box) {
                    return;
                }
                // Deletions the focus change asked for happen while the box is up, as on a desktop.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                if (QAbstractButton* button = box->defaultButton()) {
                    button->click();
                } else {
                    box->done(0);
                }
            });
        }
        return false;
    }

  private:
    // No responder while this lives: every box is a real one.
    ui::ScopedMessageResponder m_responder;
};

} // namespace corvane::test
