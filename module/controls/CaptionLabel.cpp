/*
 * Keeps an accelerator label and any partner widgets next to a control. The label is created as a
 * sibling in the control's parent and registered as the first partner, with PlaceLabel as its
 * placer. The keeper filters the control's events to re-place partners on moves and resizes, and
 * to copy over parent, visibility and enabled state. It is a QObject child of the control; its
 * destructor deletes the partners that still exist.
 */
#include "module/controls/CaptionLabel.h"

#include <QEvent>

namespace corvane::controls {

CaptionLabel::CaptionLabel(QWidget* control) : QObject(control), m_control(control) {
    // As a sibling, the label shares the coordinate space of control->geometry(), which PlaceLabel
    // relies on.
    m_label = new QLabel(control->parentWidget());
    m_label->setObjectName(QStringLiteral("EditLabel"));
    m_label->setBuddy(control);
    m_label->adjustSize();
    if (!control->parentWidget()) {
        // Hidden so that a label without a parent is never shown as a window of its own.
        m_label->hide();
    }
    AddPartner(m_label, [this] { PlaceLabel(); });
    control->installEventFilter(this);
}

CaptionLabel::~CaptionLabel() {
    for (Partner& partner : m_partners) {
        // data() is null for a partner already destroyed, and deleting null does nothing.
        delete partner.Widget.data();
    }
}

void CaptionLabel::SetCaption(const QString& caption) {
    if (!m_label) {
        return;
    }
    m_label->setText(caption);
    m_label->adjustSize();
    PlaceLabel();
}

void CaptionLabel::SetPosition(TLabelPosition position) {
    if (!m_label) {
        return;
    }
    m_position = position;
    PlaceLabel();
}

void CaptionLabel::SetSpacing(int spacing) {
    // Negative spacing is ignored and the old value is kept.
    if (spacing < 0) {
        return;
    }
    m_spacing = spacing;
    PlaceLabel();
}

void CaptionLabel::AddPartner(QWidget* partner, std::function<void()> place) {
    m_partners.push_back({partner, std::move(place)});
}

void CaptionLabel::PlaceLabel() {
    if (!m_label) {
        return;
    }
    const QRect c = m_control->geometry();
    const int height = m_label->height();
    const int width = m_label->width();
    // For example a control at y = 10 and 21 high, with a label 15 high, gives middle = 13.
    const int middle = c.y() + (c.height() - height) / 2;
    switch (m_position) {
    case lpAbove:
        m_label->move(c.x(), c.y() - height - m_spacing);
        break;
    case lpBelow:
        m_label->move(c.x(), c.y() + c.height() + m_spacing);
        break;
    case lpLeft:
        m_label->move(c.x() - width - m_spacing, middle);
        break;
    case lpRight:
        m_label->move(c.x() + c.width() + m_spacing, middle);
        break;
    }
}

void CaptionLabel::PlaceAll() {
    for (Partner& partner : m_partners) {
        if (partner.Widget && partner.Place) {
            partner.Place();
        }
    }
}

void CaptionLabel::FollowParent() {
    for (Partner& partner : m_partners) {
        if (QWidget* widget = partner.Widget) {
            widget->setParent(m_control->parentWidget());
            // A partner is shown only while the control has a parent and is not explicitly hidden.
            widget->setVisible(m_control->parentWidget() && !m_control->isHidden());
            widget->setEnabled(m_control->isEnabled());
        }
    }
    PlaceAll();
}

bool CaptionLabel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        PlaceAll();
        break;
    case QEvent::ParentChange:
        FollowParent();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        for (Partner& partner : m_partners) {
            // Without a parent, partners keep their current visibility.
            if (partner.Widget && m_control->parentWidget()) {
                partner.Widget->setVisible(event->type() == QEvent::ShowToParent);
            }
        }
        break;
    case QEvent::EnabledChange:
        for (Partner& partner : m_partners) {
            if (partner.Widget) {
                partner.Widget->setEnabled(m_control->isEnabled());
            }
        }
        break;
    default:
        break;
    }
    // Always returns false, so the control still receives every event.
    return false;
}

} // namespace corvane::controls
