/*
 * Draws a tilted round seal for a named confirmation stamp into a transparent pixmap, taking its
 * text and ink colour from a fixed table, and shows such a pixmap in a label that paints it
 * itself.
 */
#include "module/windows/ConfirmStamp.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace corvane {

namespace {

struct StampLook {
    std::string_view Name;
    const char* Text; // UTF-8
    QColor Ink;
};

const StampLook kStamps[] = {
    {"CONFIRM", "已审核", QColor(200, 30, 30)},       {"INVALID", "作废", QColor(90, 90, 90)},
    {"NOGOOD", "不准", QColor(200, 110, 0)},          {"CONFIRM_ENG", "CONFIRMED", QColor(200, 30, 30)},
    {"INVALID_ENG", "VOID", QColor(90, 90, 90)},      {"NOGOOD_ENG", "REFUSED", QColor(200, 110, 0)},
};

} // namespace

// Returns a null pixmap for a name not in the table, or when either side is 4 pixels or less.
QPixmap DrawConfirmStamp(std::string_view name, int width, int height) {
    const StampLook* look = nullptr;
    for (const StampLook& stamp : kStamps) {
        if (stamp.Name == name) {
            look = &stamp;
        }
    }
    if (!look || width <= 4 || height <= 4) {
        return {};
    }
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A round seal with a double rim, tilted as a hand stamp is.
    painter.translate(width / 2.0, height / 2.0);
    painter.rotate(-15);
    // Example: 60 by 50 gives radius 23, an inner rim of radius 20 and a text box 38 wide, in
    // which the text may advance at most 36 pixels.
    const double radius = std::min(width, height) / 2.0 - 2;
    painter.setPen(QPen(look->Ink, 2));
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.setPen(QPen(look->Ink, 1));
    painter.drawEllipse(QPointF(0, 0), radius - 3, radius - 3);
    const QString text = QString::fromUtf8(look->Text);
    QFont font = painter.font();
    font.setBold(true);
    const double inner = radius - 4;
    // The largest size at which the text fits across the inner rim.
    int size = static_cast<int>(radius * 0.75);
    // Starts at three quarters of the radius (17 for radius 23) and shrinks a pixel at a time; it
    // stops at 6 even if the text is still too wide.
    for (; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= 2 * inner - 2) {
            break;
        }
    }
    font.setPixelSize(size);
    painter.setFont(font);
    painter.drawText(QRectF(-inner, -inner, 2 * inner, 2 * inner), Qt::AlignCenter, text);
    return pixmap;
}

// Paints the pixmap at its own size at the top-left corner, without QLabel's own drawing, and
// paints nothing when no pixmap is set.
void TConfirmStampLabel::paintEvent(QPaintEvent*) {
    const QPixmap shown = pixmap();
    if (shown.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, shown);
}

} // namespace corvane
