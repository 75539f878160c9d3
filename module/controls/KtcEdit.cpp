/*
 * Builds the data-aware edit with a lookup button. The button is a sibling on the edit's parent,
 * kept square beside the edit and wired to ButtonClick, which calls OnDialog or else focuses the
 * edit and sends an F2 request.
 */
#include "module/controls/KtcEdit.h"

#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/F2Request.h"

namespace corvane::controls {

TKtBtnDBEdit::TKtBtnDBEdit(QWidget* parent) : TKtDBEdit(parent) {
    // The button is created on the edit's parent, not inside the edit, and stays hidden when there
    // is no parent.
    m_button = new TGSpeedButton(parentWidget());
    m_button->setObjectName(QStringLiteral("F2Button"));
    m_button->SetFlat(true);
    m_button->SetGlyphIndex(m_glyphIndex);
    if (!parentWidget()) {
        m_button->hide();
    }
    connect(m_button, &QToolButton::clicked, this, ui::Guarded([this] { ButtonClick(); }));
    // PlaceButton is handed to the caption helper as the button's callback.
    m_caption->AddPartner(m_button, [this] { PlaceButton(); });
    PlaceButton();
}

void TKtBtnDBEdit::SetGlyphIndex(int index) {
    // With no button, the index is not stored either.
    if (!m_button) {
        return;
    }
    m_button->SetGlyphIndex(index);
    m_glyphIndex = index;
}

void TKtBtnDBEdit::SetButtonSpacing(int spacing) {
    m_buttonSpacing = spacing;
    PlaceButton();
}

QString TKtBtnDBEdit::ButtonHint() const { return m_button ? m_button->toolTip() : QString(); }

void TKtBtnDBEdit::SetButtonHint(const QString& hint) {
    if (m_button) {
        m_button->setToolTip(hint);
    }
}

void TKtBtnDBEdit::PlaceButton() {
    if (!m_button) {
        return;
    }
    const QRect edit = geometry();
    m_button->setGeometry(edit.x() + edit.width() + m_buttonSpacing, edit.y(), edit.height(), edit.height());
}

void TKtBtnDBEdit::ButtonClick() {
    if (OnDialog) {
        OnDialog(this);
        return;
    }
    if (focusPolicy() != Qt::NoFocus && isVisible() && isEnabled()) {
        setFocus(Qt::OtherFocusReason);
    }
    if (hasFocus()) {
        ui::SendF2Request(this);
    }
}

} // namespace corvane::controls
