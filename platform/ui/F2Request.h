// The lookup request a control sends to its window: the F2 request message
// (the user-message base plus 10) as a custom event carrying the control.
// It is sent synchronously; the window answers it like the F2 key.
#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace corvane::ui {

class F2RequestEvent : public QEvent {
public:
    static constexpr int kMessage = 0x40A;
    static QEvent::Type EventType() { return static_cast<QEvent::Type>(QEvent::User + 10); }

    explicit F2RequestEvent(QWidget* control) : QEvent(EventType()), Control(control) {}

    QPointer<QWidget> Control;
};

// Sends the F2 request for `control` to its owner window; false when there is none.
bool SendF2Request(QWidget* control);

} // namespace corvane::ui
