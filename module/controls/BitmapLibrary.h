// The suite's bitmap library: button pictures by number, and the module's
// own named bitmaps ("CHECKED", "UNCHECKED", "GRAYED").
//
// A picture is a horizontal strip of square images; the second image, when
// there is one, is the disabled look. The numbers the windows use: 4 clear
// (two images), 8 lookup, 9 date, 11 phrases, 28 previous, 29 next, 30
// first, 31 last, 39 sign-off settings, 47 delete; 20 is a strip of three.
#pragma once

class QPixmap;
class QString;

namespace corvane::controls {

// The highest picture number the library holds.
int GetMaxBmpID();
// Fills `bitmap` with picture `index`; false (bitmap untouched) when there is none.
bool LoadBmp(QPixmap& bitmap, int index);
// A named bitmap of the module; a null pixmap when there is none.
QPixmap LoadModuleBitmap(const QString& name);

} // namespace corvane::controls
