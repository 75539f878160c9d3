/*
 * A group box that takes either a from/to range in two edits or a list of chosen items, and shows
 * the range panel for sp_Range, the list panel for other styles, or, under sp_UserChoice,
 * whichever its check box picks. Both panels share one rectangle; Layout raises the one in use and
 * places the children of each. Lookup buttons focus their control and send it an F2 request. When
 * the focus leaves the panel, DoExit trims the edits and exchanges them if RangeOutOfOrder says
 * so, using m_rules, which SetEditMask, SetDateSign and SetDiscard keep current. An event filter
 * on each child forwards mouse, key and drag events to the panel's callbacks.
 */
#include "module/controls/SelectPanel.h"

#include "module/controls/BitmapLibrary.h"
#include "module/controls/BtChkBox.h"
#include "module/controls/GSpeedButton.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidget>

#include <algorithm>

namespace corvane::controls {

namespace {

// Shared by both edits and by the vertical centring and spacing in LayoutRange.
constexpr int kEditHeight = 24;
constexpr int kButtonSize = 23;

// Entries beyond the second are dropped: entry 0 is for the side-by-side layout, entry 1 for the
// stacked one.
QStringList FirstTwo(const QStringList& words) { return words.mid(0, 2); }

// The caption a label shows from a two-entry word list: entry `index`, or the only entry.
QString WordAt(const QStringList& words, int index) {
    if (words.isEmpty()) {
        return QString();
    }
    // The index is clamped, so index 1 on a one-entry list still gives entry 0.
    return words.size() == 1 ? words[0] : words[std::min<int>(index, words.size() - 1)];
}

int Right(const QWidget* widget) { return widget->x() + widget->width(); }

TF2Button* LookupButton(QWidget* parent) {
    auto* button = new TF2Button(parent);
    button->SetAutoAlign(false);
    button->SetFlat(true);
    button->resize(kButtonSize, kButtonSize);
    return button;
}

} // namespace

// Converts an edit mask of the form "pattern;save;blank" into a Qt input mask. The save field is
// ignored. For example, "!9999/99;1;_" becomes "0000/00;_": the '!' is dropped, each '9' becomes
// '0', '/' is copied, and the first character of the blank field follows the ';'.
QString QtInputMask(const QString& editMask) {
    if (editMask.isEmpty()) {
        return QString();
    }
    const QStringList fields = editMask.split(QLatin1Char(';'));
    QString mask;
    const QString& pattern = fields[0];
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A backslash keeps the next character literal in both notations, so the pair is copied
        // unchanged.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            mask += QLatin1Char('\\');
            mask += pattern[++i];
            continue;
        }
        switch (c.unicode()) {
        case '0': mask += QLatin1Char('9'); break; // a digit the user must type
        case '9': mask += QLatin1Char('0'); break; // a digit the user may leave out
        case 'L': case 'l': case '>': case '<': mask += c; break;
        case 'A': mask += QLatin1Char('N'); break;
        case 'a': mask += QLatin1Char('n'); break;
        case 'C': mask += QLatin1Char('X'); break;
        case 'c': mask += QLatin1Char('x'); break;
        case '#': mask += QLatin1Char('#'); break;
        case '!': break; // blanks trimmed: the edit keeps what was typed
        default:
            // These letters are mask codes to the Qt edit but plain text in the source pattern, so
            // they are escaped to stay literal.
            if (QStringLiteral("NnXxHhBbDd").contains(c)) {
                mask += QLatin1Char('\\');
            }
            mask += c;
        }
    }
    // Only the first character of the third field is used as the blank character.
    if (fields.size() >= 3 && !fields[2].isEmpty()) {
        mask += QLatin1Char(';') + fields[2].left(1);
    }
    return mask;
}

// Nine hints, in the same order as the children array in ApplyChildHints.
const QStringList& TSelectPanel::DefaultChildHints() {
    static const QStringList hints = {
        QStringLiteral("用户自定输入方式"),   QStringLiteral("区间选择-起始信息"), QStringLiteral("区间选择-起始信息开窗"),
        QStringLiteral("区间选择-截止信息"),  QStringLiteral("区间选择-截止信息开窗"), QStringLiteral("多选-己选择的信息"),
        QStringLiteral("多选-信息开窗"),       QStringLiteral("多选-删除一笔信息"), QStringLiteral("多选-删除己选信息")};
    return hints;
}

// Every child is created before Watch, the connections and Layout run, because each of those
// touches all the children.
TSelectPanel::TSelectPanel(QWidget* parent) : QGroupBox(parent) {
    m_beginWords = {QStringLiteral("起"), QStringLiteral("起")};
    m_finalWords = {QStringLiteral("止"), QStringLiteral("止")};
    m_childHints = DefaultChildHints();
    m_hintWord = QStringLiteral("区间选择");

    m_choiceBox = new TBitCheckBox(this);
    m_choiceBox->setObjectName(QStringLiteral("ChoiceBox"));
    m_choiceBox->SetCaption(m_hintWord);
    m_choiceBox->SetChecked(m_userChoice);
    m_choiceBox->move(16, 0);

    m_rangePanel = new QWidget(this);
    m_rangePanel->setObjectName(QStringLiteral("RangePanel"));
    m_beginLabel = new QLabel(m_rangePanel);
    m_finalLabel = new QLabel(m_rangePanel);
    m_beginEdit = new QLineEdit(m_rangePanel);
    m_finalEdit = new QLineEdit(m_rangePanel);
    m_beginEdit->setObjectName(QStringLiteral("BeginEdit"));
    m_finalEdit->setObjectName(QStringLiteral("FinalEdit"));
    // Only the height is fixed here; LayoutRange sets the widths.
    m_beginEdit->resize(m_beginEdit->width(), kEditHeight);
    m_finalEdit->resize(m_finalEdit->width(), kEditHeight);
    m_beginButton = LookupButton(m_rangePanel);
    m_finalButton = LookupButton(m_rangePanel);

    m_listPanel = new QWidget(this);
    m_listPanel->setObjectName(QStringLiteral("ListPanel"));
    m_itemList = new QTreeWidget(m_listPanel);
    m_itemList->setObjectName(QStringLiteral("ItemList"));
    m_itemList->setRootIsDecorated(false);
    m_itemList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_itemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemList->setHeaderHidden(true);
    m_itemList->setSortingEnabled(false);
    m_itemList->setColumnCount(1);
    m_openButton = LookupButton(m_listPanel);
    m_deleteButton = new TGSpeedButton(m_listPanel);
    m_deleteButton->SetGlyphIndex(47);
    m_deleteButton->SetNumGlyphs(1);
    m_deleteButton->resize(kButtonSize, kButtonSize);
    m_clearButton = new TGSpeedButton(m_listPanel);
    m_clearButton->SetGlyphIndex(4);
    m_clearButton->SetNumGlyphs(2);
    m_clearButton->resize(kButtonSize, kButtonSize);

    // The list's viewport is watched as well as the list, because a tree widget's mouse events
    // arrive at its viewport.
    for (QWidget* child : std::initializer_list<QWidget*>{m_choiceBox, m_rangePanel, m_beginLabel, m_finalLabel,
                                                          m_beginEdit, m_finalEdit, m_beginButton, m_finalButton,
                                                          m_listPanel, m_itemList->viewport(), m_itemList,
                                                          m_openButton, m_deleteButton, m_clearButton}) {
        Watch(child);
    }

    ui::ConnectGuarded(m_beginButton, &QToolButton::clicked, this, [this] { OpenWin(m_beginEdit); });
    ui::ConnectGuarded(m_finalButton, &QToolButton::clicked, this, [this] { OpenWin(m_finalEdit); });
    ui::ConnectGuarded(m_openButton, &QToolButton::clicked, this, [this] { OpenWin(m_itemList); });
    ui::ConnectGuarded(m_deleteButton, &QToolButton::clicked, this, &TSelectPanel::DeleteSelected);
    ui::ConnectGuarded(m_clearButton, &QToolButton::clicked, this, &TSelectPanel::ClearItems);
    ui::ConnectGuarded(m_choiceBox, &TBitCheckBox::Clicked, this, &TSelectPanel::ChoiceClicked);
    ui::ConnectGuarded(m_itemList->header(), &QHeaderView::sectionClicked, this, &TSelectPanel::SortByColumn);
    ui::ConnectGuarded(m_itemList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (OnItemChange) {
            OnItemChange(this, item);
        }
    });
    ui::ConnectGuarded(m_itemList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                       [this](const QItemSelection& selected, const QItemSelection& deselected) {
                           if (!OnItemSelect) {
                               return;
                           }
                           // Each row is reported once, through its column 0 index, however many
                           // columns the list has.
                           for (const auto& [range, isSelect] : {std::pair{selected, true}, {deselected, false}}) {
                               for (const QModelIndex& index : range.indexes()) {
                                   if (index.column() == 0) {
                                       OnItemSelect(this, m_itemList->topLevelItem(index.row()), index.row(),
                                                    isSelect);
                                   }
                               }
                           }
                       });
    // The application-wide focus change is watched so the panel notices leaving whatever widget
    // takes the focus next.
    ui::ConnectGuarded(qApp, &QApplication::focusChanged, this, &TSelectPanel::FocusChanged);

    SetGlyphIndex(m_glyphIndex);
    ApplyChildHints();
    resize(353, 45);
    UpdateVisibility();
    Layout();
}

TSelectPanel::~TSelectPanel() = default;

// ---- properties ----

void TSelectPanel::SetBeginWords(const QStringList& words) {
    // ApplyWords refreshes the labels and the layout for the new words.
    m_beginWords = FirstTwo(words);
    ApplyWords();
}

void TSelectPanel::SetFinalWords(const QStringList& words) {
    m_finalWords = FirstTwo(words);
    ApplyWords();
}

void TSelectPanel::ApplyWords() {
    // Layout calls LayoutRange, which sets both label texts again from the orientation it uses, so
    // the final captions come from there.
    const int index = m_style == sp_UserChoice ? 1 : 0;
    m_beginLabel->setText(WordAt(m_beginWords, index));
    m_finalLabel->setText(WordAt(m_finalWords, index));
    Layout();
}

void TSelectPanel::SetCanOpenWin(bool on) {
    m_canOpenWin = on;
    // Layout widens the edits to take the space of hidden buttons.
    for (QWidget* button : std::initializer_list<QWidget*>{m_beginButton, m_finalButton, m_openButton}) {
        button->setVisible(on);
    }
    Layout();
}

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate check) {
    m_checkDuplicate = check;
    // Duplicate checking needs sorting, because RemoveDuplicates only compares neighbouring rows;
    // duplicates are removed only while the list, not the range, is in use.
    if (check != cd_None) {
        SetSortListBox(true);
        if (!RangeInUse()) {
            RemoveDuplicates();
        }
    }
}

void TSelectPanel::SetChildHints(const QStringList& hints) {
    m_childHints = hints;
    ApplyChildHints();
}

void TSelectPanel::ApplyChildHints() {
    QWidget* children[] = {m_choiceBox,    m_beginEdit,  m_beginButton,  m_finalEdit,  m_finalButton,
                           m_itemList,     m_openButton, m_deleteButton, m_clearButton};
    // A shorter list leaves the remaining tooltips as they were; entries past the ninth are
    // ignored.
    for (int i = 0; i < 9 && i < m_childHints.size(); ++i) {
        children[i]->setToolTip(m_childHints[i]);
    }
}

QStringList TSelectPanel::ColumnCaptions() const {
    QStringList captions;
    if (!m_itemList->headerItem()) {
        return captions;
    }
    for (int i = 0; i < m_itemList->columnCount(); ++i) {
        captions << m_itemList->headerItem()->text(i);
    }
    return captions;
}

void TSelectPanel::SetColumnCaptions(const QStringList& captions) {
    // At least one column is kept even when the caption list is empty.
    m_itemList->setColumnCount(std::max<int>(1, captions.size()));
    m_itemList->setHeaderLabels(captions);
    for (int i = 0; i < captions.size(); ++i) {
        m_itemList->resizeColumnToContents(i);
    }
}

QString TSelectPanel::DateSign() const { return ui::ToQString(m_rules.DateSign); }
void TSelectPanel::SetDateSign(const QString& sign) { m_rules.DateSign = ui::FromQString(sign); }
QString TSelectPanel::Discard() const { return ui::ToQString(m_rules.Discard); }
void TSelectPanel::SetDiscard(const QString& discard) { m_rules.Discard = ui::FromQString(discard); }

void TSelectPanel::SetEditMask(const QString& mask) {
    m_editMask = mask;
    const QString qtMask = QtInputMask(mask);
    for (QLineEdit* edit : {m_beginEdit, m_finalEdit}) {
        // Signals are blocked so the clear and the restore emit no text changes.
        const QSignalBlocker quiet(edit);
        const QString typed = edit->text();
        edit->setInputMask(qtMask);
        if (edit == m_beginEdit) {
            // Clearing under the new mask makes text() return what an empty masked edit holds;
            // that becomes Blank, which RangeOutOfOrder treats as an end that was not typed.
            edit->clear();
            m_blankText = edit->text();
        }
        // The text typed before the mask changed is put back, re-read under the new mask.
        edit->setText(typed);
    }
    m_rules.Blank = ui::FromQString(m_blankText);
}

void TSelectPanel::SetGlyphIndex(int index) {
    QPixmap picture;
    // An index that is out of range, or whose bitmap fails to load, gives the buttons 0 and keeps
    // the previous m_glyphIndex.
    const bool available = index > 0 && index <= GetMaxBmpID() && LoadBmp(picture, index);
    for (TF2Button* button : {m_beginButton, m_finalButton, m_openButton}) {
        button->SetGlyphIndex(available ? index : 0);
    }
    if (available) {
        m_glyphIndex = index;
    }
}

void TSelectPanel::SetHintWord(const QString& word) {
    m_hintWord = word;
    m_choiceBox->SetCaption(word);
    Layout();
}

void TSelectPanel::SetHideSelection(bool on) {
    m_hideSelection = on;
    // Hidden selection: the selected rows show only while the list has the focus.
    QPalette palette = m_itemList->palette();
    // When on, the inactive highlight takes the base colour, so selected rows look unselected once
    // the list loses focus; when off, it copies the active highlight.
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     on ? palette.color(QPalette::Inactive, QPalette::Base)
                        : palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     on ? palette.color(QPalette::Inactive, QPalette::Text)
                        : palette.color(QPalette::Active, QPalette::HighlightedText));
    m_itemList->setPalette(palette);
}

bool TSelectPanel::ShowColumnHeader() const { return !m_itemList->isHeaderHidden(); }
void TSelectPanel::SetShowColumnHeader(bool on) { m_itemList->setHeaderHidden(!on); }

void TSelectPanel::SetSortListBox(bool on) {
    m_sortListBox = on;
    if (on) {
        SortList();
    }
}

bool TSelectPanel::RangeInUse() const {
    // Reads the check box state only; UpdateVisibility also requires the box to be visible.
    return m_style == sp_Range || (m_style == sp_UserChoice && m_choiceBox->Checked());
}

void TSelectPanel::SetStyle(TSelectStyle style) {
    if (style == m_style) {
        return;
    }
    const TSelectStyle old = m_style;
    TSelectStyle next = style;
    if (OnStyleChanging) {
        bool accept = true;
        // OnStyleChanging may veto the change or substitute another style; substituting the old
        // style also cancels it.
        OnStyleChanging(this, old, next, accept);
        if (!accept || next == old) {
            return;
        }
    }
    m_style = next;
    UpdateVisibility();
    // In the horizontal layout, entering or leaving sp_Range trades the current size for the
    // stored one, so each mode gets back its own size. For example, 353x45 with 200x90 stored
    // becomes 200x90 with 353x45 stored.
    if ((old == sp_Range || next == sp_Range) && !m_useVertical) {
        ExchangeSize();
    }
    ApplyWords();
    if (OnStyleChange) {
        OnStyleChange(this, old, next);
    }
}

void TSelectPanel::SetUserChoice(bool on) {
    m_userChoice = on;
    // The value is stored in any style, but the check box only follows it under sp_UserChoice.
    if (m_style == sp_UserChoice) {
        m_choiceBox->SetChecked(on);
        // A programmatic change takes the same path as a click: visibility, layout and
        // OnTypeClick.
        ChoiceClicked();
    }
}

void TSelectPanel::ChoiceClicked() {
    if (m_style != sp_UserChoice) {
        return;
    }
    m_userChoice = m_choiceBox->Checked();
    UpdateVisibility();
    Layout();
    if (OnTypeClick) {
        OnTypeClick(this);
    }
}

void TSelectPanel::SetUseVertical(bool on) {
    // Only the range style has a vertical option; in any other style the call is ignored.
    if (m_style != sp_Range || on == m_useVertical) {
        return;
    }
    m_useVertical = on;
    ExchangeSize();
    Layout();
}

void TSelectPanel::ExchangeSize() {
    const QSize other(m_otherWidth, m_otherHeight);
    m_otherWidth = width();
    m_otherHeight = height();
    resize(other);
}

void TSelectPanel::UpdateVisibility() {
    m_choiceBox->setVisible(m_style == sp_UserChoice);
    // The box's visibility was set on the line above, so under sp_UserChoice only its checked
    // state decides.
    const bool range = m_style == sp_Range || (m_style == sp_UserChoice && m_choiceBox->isVisibleTo(this) &&
                                               m_choiceBox->Checked());
    m_rangePanel->setVisible(range);
    m_listPanel->setVisible(!range);
}

void TSelectPanel::SetEnabled(bool enabled) {
    setEnabled(enabled);
    // findChildren is recursive, so every descendant gets the flag explicitly, including any child
    // that was disabled on its own.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setEnabled(enabled);
    }
}

void TSelectPanel::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    // With the range in use, the panel itself keeps the focus; otherwise the list takes it.
    if (!RangeInUse()) {
        m_itemList->setFocus(Qt::OtherFocusReason);
    }
}

// ---- layout ----

void TSelectPanel::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    Layout();
}

void TSelectPanel::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // The text height drives the check box size and the top of the panels.
    if (event->type() == QEvent::FontChange) {
        Layout();
    }
}

void TSelectPanel::Layout() {
    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    // The check box is sized to its caption plus 24 pixels for the box.
    m_choiceBox->resize(metrics.horizontalAdvance(m_hintWord) + 24, textHeight + 2);
    constexpr int kBevel = 1;
    QWidget* front = RangeInUse() ? m_rangePanel : m_listPanel;
    QWidget* back = front == m_rangePanel ? m_listPanel : m_rangePanel;
    QRect part;
    // Under sp_UserChoice the panels start below the check box; with a text height of 16 the box
    // sits at y 17 and the panels start at 35.
    if (m_style == sp_UserChoice) {
        m_choiceBox->move(16, textHeight + 1);
        const int top = m_choiceBox->y() + textHeight + 2;
        part = QRect(2, top, std::max(0, width() - 2 - 2), std::max(0, height() - top - 2));
    } else {
        // Other styles start just below the group box title, at 19 for a text height of 16, and
        // leave a bevel on the right and bottom.
        const int top = textHeight + 3;
        part = QRect(2, top, std::max(0, width() - 2 - kBevel - 2), std::max(0, height() - top - kBevel - 2));
    }
    // Both panels get the same rectangle; raising one only decides the stacking, while
    // UpdateVisibility decides which one shows.
    front->setGeometry(part);
    back->setGeometry(part);
    front->raise();
    // The range is stacked under sp_UserChoice, and under sp_Range only when vertical is set.
    LayoutRange(m_style == sp_UserChoice || (m_style == sp_Range && m_useVertical));
    LayoutList();
}

void TSelectPanel::LayoutRange(bool vertical) {
    const int index = vertical ? 1 : 0;
    m_beginLabel->setText(WordAt(m_beginWords, index));
    m_finalLabel->setText(WordAt(m_finalWords, index));
    m_beginLabel->adjustSize();
    m_finalLabel->adjustSize();
    const int partWidth = m_rangePanel->width();
    const int partHeight = m_rangePanel->height();
    const int buttonWidth = m_canOpenWin ? m_beginButton->width() : 0;
    if (!vertical) {
        // The single row of edits is centred vertically in the panel.
        const int top = (partHeight - kEditHeight) / 2;
        m_beginLabel->move(2, top);
        int editWidth = 0;
        if (m_canOpenWin) {
            // The two edits share what remains after the labels, the buttons and the gaps. For
            // example, a panel 348 wide with 14-pixel labels and 23-pixel buttons gives
            // (348-2-14-23-14-23-8)/2-1 = 131 per edit.
            editWidth = (partWidth - 2 - m_beginLabel->width() - m_beginButton->width() - m_finalLabel->width() -
                         m_finalButton->width() - 8) / 2 - 1;
        } else {
            editWidth = (partWidth - 2 - m_beginLabel->width() - m_finalLabel->width() - 4) / 2 - 1;
        }
        editWidth = std::max(0, editWidth);
        m_beginEdit->setGeometry(Right(m_beginLabel) + 1, top, editWidth, kEditHeight);
        if (m_canOpenWin) {
            m_beginButton->move(Right(m_beginEdit) + 2, top);
            m_finalLabel->move(Right(m_beginButton) + 2, top);
        } else {
            m_finalLabel->move(Right(m_beginEdit) + 4, top);
        }
        m_finalEdit->setGeometry(Right(m_finalLabel) + 2, top, editWidth, kEditHeight);
        // The final button is placed even while hidden, so it is in position if SetCanOpenWin
        // turns it on.
        m_finalButton->move(Right(m_finalEdit) + 2, top);
        return;
    }
    // The spare height is split into three equal gaps: above, between and below the two rows.
    const int gap = (partHeight - kEditHeight - kEditHeight) / 3;
    m_beginLabel->move(2, gap);
    const int editLeft = Right(m_beginLabel) + 2;
    // Both edits start at the right of the begin label, so they line up whatever width the final
    // label has.
    const int editWidth = std::max(0, partWidth - editLeft - (m_canOpenWin ? buttonWidth + 4 : 2));
    m_beginEdit->setGeometry(editLeft, gap, editWidth, kEditHeight);
    m_beginButton->move(Right(m_beginEdit) + 1, gap);
    // This equals 2*gap + kEditHeight, because the begin label sits at gap; a panel 90 high gives
    // a gap of 14 and a second row at 52.
    const int secondTop = gap + m_beginLabel->y() + kEditHeight;
    m_finalLabel->move(2, secondTop);
    m_finalEdit->setGeometry(editLeft, secondTop, editWidth, kEditHeight);
    m_finalButton->move(m_beginButton->x(), secondTop);
}

void TSelectPanel::LayoutList() {
    // The list fills the panel except for a column on the right where the open, delete and clear
    // buttons are stacked.
    const int listWidth = std::max(0, m_listPanel->width() - m_openButton->width() - 3);
    m_itemList->setGeometry(0, 0, listWidth, m_listPanel->height());
    m_openButton->move(listWidth + 2, 0);
    m_deleteButton->move(m_openButton->x(), m_openButton->y() + m_openButton->height());
    m_clearButton->move(m_openButton->x(), m_deleteButton->y() + m_deleteButton->height());
}

// ---- list ----

QTreeWidgetItem* TSelectPanel::AddItem(const QStringList& captionAndSubItems) {
    // Columns are added to fit the widest item and are never removed.
    if (m_itemList->columnCount() < captionAndSubItems.size()) {
        m_itemList->setColumnCount(captionAndSubItems.size());
    }
    auto* item = new QTreeWidgetItem(m_itemList, captionAndSubItems);
    // With sorting on, each addition re-sorts the whole list ascending on column 0 and may remove
    // duplicates.
    if (m_sortListBox) {
        SortList();
    }
    return item;
}

QStringList TSelectPanel::ItemCaptions() const {
    QStringList captions;
    for (int i = 0; i < m_itemList->topLevelItemCount(); ++i) {
        captions << m_itemList->topLevelItem(i)->text(0);
    }
    return captions;
}

bool TSelectPanel::RemoveItem(QTreeWidgetItem* item) {
    // OnItemChanging may veto the removal; a vetoed item stays in the list and false is returned.
    bool allow = true;
    if (OnItemChanging) {
        OnItemChanging(this, item, allow);
    }
    if (allow) {
        delete item;
    }
    return allow;
}

void TSelectPanel::DeleteSelected() {
    bool accept = true;
    if (OnDeleteClick) {
        OnDeleteClick(this, accept);
    }
    if (!accept) {
        return;
    }
    // selectedItems returns a list taken before any deletion; items vetoed by OnItemChanging stay.
    for (QTreeWidgetItem* item : m_itemList->selectedItems()) {
        RemoveItem(item);
    }
}

void TSelectPanel::ClearItems() {
    // Walks backwards so the indices of items still to visit do not shift; OnClearClick runs even
    // if some removals were vetoed.
    for (int i = m_itemList->topLevelItemCount() - 1; i >= 0; --i) {
        RemoveItem(m_itemList->topLevelItem(i));
    }
    m_itemList->setFocus(Qt::OtherFocusReason);
    if (OnClearClick) {
        OnClearClick(this);
    }
}

void TSelectPanel::SortList() {
    m_sortColumn = 0;
    // Set to false so that SortByColumn, seeing the same column, flips it to ascending.
    m_sortAscending = false; // the next call starts ascending on column 0
    SortByColumn(0);
    if (m_checkDuplicate != cd_None && !RangeInUse()) {
        RemoveDuplicates();
    }
}

void TSelectPanel::SortByColumn(int column) {
    // Clicking the same column again reverses the order; a different column starts ascending.
    m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
    m_sortColumn = column;
    QList<QTreeWidgetItem*> items;
    // Every item is taken out, sorted as a list and put back, since sorting is off in the widget.
    while (m_itemList->topLevelItemCount() > 0) {
        items << m_itemList->takeTopLevelItem(0);
    }
    // Texts compare without regard to case; equal texts are decided by the caption, then by column 1.
    auto key = [](const QTreeWidgetItem* item, int at) { return at < item->columnCount() ? item->text(at) : QString(); };
    // Sort keys are the chosen column, then column 0, then column 1, without repeats: column 2
    // gives {2, 0, 1} and column 0 gives {0, 1}.
    std::vector<int> keys{column};
    for (int further : {0, 1}) {
        if (std::find(keys.begin(), keys.end(), further) == keys.end()) {
            keys.push_back(further);
        }
    }
    const bool ascending = m_sortAscending;
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        for (const int at : keys) {
            const int order = QString::compare(key(a, at), key(b, at), Qt::CaseInsensitive);
            if (order != 0) {
                // Descending reverses every key, the tie-breakers included.
                return ascending ? order < 0 : order > 0;
            }
        }
        // Fully equal rows return false, so the stable sort keeps their previous order.
        return false;
    });
    m_itemList->addTopLevelItems(items);
}

void TSelectPanel::RemoveDuplicates() {
    const Qt::CaseSensitivity sensitivity =
        m_checkDuplicate == cd_CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Each row is compared with the one above it, from the bottom up, so only neighbouring equal
    // captions count; this relies on the list having just been sorted.
    for (int i = m_itemList->topLevelItemCount() - 1; i >= 1; --i) {
        QTreeWidgetItem* item = m_itemList->topLevelItem(i);
        if (QString::compare(item->text(0), m_itemList->topLevelItem(i - 1)->text(0), sensitivity) == 0) {
            RemoveItem(item);
        }
    }
}

// ---- lookups and exit ----

void TSelectPanel::OpenWin(QWidget* control) {
    // The control takes the focus first so the F2 request reaches it, then OnOpenWinClick follows.
    control->setFocus(Qt::OtherFocusReason);
    ui::SendF2Request(control);
    if (OnOpenWinClick) {
        OnOpenWinClick(this, control);
    }
}

void TSelectPanel::FocusChanged(QWidget* old, QWidget* now) {
    // Either widget may be null; moving between two children stays inside and does not trigger the
    // exit.
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (wasInside && !isInside) {
        DoExit();
    }
}

void TSelectPanel::DoExit() {
    // An edit mask starting with '!' keeps the typed text as it is; otherwise both ends are
    // trimmed, which RangeOutOfOrder expects.
    if (!m_editMask.startsWith(QLatin1Char('!'))) {
        m_beginEdit->setText(m_beginEdit->text().trimmed());
        m_finalEdit->setText(m_finalEdit->text().trimmed());
    }
    const std::string begin = ui::FromQString(m_beginEdit->text());
    const std::string end = ui::FromQString(m_finalEdit->text());
    // Only the texts are exchanged: under vt_Number, "20" and "5" become "5" and "20".
    if (RangeOutOfOrder(m_rules, begin, end)) {
        const QString first = m_beginEdit->text();
        m_beginEdit->setText(m_finalEdit->text());
        m_finalEdit->setText(first);
    }
    // OnExit and Exited both see the texts after any exchange.
    if (OnExit) {
        OnExit(this);
    }
    emit Exited();
}

// ---- event forwarding ----

void TSelectPanel::Watch(QWidget* child) {
    child->installEventFilter(this);
}

bool TSelectPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) {
        return QGroupBox::eventFilter(watched, event);
    }
    // The edits and the list stay the sender with their own positions; other children speak as the panel.
    QWidget* source = widget == m_itemList->viewport() ? m_itemList : widget;
    const bool ownSender = source == m_beginEdit || source == m_finalEdit || source == m_itemList;
    QObject* sender = ownSender ? static_cast<QObject*>(source) : this;
    // Viewport positions are mapped into the list's coordinates; positions from other children are
    // mapped into the panel's.
    auto position = [&](QPoint local) {
        if (ownSender) {
            return widget == m_itemList->viewport() ? widget->mapTo(m_itemList, local) : local;
        }
        return widget->mapTo(this, local);
    };
    // A press a child did not take reaches its container too; it is raised once, for the child.
    if ((widget == m_rangePanel || widget == m_listPanel) && dynamic_cast<QMouseEvent*>(event) &&
        widget->childAt(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        return QGroupBox::eventFilter(watched, event);
    }
    // Each callback runs inside ui::RunGuarded.
    ui::RunGuarded([&] {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (OnMouseDown) {
                OnMouseDown(sender, mouse->button(), position(mouse->position().toPoint()));
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (OnMouseUp) {
                OnMouseUp(sender, mouse->button(), position(mouse->position().toPoint()));
            }
            // A click is reported only for the left button, when it is released inside the
            // widget's own rectangle.
            if (OnClick && mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
                OnClick(sender);
            }
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (OnDblClick) {
                OnDblClick(sender);
            }
            break;
        case QEvent::MouseMove:
            if (OnMouseMove) {
                OnMouseMove(sender, position(static_cast<QMouseEvent*>(event)->position().toPoint()));
            }
            break;
        case QEvent::KeyPress:
            // Key events are forwarded only from the two edits and the list; keys on other
            // children are not reported.
            if (source == m_beginEdit || source == m_finalEdit || source == m_itemList) {
                auto* key = static_cast<QKeyEvent*>(event);
                if (OnKeyDown) {
                    OnKeyDown(source, key->key(), key->modifiers());
                }
                // OnKeyPress is called only for keys that produce text.
                if (OnKeyPress && !key->text().isEmpty()) {
                    OnKeyPress(source, key->text());
                }
            }
            break;
        case QEvent::KeyRelease:
            if ((source == m_beginEdit || source == m_finalEdit || source == m_itemList) && OnKeyUp) {
                auto* key = static_cast<QKeyEvent*>(event);
                OnKeyUp(source, key->key(), key->modifiers());
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (OnDragOver) {
                auto* drag = static_cast<QDropEvent*>(event);
                // The drag is refused unless OnDragOver sets accept; a drop is accepted whenever
                // OnDragDrop is set.
                bool accept = false;
                OnDragOver(this, widget->mapTo(this, drag->position().toPoint()), accept);
                if (accept) {
                    drag->acceptProposedAction();
                }
            }
            break;
        case QEvent::Drop:
            if (OnDragDrop) {
                auto* drop = static_cast<QDropEvent*>(event);
                OnDragDrop(this, widget->mapTo(this, drop->position().toPoint()));
                drop->acceptProposedAction();
            }
            break;
        default:
            break;
        }
    });
    // The filter never consumes an event, so every child still handles its own.
    return QGroupBox::eventFilter(watched, event);
}

} // namespace corvane::controls
