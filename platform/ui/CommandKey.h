// The key of a window command (its ShortCut), kept by the command's action
// rather than in Qt's shortcut table.
//
// A form dispatches its command keys itself, so that they work the same in
// every window state. A shortcut registered with Qt as well would add nothing
// but a search of the application's shortcut table each time the command is
// enabled or disabled, which a window does for a dozen commands on every
// change of state. The menu shows the key after a tab in the action's text,
// which is how a Qt menu shows a key it does not handle itself; the caption
// is the text before the tab.
#pragma once

#include <QKeySequence>
#include <QString>

class QAction;

namespace corvane::ui {

// Sets the command's key and shows it in its menu; an empty key shows none.
void SetCommandKey(QAction& action, const QKeySequence& key);

// The command's key: the one set above, else a shortcut Qt handles for it.
QKeySequence CommandKey(const QAction& action);

// The action's caption, without the key shown after it.
QString CommandCaption(const QAction& action);

// Replaces the caption; the key stays.
void SetCommandCaption(QAction& action, const QString& caption);

} // namespace corvane::ui
