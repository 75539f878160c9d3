// The stamps a document's confirmation code shows on its window: a seal
// drawn for each stamp name ("CONFIRM", "INVALID", "NOGOOD" and their
// English "_ENG" variants), the size of the window's stamp image, and the
// label that shows it.
#pragma once

#include <QLabel>
#include <QPixmap>

#include <string_view>

namespace corvane {

// The stamp of that name, `width` by `height` pixels; a null pixmap for an unknown name.
QPixmap DrawConfirmStamp(std::string_view name, int width, int height);

// The image that shows a stamp: in its own colours also on a page whose controls are disabled
// (a browsed document), where a plain label would grey it.
class TConfirmStampLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvane
