/*
 * Loads numbered pictures from the bitmap library into flat tool buttons and slices a strip of
 * equal-width images into normal and disabled icon states. TF2Button binds the button to one edit
 * and places itself as a square beside it. It refuses a second button for the same edit within a
 * window, and a click focuses the edit and sends it an F2 request.
 */
#include "module/controls/GSpeedButton.h"

#include "module/controls/BitmapLibrary.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/MessageDialog.h"

#include <QIcon>

namespace corvane::controls {

namespace {
// Shows an error dialog with a single OK button, owned by parent.
void ShowError(QWidget* parent, const QString& text) {
    ui::MessageDialogRequest request;
    request.Text = text;
    request.Type = ui::MsgDlgType::Error;
    request.Buttons = {ui::mbOK};
    request.DefaultButton = ui::mbOK;
    request.Parent = parent;
    ui::ShowMessageDialog(request);
}
} // namespace

// ---- TGSpeedButton ----

TGSpeedButton::TGSpeedButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void TGSpeedButton::SetCaption(const QString& caption) {
    setText(caption);
    UpdateIcon();
}

void TGSpeedButton::SetGlyphIndex(int index) {
    if (index == m_glyphIndex) {
        return;
    }
    m_glyphIndex = index;
    // The number shows as the caption until a picture loads. Index 0 or an index past GetMaxBmpID
    // clears the glyph, while a failed load keeps the previous glyph.
    setText(QString::number(index));
    try {
        if (index == 0 || index > GetMaxBmpID()) {
            m_glyph = QPixmap();
        } else {
            QPixmap picture;
            if (LoadBmp(picture, index)) {
                m_glyph = picture;
                setText(QString());
                // The image count comes from a strip of square images: 48×16 gives 3, and a
                // zero-height picture counts as 1.
                m_numGlyphs = picture.height() > 0 ? picture.width() / picture.height() : 1;
            }
        }
    } catch (const std::exception&) {
        // A thrown exception only shows a message; UpdateIcon still runs afterwards.
        ShowError(this, QStringLiteral("读取 BMP 发生错误"));
    }
    UpdateIcon();
}

void TGSpeedButton::SetGlyph(const QPixmap& glyph) {
    m_glyph = glyph;
    UpdateIcon();
}

void TGSpeedButton::SetNumGlyphs(int count) {
    m_numGlyphs = std::max(1, count);
    UpdateIcon();
}

// The first image is the normal look, the second (when present) the disabled one.
void TGSpeedButton::UpdateIcon() {
    if (m_glyph.isNull()) {
        setIcon(QIcon());
        setToolButtonStyle(Qt::ToolButtonTextOnly);
        return;
    }
    const int count = std::max(1, m_numGlyphs);
    // A 32×16 strip with NumGlyphs 2 gives a 16-pixel normal image at x 0 and a disabled one at x
    // 16; any images past the second are ignored.
    const int width = m_glyph.width() / count;
    QIcon icon;
    icon.addPixmap(m_glyph.copy(0, 0, width, m_glyph.height()), QIcon::Normal);
    if (count >= 2) {
        icon.addPixmap(m_glyph.copy(width, 0, width, m_glyph.height()), QIcon::Disabled);
    }
    setIcon(icon);
    setIconSize(QSize(width, m_glyph.height()));
    setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

// ---- TF2Button ----

TF2Button::TF2Button(QWidget* parent) : TGSpeedButton(parent) {
    SetGlyphIndex(8);
    SetFlat(true);
    connect(this, &QToolButton::clicked, this, ui::Guarded([this] { Click(); }));
}

void TF2Button::SetAutoAlign(bool autoAlign) {
    m_autoAlign = autoAlign;
    Place();
}

void TF2Button::SetGap(int gap) {
    // Out-of-range values are clamped, 300 to 255 and -5 to 0, and the button moves only when the
    // value changes.
    gap = std::clamp(gap, 0, 255);
    if (gap != m_gap) {
        m_gap = gap;
        Place();
    }
}

void TF2Button::SetF2Control(QWidget* control) {
    // Null clears the binding without moving the button.
    if (!control) {
        m_control = nullptr;
        return;
    }
    // The duplicate search covers every TF2Button in the parent's window; a button with no parent
    // skips the check.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        for (TF2Button* other : owner->findChildren<TF2Button*>()) {
            // Rebinding to the control this button already serves returns without re-placing.
            if (other->m_control == control) {
                if (other != this) {
                    ShowError(this, QStringLiteral("不能同时有两个 F2Button 指到同一个 Edit."));
                }
                return;
            }
        }
    }
    m_control = control;
    Place();
}

void TF2Button::Place() {
    if (!m_control || !m_autoAlign) {
        return;
    }
    const QRect c = m_control->geometry();
    // A control at (10, 20) sized 100×24 with gap 2 puts the button at (112, 20), 24×24.
    setGeometry(c.x() + c.width() + m_gap, c.y(), c.height(), c.height());
}

void TF2Button::Click() {
    QWidget* control = m_control;
    if (!control || !control->isEnabled()) {
        return;
    }
    // The F2 request goes out only if the control holds focus after this step.
    if (control->focusPolicy() != Qt::NoFocus && control->isVisible()) {
        control->setFocus(Qt::OtherFocusReason);
    }
    if (control->hasFocus()) {
        ui::SendF2Request(control);
    }
}

} // namespace corvane::controls
