// Writes a picture as a GIF file (GIF89a, one frame, 256 colours), the form
// the sign-off asks for when the workflow keeps pictures as GIF; Qt reads
// GIF but does not write it. Colours are mapped to a fixed palette of a
// 6x6x6 colour cube and 40 greys, which keeps printed pages (black text,
// grey rules, a few colours) as they look.
#pragma once

#include <QImage>
#include <QString>

namespace corvane::host {

bool WriteGif(const QImage& image, const QString& path);

} // namespace corvane::host
