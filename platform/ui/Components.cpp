#include "platform/ui/Components.h"

#include <QMetaMethod>

namespace corvane::ui {

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {}

QObject* Form::FindComponent(const QString& name) const { return ui::FindComponent(this, name); }

QObject* FindComponent(const QObject* owner, const QString& name) {
    if (!owner || name.isEmpty()) {
        return nullptr;
    }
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
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal ||
            QString::fromLatin1(method.name()).compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (method.parameterCount() == 0) {
            return method.invoke(owner, Qt::DirectConnection);
        }
        if (method.parameterCount() == 1 && method.parameterType(0) == QMetaType::QObjectStar) {
            return method.invoke(owner, Qt::DirectConnection, Q_ARG(QObject*, sender));
        }
    }
    return false;
}

} // namespace corvane::ui
