// The container layout of forms, panels and pages: controls sit at absolute
// positions (Left, Top, Width, Height) unless they are aligned to an edge of
// their parent or fill what the aligned controls leave (Align).
//
// Qt's layout managers would fight the pixel rules of the captioned controls
// and the positions the layout document sets, so this is a small layout of
// our own. The order follows the platform the window definitions were drawn
// for: top-aligned controls stack down from the top in the order of their Top,
// bottom-aligned ones up from the bottom (the lowest first), then left and
// right ones share the height that remains, and client-aligned controls fill
// the rest. Hidden controls take no room. The parent re-arranges when it is
// resized and when an aligned child is shown, hidden or resized.
#pragma once

#include <QObject>

class QWidget;

namespace corvane::ui {

enum class TAlign { alNone = 0, alTop, alBottom, alLeft, alRight, alClient };

TAlign AlignOf(const QWidget* widget);
// Stores the alignment as the widget's "Align" property and arranges its parent.
void SetAlign(QWidget* widget, TAlign align);

// Places the aligned children of `container` now.
void ArrangeAligned(QWidget* container);

// The symbolic names "alNone" ... "alClient"; -1 for an unknown name.
int AlignFromName(const QString& name);

} // namespace corvane::ui
