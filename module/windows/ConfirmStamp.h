// The stamps a document's confirmation code shows on its window: a seal
// drawn for each stamp name ("CONFIRM", "INVALID", "NOGOOD" and their
// English "_ENG" variants), the size of the window's stamp image.
#pragma once

#include <QPixmap>

#include <string_view>

namespace corvane {

// The stamp of that name, `width` by `height` pixels; a null pixmap for an unknown name.
QPixmap DrawConfirmStamp(std::string_view name, int width, int height);

} // namespace corvane
