/*
 * Repaints the platform check box and radio button so that only their indicator comes from the
 * style, while the caption is placed by point-size tables. CaptionOffset gives the caption's left
 * inset, and LeftJustifyShift moves a left-justified check box caption around a box drawn at the
 * right. TKtRadioButton replaces auto-exclusive grouping with its own: checking one unchecks its
 * same-parent siblings, makes it a tab stop and fires Changed and OnClick. Shortcuts only focus
 * the radio button.
 */
#include "module/controls/KtCheckBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <array>

namespace corvane::controls {

namespace {

struct SizeRow {
    int From;
    int To;
    int Offset;
};

// Each row is an inclusive point-size range with its caption offset, searched in order by
// CaptionOffset.
constexpr std::array<SizeRow, 10> kOffsets = {{{1, 8, 17},
                                               {9, 15, 19},
                                               {16, 17, 20},
                                               {18, 23, 21},
                                               {24, 29, 23},
                                               {30, 35, 25},
                                               {36, 41, 27},
                                               {42, 43, 29},
                                               {44, 60, 31},
                                               {61, 80, 39}}};

// A font set in pixels reports point size -1, so the resolved size from fontInfo is used instead.
int PointSizeOf(const QWidget& widget) {
    const int size = widget.font().pointSize();
    return size > 0 ? size : widget.fontInfo().pointSize();
}

// Paints the platform's indicator alone; the caption is painted by the caller.
template <typename Button>
void PaintIndicator(Button& button, QStyle::PrimitiveElement element, bool boxOnRight) {
    QStylePainter painter(&button);
    QStyleOptionButton option;
    option.initFrom(&button);
    // The state is State_On or State_Off from isChecked; a check box in the partial state is drawn
    // as State_NoChange instead.
    option.state |= button.isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (auto* box = qobject_cast<QCheckBox*>(&button); box && box->checkState() == Qt::PartiallyChecked) {
        option.state &= ~QStyle::State_On;
        option.state |= QStyle::State_NoChange;
    }
    const int side = 13;
    // The indicator is a 13-pixel square, vertically centred and one pixel in from the left or
    // right edge; in a 17-pixel-high control it lands at y 2.
    const int x = boxOnRight ? button.width() - side - 1 : 1;
    option.rect = QRect(x, (button.height() - side) / 2, side, side);
    painter.drawPrimitive(element, option);
}

} // namespace

// Point size 10 falls in the 9–15 row and returns 19; sizes below 1 or above 80 fall through to
// 44.
int CaptionOffset(int pointSize) {
    for (const SizeRow& row : kOffsets) {
        if (pointSize >= row.From && pointSize <= row.To) {
            return row.Offset;
        }
    }
    return 44;
}

// Size 12 with w 50 and h 3 gives (36, 3), and size 16 gives (60, 4). Sizes outside 1–80 give (w +
// 25, h - 23).
QPoint LeftJustifyShift(int pointSize, int w, int h) {
    // x: how far the right edge moves left; y: how far the top moves down.
    if (pointSize >= 1 && pointSize <= 8) {
        return {49, h + 2};
    }
    if ((pointSize >= 9 && pointSize <= 11) || (pointSize >= 13 && pointSize <= 15)) {
        return {w, h + 2};
    }
    if (pointSize == 12) {
        return {w - 14, h};
    }
    if (pointSize == 16 || pointSize == 17) {
        return {w + 10, h + 1};
    }
    if (pointSize >= 18 && pointSize <= 23) {
        return {w, h};
    }
    if (pointSize >= 24 && pointSize <= 29) {
        return {w + 4, h - 2};
    }
    if (pointSize >= 30 && pointSize <= 35) {
        return {w + 6, h - 4};
    }
    if (pointSize >= 36 && pointSize <= 41) {
        return {w + 8, h - 6};
    }
    if (pointSize == 42 || pointSize == 43) {
        return {w + 10, h - 8};
    }
    if (pointSize >= 44 && pointSize <= 60) {
        return {w + 12, h - 10};
    }
    if (pointSize >= 61 && pointSize <= 80) {
        return {w + 20, h - 18};
    }
    return {w + 25, h - 23};
}

// ---- TKTCheckBox ----

TKTCheckBox::TKTCheckBox(QWidget* parent) : QCheckBox(parent) {}

void TKTCheckBox::SetAlignment(TLeftRight alignment) {
    m_alignment = alignment;
    update();
}

QRect TKTCheckBox::CaptionRect() const {
    const QRect client = rect();
    const int size = PointSizeOf(*this);
    // A right-justified caption starts after the offset, and at size 9 its top moves to 2.
    if (m_alignment == taRightJustify) {
        QRect text = client.adjusted(CaptionOffset(size), 0, 0, 0);
        if (size == 9) {
            text.setTop(2);
        }
        return text;
    }
    // This counts bytes in the local 8-bit encoding, so multi-byte characters weigh more. Width
    // 113, height 17 and a 3-byte caption at size 10 give w 95, h 0 and a shift of (95, 2), so the
    // caption's right edge is 112 - 95 = 17 and its top is 2.
    const int w = width() - 6 * static_cast<int>(text().toLocal8Bit().size());
    const int h = (height() - 17) / 2;
    // The platform draws its box at the right; with small fonts the table would
    // put the text below the control, so it starts at the client top instead.
    const QPoint shift = LeftJustifyShift(size, w, h);
    QRect text = client;
    text.setRight(client.right() - shift.x());
    text.setTop(size <= 8 ? client.top() + std::max(0, h) : client.top() + shift.y());
    return text;
}

void TKTCheckBox::paintEvent(QPaintEvent* /*event*/) {
    // The box goes on the right for a left-justified caption. The caption is top-aligned, left or
    // right by alignment, in the enabled or disabled window-text colour.
    PaintIndicator(*this, QStyle::PE_IndicatorCheckBox, m_alignment == taLeftJustify);
    QPainter painter(this);
    const QRect text = CaptionRect();
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const int flags = m_alignment == taRightJustify ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignRight | Qt::AlignTop;
    painter.drawText(text, flags | Qt::TextShowMnemonic | Qt::TextSingleLine, this->text());
}

// ---- TKtRadioButton ----

TKtRadioButton::TKtRadioButton(QWidget* parent) : QRadioButton(parent) {
    // Exclusivity is handled by SetChecked across same-parent siblings rather than by the
    // platform's auto-exclusive grouping.
    setAutoExclusive(false);
    resize(113, 17);
    setFocusPolicy(Qt::ClickFocus);
}

void TKtRadioButton::SetChecked(bool checked) {
    // Returning on an unchanged state ends the recursion when siblings uncheck one another.
    if (checked == isChecked()) {
        return;
    }
    setChecked(checked);
    // Only a checked button takes Tab focus.
    setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    if (!checked) {
        return;
    }
    // Only direct children of the same parent form a group; radio buttons nested deeper are not
    // affected.
    if (QWidget* parent = parentWidget()) {
        for (TKtRadioButton* other : parent->findChildren<TKtRadioButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this) {
                other->SetChecked(false);
            }
        }
    }
    // Changed and OnClick fire only on checking, after the siblings are unchecked. ClicksDisabled
    // suppresses OnClick but not Changed.
    emit Changed();
    if (!ClicksDisabled && OnClick) {
        OnClick(this);
    }
}

void TKtRadioButton::SetAlignment(TLeftRight alignment) {
    m_alignment = alignment;
    update();
}

// A click of the platform button checks it (an unchecked click never unchecks a radio button).
void TKtRadioButton::nextCheckState() { SetChecked(true); }

void TKtRadioButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handling runs before OnDblClick is called.
    QRadioButton::mouseDoubleClickEvent(event);
    if (OnDblClick) {
        OnDblClick(this);
    }
}

// The accelerator only moves the focus.
bool TKtRadioButton::event(QEvent* event) {
    // Consuming the shortcut keeps the base class from clicking and checking the button.
    if (event->type() == QEvent::Shortcut) {
        setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QRadioButton::event(event);
}

void TKtRadioButton::paintEvent(QPaintEvent* /*event*/) {
    PaintIndicator(*this, QStyle::PE_IndicatorRadioButton, m_alignment == taLeftJustify);
    QPainter painter(this);
    // A right-justified caption is inset from the left by CaptionOffset, and a left-justified one
    // from the right by the same amount; both are vertically centred.
    QRect text = rect().adjusted(CaptionOffset(PointSizeOf(*this)), 0, 0, 0);
    if (m_alignment == taLeftJustify) {
        text = rect().adjusted(0, 0, -CaptionOffset(PointSizeOf(*this)), 0);
    }
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(text, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, this->text());
}

} // namespace corvane::controls
