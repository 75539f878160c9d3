// The copy-data message (0x004A): a block of bytes one window hands another,
// with the sending window. Here it is a custom event sent synchronously to a
// top-level window found by its name; the receiver accepts it by handling the
// event (its event() answers true).
#pragma once

#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace corvane::ui {

class CopyDataEvent : public QEvent {
public:
    static constexpr int kMessage = 0x004A;
    // System messages below the user-message base sit above the range of the user messages.
    static QEvent::Type EventType() { return static_cast<QEvent::Type>(QEvent::User + 0x1000 + kMessage); }

    CopyDataEvent(QWidget* sender, QByteArray data) : QEvent(EventType()), Sender(sender), Data(std::move(data)) {}

    QPointer<QWidget> Sender;
    QByteArray Data;
};

// The top-level window with this object name, or null.
QWidget* FindTopLevelWindow(const QString& name);
// Sends `data` to the top-level window named `target`; false when there is no such window or it
// does not take the message.
bool SendCopyData(const QString& target, QWidget* sender, const QByteArray& data);

} // namespace corvane::ui
