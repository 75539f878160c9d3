// The greyed look of a one-image button picture, as the suite draws it: a
// mask of the picture's dark pixels and of the pixels next to its transparent
// colour, drawn on the button face once in the highlight colour one pixel
// right and down, then in the shadow colour in place.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>

namespace corvane {

// The transparent colour of a picture: its bottom-left pixel.
QColor TransparentColorOf(const QImage& image);
// The mask: a pixel of the transparent colour is out; any other is in when
// its red, green and blue sum below 384 or a neighbour above, below, left or
// right (the nearest pixel inside at the edges) has the transparent colour.
QImage DisabledMask(const QImage& image, QColor transparent);
// The greyed copy, the size of the picture.
QPixmap CreateDisabledGlyph(const QPixmap& glyph, const QColor& face, const QColor& highlight, const QColor& shadow);
// The picture twice as wide: itself at the left, its greyed copy at the right,
// on the transparent colour.
QPixmap AddDisabledGlyph(const QPixmap& glyph, const QColor& face, const QColor& highlight, const QColor& shadow);

} // namespace corvane
