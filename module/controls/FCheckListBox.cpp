/*
 * Shows a list whose items each hold a check flag in an item data role; the flag is written as
 * false the first time it is read. The delegate fills each row, draws the mark that MarkOf picks
 * for the item's state, then draws the text after the box. A left press inside an item's box, or
 * the space key, toggles the item through ToggleItem and SetItemChecked, which raises OnCheck
 * through NotifyCheck.
 */
#include "module/controls/FCheckListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace corvane::controls {

namespace {
// The item's TCheck: an item data slot that is unset until first read.
constexpr int kCheckRole = Qt::UserRole + 1;

// The pen width is a ninth of the box, at least 1: an 18-pixel box gives 2. Characters 254 and 168
// draw a square inset by 2 pixels, and 254 adds a tick. Any other value draws an arrow, pointing
// up only for 233.
void DrawMark(QPainter& painter, const QRect& box, const CheckMark& mark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(mark.Colour, std::max(1, box.width() / 9));
    painter.setPen(pen);
    const QRectF r = QRectF(box).adjusted(2, 2, -2, -2);
    if (mark.Character == 254 || mark.Character == 168) {
        painter.drawRect(r);
        if (mark.Character == 254) {
            QPainterPath tick;
            tick.moveTo(r.left() + r.width() * 0.2, r.top() + r.height() * 0.55);
            tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.78);
            tick.lineTo(r.left() + r.width() * 0.82, r.top() + r.height() * 0.25);
            painter.drawPath(tick);
        }
    } else {
        const bool up = mark.Character == 233;
        QPolygonF arrow;
        const double cx = r.center().x();
        if (up) {
            arrow << QPointF(cx, r.top()) << QPointF(r.right(), r.center().y()) << QPointF(r.left(), r.center().y());
            // The shaft is a third of the width wide and half the height tall, below the centre
            // for the up arrow and above it for the down arrow.
            painter.fillRect(QRectF(cx - r.width() / 6, r.center().y(), r.width() / 3, r.height() / 2), mark.Colour);
        } else {
            arrow << QPointF(cx, r.bottom()) << QPointF(r.right(), r.center().y()) << QPointF(r.left(), r.center().y());
            painter.fillRect(QRectF(cx - r.width() / 6, r.top(), r.width() / 3, r.height() / 2), mark.Colour);
        }
        painter.setBrush(mark.Colour);
        painter.drawPolygon(arrow);
    }
    painter.restore();
}
} // namespace

class CheckListDelegate : public QStyledItemDelegate {
public:
    explicit CheckListDelegate(TFCheckListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    // A selected row is filled with the bar colour, any other row with the Base colour. Text
    // starts 8 pixels in, or boxSize + 8 pixels in when a check style is set.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect row = option.rect;
        painter->fillRect(row, selected ? m_list->m_barColor : m_list->palette().color(QPalette::Base));
        QColor textColour = selected ? m_list->palette().color(QPalette::HighlightedText)
                                     : m_list->palette().color(QPalette::Text);
        int x = row.left() + 8;
        if (m_list->m_checkStyle > 0) {
            CheckMark mark = m_list->MarkOf(m_list->IsItemChecked(index.row()));
            // A black mark on the selection bar takes the highlighted text colour so it stays
            // visible; a red mark keeps its colour.
            if (mark.Colour == QColor(Qt::black) && selected) {
                mark.Colour = m_list->palette().color(QPalette::HighlightedText);
            }
            DrawMark(*painter, m_list->CheckBoxRect(row), mark);
            x = row.left() + m_list->m_boxSize + 8;
        }
        painter->setPen(textColour);
        painter->setFont(m_list->font());
        painter->drawText(QRect(x, row.top(), row.right() - x, row.height()), Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data().toString());
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Every row is kRowHeight tall whatever the font; the list is set to uniform item sizes.
        return {QStyledItemDelegate::sizeHint(option, index).width(), TFCheckListBox::kRowHeight};
    }

private:
    TFCheckListBox* m_list;
};

TFCheckListBox::TFCheckListBox(QWidget* parent)
    : QListWidget(parent), m_barColor(palette().color(QPalette::Highlight)) {
    setItemDelegate(new CheckListDelegate(this));
    setUniformItemSizes(true);
    QFont listFont(QString::fromUtf8("宋体"));
    listFont.setPointSize(11);
    setFont(listFont);
}

void TFCheckListBox::SetBoxSize(int size) {
    // Only the top is clamped: 30 becomes 24, and small or negative sizes pass through unchanged.
    m_boxSize = std::min(size, kRowHeight);
    viewport()->update();
}

void TFCheckListBox::SetBarColor(const QColor& colour) {
    m_barColor = colour;
    viewport()->update();
}

void TFCheckListBox::SetCheckStyle(int style) {
    m_checkStyle = style;
    viewport()->update();
}

QStringList TFCheckListBox::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i) {
        items.append(item(i)->text());
    }
    return items;
}

void TFCheckListBox::SetItems(const QStringList& items) {
    clear();
    addItems(items);
}

// Not const, because the first read writes false into the item's check role. An index with no item
// reads as false.
bool TFCheckListBox::IsItemChecked(int index) {
    QListWidgetItem* entry = item(index);
    if (!entry) {
        return false;
    }
    const QVariant check = entry->data(kCheckRole);
    if (!check.isValid()) {
        entry->setData(kCheckRole, false);
        return false;
    }
    // Q_ASSERT_X checks only in debug builds; in a release build a non-bool value is read through
    // toBool.
    Q_ASSERT_X(check.typeId() == QMetaType::Bool, "TFCheckListBox", "an item's check slot holds something else");
    return check.toBool();
}

void TFCheckListBox::SetItemChecked(int index, bool value) {
    QListWidgetItem* entry = item(index);
    // Only the item's own rectangle is repainted, and only when the state changes. NotifyCheck
    // runs even when the value is unchanged or the index has no item.
    if (entry && IsItemChecked(index) != value) {
        entry->setData(kCheckRole, value);
        viewport()->update(visualItemRect(entry));
    }
    NotifyCheck(index);
}

void TFCheckListBox::ToggleItem(int index) { SetItemChecked(index, !IsItemChecked(index)); }

void TFCheckListBox::NotifyCheck(int index) {
    if (OnCheck) {
        OnCheck(*this, index);
    }
}

QRect TFCheckListBox::CheckBoxRect(const QRect& row) const {
    // The box is centred vertically with x fixed at 4. For example, a row at top 48 with height 24
    // and an 18-pixel box gives 48 + 3 = 51, so the box spans (4,51) to (21,68).
    const int top = row.top() + (row.height() - m_boxSize) / 2;
    return QRect(QPoint(4, top), QPoint(4 + m_boxSize - 1, top + m_boxSize - 1));
}

CheckMark TFCheckListBox::MarkOf(bool checked) const {
    const QColor red(Qt::red);
    const QColor black(Qt::black);
    switch (m_checkStyle) {
    case 1:
        return checked ? CheckMark{254, red} : CheckMark{168, black};
    case 2:
        // Styles 2 and 4 swap the checked and unchecked marks of styles 1 and 3. Any other style
        // gives an empty CheckMark.
        return checked ? CheckMark{168, black} : CheckMark{254, red};
    case 3:
        return checked ? CheckMark{233, red} : CheckMark{234, black};
    case 4:
        return checked ? CheckMark{234, black} : CheckMark{233, red};
    default:
        return {};
    }
}

void TFCheckListBox::CopySelectedItems(TFCheckListBox& source, TFCheckListBox& target) {
    const QStringList held = target.Items();
    for (int i = 0; i < source.count(); ++i) {
        QListWidgetItem* entry = source.item(i);
        // held is read once before the loop, while findItems sees items added during it, so two
        // selected source items with the same text are copied once.
        if (entry->isSelected() && !held.contains(entry->text()) && target.findItems(entry->text(), Qt::MatchExactly).isEmpty()) {
            target.addItem(entry->text());
        }
    }
}

void TFCheckListBox::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, so selection and the current item move before any toggle. A
    // press outside the box only selects.
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || m_checkStyle <= 0) {
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && CheckBoxRect(visualRect(index)).contains(event->position().toPoint())) {
        ToggleItem(index.row());
    }
}

void TFCheckListBox::keyPressEvent(QKeyEvent* event) {
    // Space is consumed here so the base class does not act on it too.
    if (event->key() == Qt::Key_Space && currentRow() >= 0) {
        event->accept();
        ToggleItem(currentRow());
        return;
    }
    QListWidget::keyPressEvent(event);
}

} // namespace corvane::controls
