/*
 * Finds a top-level window by its exact, case-sensitive object name and delivers the copy-data
 * event to it synchronously; sendEvent's result reports whether the receiver handled it.
 */
#include "platform/ui/CopyData.h"

#include <QApplication>

namespace corvane::ui {

QWidget* FindTopLevelWindow(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow() && widget->objectName() == name) {
            return widget;
        }
    }
    return nullptr;
}

bool SendCopyData(const QString& target, QWidget* sender, const QByteArray& data) {
    QWidget* window = FindTopLevelWindow(target);
    if (!window) {
        return false;
    }
    CopyDataEvent event(sender, data);
    return QCoreApplication::sendEvent(window, &event);
}

} // namespace corvane::ui
