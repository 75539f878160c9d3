// The label (and the partner button) a captioned edit carries.
//
// The keeper creates the label "EditLabel" (empty, sizing itself to its text,
// focusing the control on its accelerator key) and watches the control: when
// the control moves or is resized it places its partners; when the control
// changes parent, is shown, hidden, enabled or disabled, its partners follow.
// Partners are freed with the control; a partner freed first is forgotten.
#pragma once

#include "module/controls/ControlEnums.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

namespace corvane::controls {

class CaptionLabel : public QObject {
public:
    explicit CaptionLabel(QWidget* control);
    ~CaptionLabel() override;

    QLabel* Label() const { return m_label; }
    QString Caption() const { return m_label ? m_label->text() : QString(); }
    void SetCaption(const QString& caption);
    TLabelPosition Position() const { return m_position; }
    void SetPosition(TLabelPosition position);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int spacing);

    // A widget that follows the control's parent, visibility and enabled
    // state; `place` runs after every change of the control's bounds.
    void AddPartner(QWidget* partner, std::function<void()> place);
    void PlaceLabel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Partner {
        QPointer<QWidget> Widget;
        std::function<void()> Place;
    };
    void FollowParent();
    void PlaceAll();

    QWidget* m_control;
    QPointer<QLabel> m_label;
    std::vector<Partner> m_partners;
    TLabelPosition m_position = lpLeft;
    int m_spacing = 4;
};

} // namespace corvane::controls
