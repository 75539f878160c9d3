/*
 * Paints a three-state check box from per-state glyph bitmaps plus a caption, and in TFDbCheckBox
 * ties that state to a data field. Mouse release, plain Space and the caption's mnemonic shortcut
 * all lead to the virtual Toggle. Click adds the Clicked signal, the OnClick callback and focus on
 * top of Toggle. TFDbCheckBox overrides Toggle so the data link's Modify must succeed before any
 * change. It reads the field again whenever the link reports a data or active change, and writes
 * it when the link asks for an update. Each glyph's image count (1 or 2) decides whether the
 * disabled look uses the glyph's second half.
 */
#include "module/controls/BtChkBox.h"

#include "module/controls/BitmapLibrary.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/UiText.h"

#include <QKeyEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace corvane::controls {

// ---- TBitCheckBox ----

TBitCheckBox::TBitCheckBox(QWidget* parent) : QWidget(parent) {
    resize(97, 17);
    setFocusPolicy(Qt::StrongFocus);
    // Going through SetGlyph lets each bitmap's shape set its image count as it is loaded.
    SetCheckedGlyph(LoadModuleBitmap(QStringLiteral("CHECKED")));
    SetUncheckedGlyph(LoadModuleBitmap(QStringLiteral("UNCHECKED")));
    SetGrayedGlyph(LoadModuleBitmap(QStringLiteral("GRAYED")));
}

void TBitCheckBox::SetState(TCheckBoxState state) {
    // Repaints only on a real change, so setting the same state again costs nothing.
    if (state != m_state) {
        m_state = state;
        update();
    }
}

void TBitCheckBox::SetAlignment(TLeftRight alignment) {
    m_alignment = alignment;
    update();
}

void TBitCheckBox::SetCaption(const QString& caption) {
    m_caption = caption;
    // The previous mnemonic is released first, so only the current caption's accelerator reaches
    // event().
    if (m_shortcut) {
        releaseShortcut(m_shortcut);
        m_shortcut = 0;
    }
    // A caption without an '&' marker yields an empty sequence, which leaves m_shortcut at 0.
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    if (!mnemonic.isEmpty()) {
        m_shortcut = grabShortcut(mnemonic);
    }
    update();
}

void TBitCheckBox::SetColor(const QColor& colour) {
    m_color = colour;
    update();
}

void TBitCheckBox::SetGlyph(QPixmap& target, int& count, const QPixmap& glyph) {
    target = glyph;
    // The count changes only when the width is a whole multiple of the height. For example 26x13
    // gives 2, 13x13 gives 1 and 39x13 is clamped to 2; any other shape keeps the old count.
    if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
        count = std::clamp(glyph.width() / glyph.height(), 1, 2);
    }
    update();
}

void TBitCheckBox::SetCount(TCheckBoxState state, int count) {
    m_counts[state] = std::clamp(count, 1, 2);
    update();
}

QRect TBitCheckBox::GlyphSourceRect() const {
    const QPixmap& glyph = m_glyphs[m_state];
    const int count = m_counts[m_state];
    // For example a glyph 26 wide with count 2 gives w = 13. The second image, at x = 13, is used
    // only while the widget is disabled.
    const int w = glyph.width() / count;
    const int image = !isEnabled() && count == 2 ? 1 : 0;
    return QRect(image * w, 0, w, glyph.height());
}

void TBitCheckBox::Toggle() {
    switch (m_state) {
    case cbUnchecked:
        // Grayed is entered only from unchecked, and only when AllowGrayed is set.
        SetState(m_allowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

void TBitCheckBox::Click() {
    // Toggle runs before the notifications so Clicked and OnClick see the new state. Under
    // TFDbCheckBox, Toggle may leave the state as it was while both are still raised.
    Toggle();
    emit Clicked();
    if (OnClick) {
        OnClick(this);
    }
    if (focusPolicy() != Qt::NoFocus && isEnabled() && isVisible()) {
        setFocus(Qt::MouseFocusReason);
    }
}

void TBitCheckBox::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the widget and released outside it does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Click();
    }
    QWidget::mouseReleaseEvent(event);
}

void TBitCheckBox::keyPressEvent(QKeyEvent* event) {
    // Space with any modifier goes to the base handler instead.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->accept();
        Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TBitCheckBox::event(QEvent* event) {
    // Only this widget's own shortcut id is handled. It is consumed even when disabled, and it
    // calls Toggle rather than Click, so neither Clicked nor OnClick fires.
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent*>(event)->shortcutId() == m_shortcut) {
        if (isEnabled() && focusPolicy() != Qt::NoFocus) {
            setFocus(Qt::ShortcutFocusReason);
            Toggle();
        }
        return true;
    }
    return QWidget::event(event);
}

void TBitCheckBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void TBitCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect client = rect();
    // Without a colour of its own the control shows its parent's background.
    if (m_color.isValid()) {
        painter.fillRect(client, m_color);
    }
    const QPixmap& glyph = m_glyphs[m_state];
    const QRect source = GlyphSourceRect();
    const int w = source.width();
    const QFontMetrics metrics(font());
    QString shown = m_caption;
    // The stripped copy is used only to measure the width. drawText still gets m_caption, whose
    // '&' TextShowMnemonic turns into an underline.
    shown.remove(QLatin1Char('&'));
    const int textHeight = metrics.height();
    QRect caption;
    // With right justification the glyph sits at x = 0 and the text starts 4 px after it, e.g. w =
    // 13 gives 17. Otherwise the text starts at 1 and the glyph goes at the right edge.
    caption.setLeft(m_alignment == taRightJustify ? w + 4 : 1);
    caption.setRight(caption.left() + metrics.horizontalAdvance(shown));
    // For example a client height of 17 and a text height of 15 give top -1 and bottom 17.
    // Intersecting with the client then trims the box to 0..16.
    caption.setTop((client.height() - textHeight) / 2 - 2);
    caption.setBottom(caption.top() + textHeight + 3);
    caption = caption.intersected(client);
    if (isEnabled()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, m_caption);
    } else {
        // The disabled caption is embossed: a Light copy offset by (1,1) is drawn first, then the
        // disabled text colour on top.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(caption.translated(1, 1), Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                         m_caption);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(caption, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, m_caption);
    }
    if (hasFocus()) {
        // The focus frame is one pixel outside the caption, clamped to the widget's left, top and
        // bottom edges.
        QRect focus = caption.adjusted(-1, -1, 1, 1);
        focus.setLeft(std::max(0, focus.left()));
        focus.setTop(std::max(0, focus.top()));
        focus.setBottom(std::min(height() - 1, focus.bottom()));
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = focus;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
    if (!glyph.isNull()) {
        const int x = m_alignment == taRightJustify ? 0 : client.width() - w;
        // The glyph is centred vertically; a glyph taller than the widget gets a negative y.
        const int y = (client.height() - glyph.height()) / 2;
        painter.drawPixmap(QPoint(x, y), glyph, source);
    }
}

// ---- TFDbCheckBox ----

namespace {
// For example "Y;Yes" gives ["Y", "Yes"], and an empty string gives one empty entry.
QStringList Entries(const QString& values) { return values.split(QLatin1Char(';')); }
} // namespace

TFDbCheckBox::TFDbCheckBox(QWidget* parent) : TBitCheckBox(parent) {
    // The link drives the control: data and active changes read the field, and an update request
    // writes it.
    m_link.OnDataChange = [this] { ReadField(); };
    m_link.OnActiveChange = [this] { ReadField(); };
    m_link.OnUpdateData = [this] { WriteField(); };
}

void TFDbCheckBox::SetDataSource(data::DataSource* source) {
    m_link.SetDataSource(source);
    ReadField();
}

QString TFDbCheckBox::DataField() const { return ui::ToQString(m_link.FieldName()); }

void TFDbCheckBox::SetDataField(const QString& name) {
    m_link.SetFieldName(ui::FromQString(name));
    ReadField();
}

void TFDbCheckBox::SetValueChecked(const QString& values) {
    m_valueChecked = values;
    ReadField();
}

void TFDbCheckBox::SetValueUnchecked(const QString& values) {
    m_valueUnchecked = values;
    ReadField();
}

void TFDbCheckBox::SetAutoCaption(bool autoCaption) {
    m_autoCaption = autoCaption;
    // The caption is taken from the field's DisplayLabel only if a field is bound when this is
    // called.
    if (autoCaption && BoundField()) {
        SetCaption(ui::ToQString(BoundField()->DisplayLabel()));
    }
}

void TFDbCheckBox::ReadField() {
    data::Field* field = BoundField();
    // A missing field or a null value shows unchecked, not grayed.
    if (!field || field->IsNull()) {
        SetState(cbUnchecked);
        return;
    }
    if (field->DataType() == data::FieldType::Boolean) {
        SetState(field->AsBoolean() ? cbChecked : cbUnchecked);
        return;
    }
    // The checked list is searched first, so an entry present in both lists reads as checked. For
    // example ValueChecked "Y;T" with field text "t" gives checked.
    const QString text = ui::ToQString(field->Text());
    for (const QString& entry : Entries(m_valueChecked)) {
        if (text.compare(entry, Qt::CaseInsensitive) == 0) {
            SetState(cbChecked);
            return;
        }
    }
    for (const QString& entry : Entries(m_valueUnchecked)) {
        if (text.compare(entry, Qt::CaseInsensitive) == 0) {
            SetState(cbUnchecked);
            return;
        }
    }
    // The field reads as grayed even when AllowGrayed is off.
    SetState(cbGrayed);
}

void TFDbCheckBox::WriteField() {
    data::Field* field = BoundField();
    if (!field) {
        return;
    }
    if (State() == cbGrayed) {
        // Grayed writes null, whatever the field's type.
        field->Clear();
    } else if (field->DataType() == data::FieldType::Boolean) {
        field->SetAsBoolean(Checked());
    } else {
        // Only the first entry is written; for example ValueChecked "Yes;Y" writes "Yes".
        const QString values = Checked() ? m_valueChecked : m_valueUnchecked;
        field->SetText(ui::FromQString(Entries(values).value(0)));
    }
}

void TFDbCheckBox::Toggle() {
    // Taken before Modify, since entering edit calls ReadField through the link and may change the
    // state.
    const TCheckBoxState before = State();
    if (!m_link.Modify()) {
        return;
    }
    // Going into edit re-reads the field; toggle from what the user saw.
    SetState(before);
    TBitCheckBox::Toggle();
}

// The base handler runs first, so Space has already clicked before Edit is called here. Escape
// hands the reset to the link.
void TFDbCheckBox::keyPressEvent(QKeyEvent* event) {
    TBitCheckBox::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Space:
        m_link.Edit();
        break;
    case Qt::Key_Escape:
        m_link.Reset();
        break;
    default:
        break;
    }
}

void TFDbCheckBox::focusOutEvent(QFocusEvent* event) {
    TBitCheckBox::focusOutEvent(event);
    // A record is posted only while the link is both editing and modified.
    if (!m_link.Modified() || !m_link.Editing()) {
        return;
    }
    try {
        m_link.UpdateRecord();
    } catch (...) {
        // If posting throws, focus is taken back and the exception still reaches the caller.
        setFocus();
        throw;
    }
}

} // namespace corvane::controls
