/*
 * Binds the label to one control of its window: it takes its caption from the display label of the
 * control's bound field when AutoCaption is on, and moves beside the control by Pos and Gap when
 * AutoAlign is on. Each setter stores its value and calls Refresh, which takes the caption first
 * and then places the label. Placing comes second because it reads the label's own size, which
 * SetCaption may change through adjustSize.
 */
#include "module/controls/DBLabel.h"

#include "platform/dataset/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/UiText.h"

namespace corvane::controls {

TDBLabel::TDBLabel(QWidget* parent) : QLabel(parent) { SetCaption(QStringLiteral("挂靠标签")); }

void TDBLabel::SetCaption(const QString& caption) {
    setText(caption);
    if (m_autoSize) {
        adjustSize();
    }
}

void TDBLabel::SetFocusControl(QWidget* control) {
    // A null control unbinds the label and clears its buddy, without moving the label or changing
    // its caption.
    if (!control) {
        m_control = nullptr;
        setBuddy(nullptr);
        return;
    }
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        // If another label already holds the control, an error shows and the old binding stays. If
        // this label already holds it, the call returns without a refresh.
        for (TDBLabel* other : owner->findChildren<TDBLabel*>()) {
            if (other->m_control == control) {
                if (other != this) {
                    ui::MessageDialogRequest request;
                    request.Text = QStringLiteral("不能同时有两个 DBLabel 指到同一个 Control.");
                    request.Type = ui::MsgDlgType::Error;
                    request.Buttons = {ui::mbOK};
                    request.DefaultButton = ui::mbOK;
                    request.Parent = this;
                    ui::ShowMessageDialog(request);
                }
                return;
            }
        }
    }
    m_control = control;
    setBuddy(control);
    Refresh();
}

void TDBLabel::SetAutoAlign(bool autoAlign) {
    m_autoAlign = autoAlign;
    Refresh();
}

void TDBLabel::SetAutoCaption(bool autoCaption) {
    m_autoCaption = autoCaption;
    Refresh();
}

void TDBLabel::SetAutoSize(bool autoSize) {
    m_autoSize = autoSize;
    if (autoSize) {
        adjustSize();
    }
}

void TDBLabel::SetPos(TPos pos) {
    if (pos != m_pos) {
        m_pos = pos;
        Refresh();
    }
}

void TDBLabel::SetGap(int gap) {
    // For example, 300 becomes 255 and -3 becomes 0. An unchanged gap skips the refresh.
    gap = std::clamp(gap, 0, 255);
    if (gap != m_gap) {
        m_gap = gap;
        Refresh();
    }
}

void TDBLabel::Refresh() {
    TakeCaption();
    Place();
}

void TDBLabel::TakeCaption() {
    if (!m_autoCaption || !m_control) {
        return;
    }
    // A control that is not DataAware, or that has no bound field, leaves the caption as it is.
    auto* aware = dynamic_cast<ui::DataAware*>(m_control.data());
    try {
        if (data::Field* field = aware ? aware->BoundField() : nullptr) {
            SetCaption(ui::ToQString(field->DisplayLabel()));
        }
    } catch (const std::exception&) {
        // A missing field or any error leaves the caption as it is.
    }
}

void TDBLabel::Place() {
    if (!m_control || !m_autoAlign) {
        return;
    }
    const QRect c = m_control->geometry();
    // For example, a control at y=40 with height 21 and a label of height 13 gives 40 + 10 - 6 =
    // 44.
    const int centred = c.height() == height() ? c.y() : c.y() + c.height() / 2 - height() / 2;
    int left = 0;
    int top = 0;
    switch (m_pos) {
    case psTop:
        left = c.x();
        top = c.y() - height() - m_gap;
        break;
    case psBottom:
        left = c.x();
        top = c.y() + c.height() + m_gap;
        break;
    case psLeft:
        left = c.x() - width() - m_gap;
        top = centred;
        break;
    case psRight:
        left = c.x() + c.width() + m_gap;
        top = centred;
        break;
    }
    // Negative positions are raised to 0, so a label with no room to the left can overlap its
    // control.
    move(std::max(0, left), std::max(0, top));
}

} // namespace corvane::controls
