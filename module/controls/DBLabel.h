// A label bound to a control (FocusControl): it places itself beside, above
// or below the control, Gap pixels away, and takes its text from the display
// label of the control's field. Only one TDBLabel may belong to a control.
#pragma once

#include "module/controls/ControlEnums.h"

#include <QLabel>
#include <QPointer>

namespace corvane::controls {

class TDBLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QWidget* FocusControl READ FocusControl WRITE SetFocusControl)
    Q_PROPERTY(bool AutoAlign READ AutoAlign WRITE SetAutoAlign)
    Q_PROPERTY(bool AutoCaption READ AutoCaption WRITE SetAutoCaption)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(corvane::controls::TPos Pos READ Pos WRITE SetPos)
    Q_PROPERTY(int Gap READ Gap WRITE SetGap)
    Q_PROPERTY(QString Caption READ text WRITE SetCaption)

public:
    explicit TDBLabel(QWidget* parent = nullptr);

    QWidget* FocusControl() const { return m_control; }
    // Refused with a message when another TDBLabel already belongs to the control.
    void SetFocusControl(QWidget* control);
    bool AutoAlign() const { return m_autoAlign; }
    void SetAutoAlign(bool autoAlign);
    bool AutoCaption() const { return m_autoCaption; }
    void SetAutoCaption(bool autoCaption);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool autoSize);
    TPos Pos() const { return m_pos; }
    void SetPos(TPos pos);
    int Gap() const { return m_gap; }
    void SetGap(int gap);
    void SetCaption(const QString& caption);

    // Takes the caption from the control's field, then places the label.
    void Refresh();

private:
    void TakeCaption();
    void Place();

    QPointer<QWidget> m_control;
    bool m_autoAlign = true;
    bool m_autoCaption = true;
    bool m_autoSize = true;
    TPos m_pos = psLeft;
    int m_gap = 4;
};

} // namespace corvane::controls
