// The framework's self-painted check box and its data-aware form.
//
// TBitCheckBox has three states (unchecked, checked, grayed) shown by three
// glyphs (the module's "CHECKED", "UNCHECKED" and "GRAYED" bitmaps unless
// others are assigned; a glyph may hold a second, disabled image). A click or
// the space key toggles it (unchecked -> grayed when AllowGrayed, else
// checked; checked -> unchecked; grayed -> checked), then raises the click
// event and takes the focus. The caption's accelerator focuses and toggles it
// without a click event.
//
// TFDbCheckBox binds the state to a field: ValueChecked and ValueUnchecked
// hold the field texts meaning each state (";"-separated, compared without
// regard to case, the first one written); a text matching neither shows
// grayed, and grayed writes null. A boolean field is read and written as is.
#pragma once

#include "module/controls/ControlEnums.h"
#include "platform/ui/DataControls.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace corvane::controls {

class TBitCheckBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(corvane::controls::TCheckBoxState State READ State WRITE SetState)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(corvane::controls::TLeftRight Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int CheckedNumGlyphs READ CheckedNumGlyphs WRITE SetCheckedNumGlyphs)
    Q_PROPERTY(int UncheckedNumGlyphs READ UncheckedNumGlyphs WRITE SetUncheckedNumGlyphs)
    Q_PROPERTY(int GrayedNumGlyphs READ GrayedNumGlyphs WRITE SetGrayedNumGlyphs)

public:
    explicit TBitCheckBox(QWidget* parent = nullptr);

    TCheckBoxState State() const { return m_state; }
    void SetState(TCheckBoxState state);
    bool Checked() const { return m_state == cbChecked; }
    void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool allow) { m_allowGrayed = allow; }
    TLeftRight Alignment() const { return m_alignment; }
    void SetAlignment(TLeftRight alignment);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& colour);

    // Assigning a glyph whose width is a whole multiple of its height sets its image count.
    void SetCheckedGlyph(const QPixmap& glyph) { SetGlyph(m_glyphs[cbChecked], m_counts[cbChecked], glyph); }
    void SetUncheckedGlyph(const QPixmap& glyph) { SetGlyph(m_glyphs[cbUnchecked], m_counts[cbUnchecked], glyph); }
    void SetGrayedGlyph(const QPixmap& glyph) { SetGlyph(m_glyphs[cbGrayed], m_counts[cbGrayed], glyph); }
    const QPixmap& GlyphOf(TCheckBoxState state) const { return m_glyphs[state]; }
    int CheckedNumGlyphs() const { return m_counts[cbChecked]; }
    void SetCheckedNumGlyphs(int count) { SetCount(cbChecked, count); }
    int UncheckedNumGlyphs() const { return m_counts[cbUnchecked]; }
    void SetUncheckedNumGlyphs(int count) { SetCount(cbUnchecked, count); }
    int GrayedNumGlyphs() const { return m_counts[cbGrayed]; }
    void SetGrayedNumGlyphs(int count) { SetCount(cbGrayed, count); }
    // The part of the current glyph that is painted: the second image when disabled.
    QRect GlyphSourceRect() const;

    virtual void Toggle();
    std::function<void(QObject* sender)> OnClick;

signals:
    void Clicked();

protected:
    void Click();
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetGlyph(QPixmap& target, int& count, const QPixmap& glyph);
    void SetCount(TCheckBoxState state, int count);

    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
    TLeftRight m_alignment = taRightJustify;
    QString m_caption;
    QColor m_color; // invalid: the parent's colour
    QPixmap m_glyphs[3];
    int m_counts[3] = {1, 1, 1};
    int m_shortcut = 0;
};

class TFDbCheckBox : public TBitCheckBox, public ui::DataAware {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE SetValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE SetValueUnchecked)
    Q_PROPERTY(bool AutoCaption READ AutoCaption WRITE SetAutoCaption)

public:
    explicit TFDbCheckBox(QWidget* parent = nullptr);

    void SetDataSource(data::DataSource* source);
    data::DataSource* DataSource() const { return m_link.GetDataSource(); }
    QString DataField() const;
    void SetDataField(const QString& name);
    bool ReadOnly() const { return m_link.ReadOnly; }
    void SetReadOnly(bool readOnly) { m_link.ReadOnly = readOnly; }
    QString ValueChecked() const { return m_valueChecked; }
    void SetValueChecked(const QString& values);
    QString ValueUnchecked() const { return m_valueUnchecked; }
    void SetValueUnchecked(const QString& values);
    bool AutoCaption() const { return m_autoCaption; }
    void SetAutoCaption(bool autoCaption);
    data::Field* BoundField() const override { return m_link.GetField(); }

    void Toggle() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ReadField();
    void WriteField();

    ui::FieldDataLink m_link;
    QString m_valueChecked = QStringLiteral("Y");
    QString m_valueUnchecked = QStringLiteral("N");
    bool m_autoCaption = true;
};

} // namespace corvane::controls
