/*
 * Keeps a command's key in a dynamic property of its action instead of its Qt shortcut, and shows
 * it after a tab in the action's text, so that caption and key can be read and replaced
 * separately.
 */
#include "platform/ui/CommandKey.h"

#include <QAction>
#include <QVariant>

namespace corvane::ui {
namespace {

constexpr char kKeyProperty[] = "ShortCut";

QString ShownText(const QString& caption, const QKeySequence& key) {
    return key.isEmpty() ? caption : caption + QLatin1Char('\t') + key.toString(QKeySequence::NativeText);
}

} // namespace

void SetCommandKey(QAction& action, const QKeySequence& key) {
    // The caption is read before the text changes, so a key shown earlier after the tab is
    // dropped.
    const QString caption = CommandCaption(action);
    action.setProperty(kKeyProperty, QVariant::fromValue(key));
    action.setText(ShownText(caption, key));
}

QKeySequence CommandKey(const QAction& action) {
    const QVariant key = action.property(kKeyProperty);
    // An action never given a key here answers with its Qt shortcut.
    return key.isValid() ? key.value<QKeySequence>() : action.shortcut();
}

QString CommandCaption(const QAction& action) {
    const QString text = action.text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

void SetCommandCaption(QAction& action, const QString& caption) {
    action.setText(ShownText(caption, action.property(kKeyProperty).value<QKeySequence>()));
}

} // namespace corvane::ui
