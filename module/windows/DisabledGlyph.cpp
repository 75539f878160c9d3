/*
 * Builds the greyed copy of a button picture: a one-bit mask picks the picture's dark pixels and
 * its outline against the transparent colour, and the mask is stamped twice on a face-coloured
 * image; the two-wide variant sets the original and the copy side by side.
 */
#include "module/windows/DisabledGlyph.h"

#include <QPainter>

#include <algorithm>

namespace corvane {

QColor TransparentColorOf(const QImage& image) {
    return image.isNull() ? QColor() : QColor(image.pixel(0, image.height() - 1));
}

QImage DisabledMask(const QImage& source, QColor transparent) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // Alpha is forced to opaque on both sides of the comparison, so only red, green and blue
    // decide whether a pixel is transparent.
    const QRgb clear = transparent.rgb() | 0xFF000000u;
    QImage mask(image.size(), QImage::Format_Mono);
    mask.setColor(0, qRgb(255, 255, 255));
    mask.setColor(1, qRgb(0, 0, 0));
    // Index 0 (white) is out and index 1 (black) is in; every pixel starts out.
    mask.fill(0);
    const int width = image.width();
    const int height = image.height();
    auto isClear = [&](int x, int y) {
        // Clamping turns a neighbour off the image into the pixel itself, which is not clear, so
        // the image border alone never marks an outline.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return (image.pixel(x, y) | 0xFF000000u) == clear;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (isClear(x, y)) {
                continue;
            }
            const QRgb pixel = image.pixel(x, y);
            // Example: (128, 128, 127) sums to 383 and is dark; (128, 128, 128) sums to 384 and is
            // not.
            const bool dark = qRed(pixel) + qGreen(pixel) + qBlue(pixel) < 384;
            const bool edge = isClear(x, y - 1) || isClear(x, y + 1) || isClear(x - 1, y) || isClear(x + 1, y);
            if (dark || edge) {
                mask.setPixel(x, y, 1);
            }
        }
    }
    return mask;
}

namespace {

// The mask's set pixels in one colour, the rest transparent.
QImage Stencil(const QImage& mask, const QColor& colour) {
    QImage stencil(mask.size(), QImage::Format_ARGB32);
    stencil.fill(Qt::transparent);
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            if (mask.pixelIndex(x, y) == 1) {
                stencil.setPixelColor(x, y, colour);
            }
        }
    }
    return stencil;
}

} // namespace

QPixmap CreateDisabledGlyph(const QPixmap& glyph, const QColor& face, const QColor& highlight, const QColor& shadow) {
    const QImage image = glyph.toImage();
    const QImage mask = DisabledMask(image, TransparentColorOf(image));
    QImage greyed(image.size(), QImage::Format_RGB32);
    greyed.fill(face);
    QPainter painter(&greyed);
    // The highlight goes first, one pixel right and down; the shadow drawn over it covers it
    // except where the shifted mask sticks out.
    painter.drawImage(1, 1, Stencil(mask, highlight));
    painter.drawImage(0, 0, Stencil(mask, shadow));
    painter.end();
    return QPixmap::fromImage(greyed);
}

QPixmap AddDisabledGlyph(const QPixmap& glyph, const QColor& face, const QColor& highlight, const QColor& shadow) {
    const QImage image = glyph.toImage().convertToFormat(QImage::Format_RGB32);
    QImage both(image.width() * 2, image.height(), QImage::Format_RGB32);
    both.fill(TransparentColorOf(image));
    QPainter painter(&both);
    painter.drawImage(0, 0, image);
    painter.drawPixmap(image.width(), 0, CreateDisabledGlyph(glyph, face, highlight, shadow));
    painter.end();
    return QPixmap::fromImage(both);
}

} // namespace corvane
