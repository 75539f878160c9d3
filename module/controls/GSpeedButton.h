// Tool buttons whose pictures come from the bitmap library by number.
//
// TGSpeedButton: a flat button; setting GlyphIndex loads the picture (the
// number shows as the caption while there is none). TF2Button: a
// TGSpeedButton bound to an edit (F2Control); it sits square at the edit's
// right, Gap pixels away, and a click asks the window for the edit's F2
// lookup. Only one TF2Button may serve an edit.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QToolButton>

namespace corvane::controls {

class TGSpeedButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(int GlyphIndex READ GlyphIndex WRITE SetGlyphIndex)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)

public:
    explicit TGSpeedButton(QWidget* parent = nullptr);

    int GlyphIndex() const { return m_glyphIndex; }
    void SetGlyphIndex(int index);
    const QPixmap& Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap& glyph);
    int NumGlyphs() const { return m_numGlyphs; }
    void SetNumGlyphs(int count);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }

private:
    void UpdateIcon();

    int m_glyphIndex = 0;
    QPixmap m_glyph;
    int m_numGlyphs = 1;
};

class TF2Button : public TGSpeedButton {
    Q_OBJECT
    Q_PROPERTY(bool AutoAlign READ AutoAlign WRITE SetAutoAlign)
    Q_PROPERTY(int Gap READ Gap WRITE SetGap)
    Q_PROPERTY(QWidget* F2Control READ F2Control WRITE SetF2Control)

public:
    explicit TF2Button(QWidget* parent = nullptr);

    bool AutoAlign() const { return m_autoAlign; }
    void SetAutoAlign(bool autoAlign);
    int Gap() const { return m_gap; }
    // An 8-bit value: 0 to 255.
    void SetGap(int gap);
    QWidget* F2Control() const { return m_control; }
    // Refused with a message when another TF2Button already serves the control.
    void SetF2Control(QWidget* control);

    // Places the button beside its control.
    void Place();

private:
    void Click();

    bool m_autoAlign = true;
    int m_gap = 2;
    QPointer<QWidget> m_control;
};

} // namespace corvane::controls
