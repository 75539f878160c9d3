// The platform check box and radio button with their captions painted again
// by the framework's rules, and radio buttons that group by parent.
//
// Both paint the platform's box (or circle) without its caption, then the
// caption with their own font: right-justified (the box on the left) the
// caption starts CaptionOffset(point size) pixels from the left edge;
// TKTCheckBox left-justified puts it right-aligned before the box, moved by
// the left-justify table. Checking a TKtRadioButton unchecks every other
// TKtRadioButton with the same parent; a checked radio button is a tab stop,
// an unchecked one is not.
#pragma once

#include "module/controls/ControlEnums.h"

#include <QCheckBox>
#include <QRadioButton>

#include <functional>

namespace corvane::controls {

// The caption's left offset t by the control font's point size.
int CaptionOffset(int pointSize);
// For a left-justified TKTCheckBox: how far the caption's right edge moves left
// from the client's right edge and how far its top moves down, given
// w = control width - 6 x caption bytes and h = (control height - 17) div 2.
QPoint LeftJustifyShift(int pointSize, int w, int h);

class TKTCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(corvane::controls::TLeftRight Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(bool AllowGrayed READ isTristate WRITE setTristate)

public:
    explicit TKTCheckBox(QWidget* parent = nullptr);
    TLeftRight Alignment() const { return m_alignment; }
    void SetAlignment(TLeftRight alignment);
    // The rectangle the caption is painted in.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TLeftRight m_alignment = taRightJustify;
};

class TKtRadioButton : public QRadioButton {
    Q_OBJECT
    Q_PROPERTY(bool Checked READ isChecked WRITE SetChecked)
    Q_PROPERTY(corvane::controls::TLeftRight Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(QString Caption READ text WRITE setText)

public:
    explicit TKtRadioButton(QWidget* parent = nullptr);
    void SetChecked(bool checked);
    TLeftRight Alignment() const { return m_alignment; }
    void SetAlignment(TLeftRight alignment);
    bool ClicksDisabled = false;
    std::function<void(QObject* sender)> OnClick;
    std::function<void(QObject* sender)> OnDblClick;

signals:
    void Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void nextCheckState() override;
    bool event(QEvent* event) override;

private:
    TLeftRight m_alignment = taRightJustify;
};

} // namespace corvane::controls
