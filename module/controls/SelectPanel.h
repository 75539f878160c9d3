// TSelectPanel: a captioned group box with which a window asks for a
// selection criterion on one value, either a range ("from" and "to", each
// typed into a masked edit or picked through the window's F2 lookup) or a
// list of discrete values (picked through the lookup, removable again), or
// the one of the two the user ticks.
//
// The panel builds and lays out its children itself. When the focus leaves
// it, it exchanges the two range ends when they are out of order for the
// value type (RangeOrder.h) and then raises OnExit. A lookup button focuses
// its edit (or the list) and sends the owner window the F2 request for it;
// the window's lookup fills the edit or adds items to the list. Switching
// between the range and the list layout exchanges the panel's size with
// OtherWidth and OtherHeight, so each layout keeps its own size. The
// children's clicks, mouse, key, drag and list events are raised as the
// panel's own (see the On... members).
#pragma once

#include "module/controls/ControlEnums.h"
#include "module/controls/RangeOrder.h"

#include <QGroupBox>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane::controls {

class TBitCheckBox;
class TF2Button;
class TGSpeedButton;

class TSelectPanel : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(bool AutoChangeDateSite READ AutoChangeDateSite WRITE SetAutoChangeDateSite)
    Q_PROPERTY(QStringList BeginWords READ BeginWords WRITE SetBeginWords)
    Q_PROPERTY(bool ColumnsAutoSize READ ColumnsAutoSize WRITE SetColumnsAutoSize)
    Q_PROPERTY(bool CanOpenWin READ CanOpenWin WRITE SetCanOpenWin)
    Q_PROPERTY(corvane::controls::TCheckDuplicate CheckDuplicate READ CheckDuplicate WRITE SetCheckDuplicate)
    Q_PROPERTY(QStringList ChildHints READ ChildHints WRITE SetChildHints)
    Q_PROPERTY(QStringList ColumnCaptions READ ColumnCaptions WRITE SetColumnCaptions)
    Q_PROPERTY(int DateType READ DateType WRITE SetDateType)
    Q_PROPERTY(QString DateSign READ DateSign WRITE SetDateSign)
    Q_PROPERTY(QString Discard READ Discard WRITE SetDiscard)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(QStringList FinalWords READ FinalWords WRITE SetFinalWords)
    Q_PROPERTY(int GlyphIndex READ GlyphIndex WRITE SetGlyphIndex)
    Q_PROPERTY(QString HintWord READ HintWord WRITE SetHintWord)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE SetHideSelection)
    Q_PROPERTY(int OtherHeight READ OtherHeight WRITE SetOtherHeight)
    Q_PROPERTY(int OtherWidth READ OtherWidth WRITE SetOtherWidth)
    Q_PROPERTY(bool ShowColumnHeader READ ShowColumnHeader WRITE SetShowColumnHeader)
    Q_PROPERTY(bool SortListBox READ SortListBox WRITE SetSortListBox)
    Q_PROPERTY(corvane::controls::TSelectStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(bool UseDiscard READ UseDiscard WRITE SetUseDiscard)
    Q_PROPERTY(bool UserChoice READ UserChoice WRITE SetUserChoice)
    Q_PROPERTY(bool UseVertical READ UseVertical WRITE SetUseVertical)
    Q_PROPERTY(corvane::controls::TValueType ValueType READ ValueType WRITE SetValueType)

public:
    explicit TSelectPanel(QWidget* parent = nullptr);
    ~TSelectPanel() override;

    static const QStringList& DefaultChildHints();

    bool AutoChangeDateSite() const { return m_rules.AutoChangeDateSite; }
    void SetAutoChangeDateSite(bool on) { m_rules.AutoChangeDateSite = on; }
    QStringList BeginWords() const { return m_beginWords; }
    void SetBeginWords(const QStringList& words);
    QStringList FinalWords() const { return m_finalWords; }
    void SetFinalWords(const QStringList& words);
    bool ColumnsAutoSize() const { return m_columnsAutoSize; }
    void SetColumnsAutoSize(bool on) { m_columnsAutoSize = on; }
    bool CanOpenWin() const { return m_canOpenWin; }
    void SetCanOpenWin(bool on);
    TCheckDuplicate CheckDuplicate() const { return m_checkDuplicate; }
    void SetCheckDuplicate(TCheckDuplicate check);
    QStringList ChildHints() const { return m_childHints; }
    void SetChildHints(const QStringList& hints);
    QStringList ColumnCaptions() const;
    // One column per caption, each as wide as its contents.
    void SetColumnCaptions(const QStringList& captions);
    int DateType() const { return m_rules.DateType; }
    void SetDateType(int type) { m_rules.DateType = static_cast<TDateType>(type); }
    QString DateSign() const;
    void SetDateSign(const QString& sign);
    QString Discard() const;
    void SetDiscard(const QString& discard);
    bool UseDiscard() const { return m_rules.UseDiscard; }
    void SetUseDiscard(bool on) { m_rules.UseDiscard = on; }
    QString EditMask() const { return m_editMask; }
    // The mask of both range edits ("!", "0" digit, "9" optional digit, "L"/"l" letter, "A"/"a"
    // letter or digit, "C"/"c" any character, "\" literal, ";" then the blank character after a
    // second ";"). The typed values stay; no change notification is raised.
    void SetEditMask(const QString& mask);
    int GlyphIndex() const { return m_glyphIndex; }
    // The picture of the three lookup buttons; a number the library does not hold shows picture 0
    // and keeps the stored number.
    void SetGlyphIndex(int index);
    QString HintWord() const { return m_hintWord; }
    void SetHintWord(const QString& word);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool on);
    int OtherHeight() const { return m_otherHeight; }
    void SetOtherHeight(int height) { m_otherHeight = height; }
    int OtherWidth() const { return m_otherWidth; }
    void SetOtherWidth(int width) { m_otherWidth = width; }
    bool ShowColumnHeader() const;
    void SetShowColumnHeader(bool on);
    bool SortListBox() const { return m_sortListBox; }
    void SetSortListBox(bool on);
    TSelectStyle Style() const { return m_style; }
    void SetStyle(TSelectStyle style);
    bool UserChoice() const { return m_userChoice; }
    void SetUserChoice(bool on);
    bool UseVertical() const { return m_useVertical; }
    void SetUseVertical(bool on);
    TValueType ValueType() const { return m_rules.ValueType; }
    void SetValueType(TValueType type) { m_rules.ValueType = type; }

    // The range part is in use (sp_Range, or sp_UserChoice with the choice box ticked).
    bool RangeInUse() const;
    // The text an empty range edit shows under the current mask.
    QString BlankText() const { return m_blankText; }

    // The discrete values: an item's caption is column 0, its sub-items the further columns.
    QTreeWidgetItem* AddItem(const QStringList& captionAndSubItems);
    QStringList ItemCaptions() const;
    // Sorts the list by a column as a click on its header does: the current sort column toggles
    // between ascending and descending, another column starts ascending.
    void SortByColumn(int column);

    // The panel and every child take the same enabled state.
    void SetEnabled(bool enabled);
    // Focuses the panel and, when the list part is in use, the list.
    void SetFocus();
    // What leaving the panel does: trim, put the ends in order, OnExit.
    void DoExit();

    QLabel* BeginLabel() const { return m_beginLabel; }
    QLabel* FinalLabel() const { return m_finalLabel; }
    QLineEdit* BeginEdit() const { return m_beginEdit; }
    QLineEdit* FinalEdit() const { return m_finalEdit; }
    TF2Button* BeginButton() const { return m_beginButton; }
    TF2Button* FinalButton() const { return m_finalButton; }
    TF2Button* OpenButton() const { return m_openButton; }
    TGSpeedButton* DeleteButton() const { return m_deleteButton; }
    TGSpeedButton* ClearButton() const { return m_clearButton; }
    TBitCheckBox* ChoiceBox() const { return m_choiceBox; }
    QWidget* RangePanel() const { return m_rangePanel; }
    QWidget* ListPanel() const { return m_listPanel; }
    QTreeWidget* ItemList() const { return m_itemList; }

    // A lookup button was pressed; `sender` is the edit or the list it serves.
    std::function<void(TSelectPanel* senderParent, QWidget* sender)> OnOpenWinClick;
    std::function<void(QObject* sender)> OnClearClick;
    std::function<void(QObject* sender, bool& accept)> OnDeleteClick;
    std::function<void(QObject* sender)> OnTypeClick;
    std::function<void(QObject* sender, TSelectStyle nowStyle, TSelectStyle& newStyle, bool& accept)>
        OnStyleChanging;
    std::function<void(QObject* sender, TSelectStyle oldStyle, TSelectStyle newStyle)> OnStyleChange;
    std::function<void(QObject* sender)> OnExit;
    std::function<void(QObject* sender, QTreeWidgetItem* item, int index, bool selected)> OnItemSelect;
    std::function<void(QObject* sender, QTreeWidgetItem* item)> OnItemChange;
    // Asked before the panel removes an item from its list (delete, clear, duplicates).
    std::function<void(QObject* sender, QTreeWidgetItem* item, bool& allowChange)> OnItemChanging;
    std::function<void(QObject* sender, int key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
    std::function<void(QObject* sender, int key, Qt::KeyboardModifiers modifiers)> OnKeyUp;
    std::function<void(QObject* sender, QString text)> OnKeyPress;
    // Clicks and mouse events: the sender is the panel with positions in its coordinates, except
    // for the two edits and the list, which stay the sender with their own positions.
    std::function<void(QObject* sender)> OnClick;
    std::function<void(QObject* sender)> OnDblClick;
    std::function<void(QObject* sender, Qt::MouseButton button, QPoint position)> OnMouseDown;
    std::function<void(QObject* sender, QPoint position)> OnMouseMove;
    std::function<void(QObject* sender, Qt::MouseButton button, QPoint position)> OnMouseUp;
    // Drag and drop over any child; the sender is always the panel, positions in its coordinates.
    std::function<void(QObject* sender, QPoint position, bool& accept)> OnDragOver;
    std::function<void(QObject* sender, QPoint position)> OnDragDrop;

signals:
    // The focus has left the panel and DoExit ran.
    void Exited();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void LayoutRange(bool vertical);
    void LayoutList();
    void UpdateVisibility();
    void ApplyChildHints();
    void ApplyWords();
    void ExchangeSize();
    void OpenWin(QWidget* control);
    void DeleteSelected();
    void ClearItems();
    bool RemoveItem(QTreeWidgetItem* item);
    void SortList();
    void RemoveDuplicates();
    void ChoiceClicked();
    void Watch(QWidget* child);
    void FocusChanged(QWidget* old, QWidget* now);

    TRangeRules m_rules;
    QStringList m_beginWords;
    QStringList m_finalWords;
    QStringList m_childHints;
    QString m_hintWord;
    QString m_editMask;
    QString m_blankText;
    bool m_columnsAutoSize = true;
    bool m_canOpenWin = true;
    TCheckDuplicate m_checkDuplicate = cd_None;
    int m_glyphIndex = 8;
    bool m_hideSelection = false;
    int m_otherHeight = 105;
    int m_otherWidth = 200;
    bool m_sortListBox = false;
    TSelectStyle m_style = sp_Range;
    bool m_userChoice = true;
    bool m_useVertical = false;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    bool m_hadFocus = false;

    TBitCheckBox* m_choiceBox = nullptr;
    QWidget* m_rangePanel = nullptr;
    QLabel* m_beginLabel = nullptr;
    QLabel* m_finalLabel = nullptr;
    QLineEdit* m_beginEdit = nullptr;
    QLineEdit* m_finalEdit = nullptr;
    TF2Button* m_beginButton = nullptr;
    TF2Button* m_finalButton = nullptr;
    QWidget* m_listPanel = nullptr;
    QTreeWidget* m_itemList = nullptr;
    TF2Button* m_openButton = nullptr;
    TGSpeedButton* m_deleteButton = nullptr;
    TGSpeedButton* m_clearButton = nullptr;
};

// A mask in the suite's notation as a Qt input mask ("" for none).
QString QtInputMask(const QString& editMask);

} // namespace corvane::controls
