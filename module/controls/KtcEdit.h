// Captioned edits: a data-aware edit, the grid package's data-aware combo box
// and a plain combo box, each carrying its own caption label (Caption,
// LabelPosition, LabelSpacing), and TKtBtnDBEdit, a data-aware edit with a
// lookup button at its right (GlyphIndex, ButtonSpacing, ButtonHint,
// OnDialog).
//
// The label keeps its own size and sits LabelSpacing pixels from the control:
// above or below at the control's left, or left or right vertically centred
// (halves rounded toward zero); negative coordinates stay. Label and button
// follow the control's parent, visibility and enabled state. The button is a
// square of the edit's height, ButtonSpacing pixels right of the edit; its
// click calls OnDialog with the edit when assigned, otherwise focuses the
// edit and sends the F2 request for it to the window.
#pragma once

#include "module/controls/CaptionLabel.h"
#include "module/controls/ControlEnums.h"
#include "module/controls/GSpeedButton.h"
#include "platform/ui/DataControls.h"

#include <QComboBox>

#include <functional>

namespace corvane::controls {

// The published caption properties, the same in every captioned edit.
#define KT_CAPTION_MEMBERS                                                                                           \
public:                                                                                                              \
    QLabel* EditLabel() const { return m_caption->Label(); }                                                         \
    QString Caption() const { return m_caption->Caption(); }                                                         \
    void SetCaption(const QString& caption) { m_caption->SetCaption(caption); }                                      \
    TLabelPosition LabelPosition() const { return m_caption->Position(); }                                           \
    void SetLabelPosition(TLabelPosition position) { m_caption->SetPosition(position); }                             \
    int LabelSpacing() const { return m_caption->Spacing(); }                                                        \
    void SetLabelSpacing(int spacing) { m_caption->SetSpacing(spacing); }                                            \
                                                                                                                     \
protected:                                                                                                           \
    CaptionLabel* m_caption = new CaptionLabel(this);

class TKtDBEdit : public ui::DBEdit {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(corvane::controls::TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    KT_CAPTION_MEMBERS

public:
    explicit TKtDBEdit(QWidget* parent = nullptr) : ui::DBEdit(parent) {}
};

class TKtDBComboBox : public ui::DBComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(corvane::controls::TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    KT_CAPTION_MEMBERS

public:
    explicit TKtDBComboBox(QWidget* parent = nullptr) : ui::DBComboBox(parent) {}
};

class TKtComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(corvane::controls::TLabelPosition LabelPosition READ LabelPosition WRITE SetLabelPosition)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    KT_CAPTION_MEMBERS

public:
    explicit TKtComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
};

class TKtBtnDBEdit : public TKtDBEdit {
    Q_OBJECT
    Q_PROPERTY(int GlyphIndex READ GlyphIndex WRITE SetGlyphIndex)
    Q_PROPERTY(int ButtonSpacing READ ButtonSpacing WRITE SetButtonSpacing)
    Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)

public:
    explicit TKtBtnDBEdit(QWidget* parent = nullptr);

    TGSpeedButton* Button() const { return m_button; }
    int GlyphIndex() const { return m_glyphIndex; }
    void SetGlyphIndex(int index);
    int ButtonSpacing() const { return m_buttonSpacing; }
    void SetButtonSpacing(int spacing);
    QString ButtonHint() const;
    void SetButtonHint(const QString& hint);

    // Replaces the button's default action; the sender is the edit.
    std::function<void(QObject* sender)> OnDialog;

    // What a click of the button does.
    void ButtonClick();

private:
    void PlaceButton();

    QPointer<TGSpeedButton> m_button;
    int m_glyphIndex = 8;
    int m_buttonSpacing = 2;
};

#undef KT_CAPTION_MEMBERS

} // namespace corvane::controls
