/*
 * Gives forms dialog-like Enter handling and lets code reach components and handlers by a name
 * compared without regard to case. FindComponent walks the QObject tree, and InvokeHandler
 * searches the owner's meta-object for a matching slot or invokable method.
 */
#include "platform/ui/Components.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPushButton>

namespace corvane::ui {

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {}

void Form::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter counts as Enter; any other modifier, such as Shift, leaves the key to the base
    // handler.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A button with the keyboard is pressed itself, as in a dialog.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused && focused->window() == this && focused->isEnabled()) {
            event->accept();
            focused->click();
            return;
        }
        // The first default button in findChildren order wins; buttons of nested windows are
        // skipped.
        for (QPushButton* button : findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible() && button->isEnabled() &&
                button->window() == this) {
                event->accept();
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

QObject* Form::FindComponent(const QString& name) const { return ui::FindComponent(this, name); }

QObject* FindComponent(const QObject* owner, const QString& name) {
    if (!owner || name.isEmpty()) {
        return nullptr;
    }
    // A child's own name is checked before its descendants, so the first match in this pre-order
    // walk wins.
    for (QObject* child : owner->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            return child;
        }
        if (QObject* found = FindComponent(child, name)) {
            return found;
        }
    }
    return nullptr;
}

bool InvokeHandler(QObject* owner, const QString& name, QObject* sender) {
    if (!owner || name.isEmpty()) {
        return false;
    }
    const QMetaObject* meta = owner->metaObject();
    // Walked from the last method down, so a derived class's handler is found before a base class
    // method of the same name.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal ||
            QString::fromLatin1(method.name()).compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (method.parameterCount() == 0) {
            return method.invoke(owner, Qt::DirectConnection);
        }
        // A same-named method with other parameters is skipped and the search goes on; a call that
        // fails is reported through invoke's result.
        if (method.parameterCount() == 1 && method.parameterType(0) == QMetaType::QObjectStar) {
            return method.invoke(owner, Qt::DirectConnection, Q_ARG(QObject*, sender));
        }
    }
    return false;
}

} // namespace corvane::ui
