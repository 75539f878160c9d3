// A list whose items carry a check mark (a TCheck: one boolean per item,
// made the first time the item's state is read). CheckStyle chooses the
// marks (0 or less: no boxes): 1 a red ticked box / a black empty box, 2 the
// reverse, 3 a red up arrow / a black down arrow, 4 the reverse. A press in
// an item's box, or the space key, toggles the item and raises OnCheck.
#pragma once

#include <QColor>
#include <QListWidget>

#include <functional>

namespace corvane::controls {

// The mark of a check style: the symbol-font character and its colour.
struct CheckMark {
    int Character = 0; // 254 ticked box, 168 empty box, 233 up arrow, 234 down arrow
    QColor Colour;
};

class TFCheckListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(int BoxSize READ BoxSize WRITE SetBoxSize)
    Q_PROPERTY(QColor BarColor READ BarColor WRITE SetBarColor)
    Q_PROPERTY(int CheckStyle READ CheckStyle WRITE SetCheckStyle)
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)

public:
    static constexpr int kRowHeight = 24;

    explicit TFCheckListBox(QWidget* parent = nullptr);

    int BoxSize() const { return m_boxSize; }
    // A size of the row height or more becomes the row height.
    void SetBoxSize(int size);
    QColor BarColor() const { return m_barColor; }
    void SetBarColor(const QColor& colour);
    int CheckStyle() const { return m_checkStyle; }
    void SetCheckStyle(int style);
    QStringList Items() const;
    void SetItems(const QStringList& items);

    bool IsItemChecked(int index);
    void SetItemChecked(int index, bool value);
    void ToggleItem(int index);
    virtual void NotifyCheck(int index);
    QRect CheckBoxRect(const QRect& row) const;
    CheckMark MarkOf(bool checked) const;

    // Appends every selected item of source that target does not hold yet.
    static void CopySelectedItems(TFCheckListBox& source, TFCheckListBox& target);

    std::function<void(TFCheckListBox& list, int index)> OnCheck;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CheckListDelegate;
    int m_boxSize = 18;
    QColor m_barColor;
    int m_checkStyle = 1;
};

} // namespace corvane::controls
