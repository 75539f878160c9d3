#include "module/controls/ExtPageControl.h"

#include <QLabel>
#include <QEvent>
#include <QPainter>
#include <QStylePainter>

#include <map>
#include <utility>
#include <vector>

namespace corvane::controls {

namespace {

// Draws the tabs itself: OnDrawTab when bound, else caption colours.
class ExtTabBar : public QTabBar {
public:
    explicit ExtTabBar(TExtPageControl* owner) : QTabBar(owner), m_owner(owner) {}

    // Shows or hides one tab and gives the bar the width the page control would give it: as wide as its
    // tabs, at most `room`. The bar is made wide enough before a tab is shown: laid out at its old width
    // the tabs would overflow it, and its scroll buttons would be shown only to be hidden again.
    void ShowTab(int index, bool visible, int room) {
        if (visible) {
            const int wider = std::min(width() + tabSizeHint(index).width(), room);
            if (wider > width()) {
                resize(wider, height());
            }
        }
        setTabVisible(index, visible);
        const int wanted = std::min(sizeHint().width(), room);
        if (wanted != width()) {
            resize(wanted, height());
        }
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        int visibleIndex = 0;
        for (int i = 0; i < count(); ++i) {
            if (!isTabVisible(i)) {
                continue;
            }
            QRect rect = tabRect(i);
            const bool active = i == currentIndex();
            if (m_owner->OnDrawTab) {
                m_owner->OnDrawTab(*m_owner, visibleIndex, rect, active);
            } else {
                QFont font = this->font();
                font.setBold(active);
                QColor brush = palette().color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
                QColor text = palette().color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
                if (!active) {
                    brush = palette().color(QPalette::Button);
                    text = palette().color(QPalette::ButtonText);
                }
                if (active) {
                    rect.adjust(2, 2, -2, -2);
                }
                painter.fillRect(rect, brush);
                if (!active) {
                    rect.setTop(rect.top() + 2);
                }
                painter.setFont(font);
                painter.setPen(text);
                const TTabSheet* page = m_owner->PageForTabIndex(visibleIndex);
                painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, page ? page->Caption() : QString());
            }
            ++visibleIndex;
        }
    }

    // Measuring a caption shapes its text, and the tab bar asks for every tab's size several times
    // whenever it lays itself out (a tab shown or hidden): each tab's size is kept with the caption it
    // was measured for, until the font, the style or the shape of the tabs changes.
    QSize tabSizeHint(int index) const override {
        if (shape() != m_sizesShape) {
            m_sizes.clear();
            m_sizesShape = shape();
        }
        if (index < 0) {
            return QTabBar::tabSizeHint(index);
        }
        const QString caption = tabText(index);
        const auto slot = static_cast<size_t>(index);
        if (slot < m_sizes.size() && m_sizes[slot].first == caption && m_sizes[slot].second.isValid()) {
            return m_sizes[slot].second;
        }
        QSize size = QTabBar::tabSizeHint(index);
        QFont bold = font();
        bold.setBold(true);
        size.setWidth(std::max(size.width(), QFontMetrics(bold).horizontalAdvance(caption) + 24));
        if (slot >= m_sizes.size()) {
            m_sizes.resize(slot + 1);
        }
        m_sizes[slot] = {caption, size};
        return size;
    }

    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_sizes.clear();
        }
        QTabBar::changeEvent(event);
    }

private:
    TExtPageControl* m_owner;
    // Per tab index: the caption measured and its size. A tab moved to another index is measured anew.
    mutable std::vector<std::pair<QString, QSize>> m_sizes;
    mutable Shape m_sizesShape = RoundedNorth;
};

} // namespace

// ---- TTabSheet ----

TTabSheet::TTabSheet(TExtPageControl* pageControl, const QString& name, const QString& caption)
    : QWidget(pageControl), m_pageControl(pageControl) {
    setObjectName(name);
    pageControl->addTab(this, caption);
}

QString TTabSheet::Caption() const {
    const int index = PageIndex();
    return index >= 0 ? m_pageControl->tabText(index) : QString();
}

void TTabSheet::SetCaption(const QString& caption) {
    const int index = PageIndex();
    if (index >= 0) {
        m_pageControl->setTabText(index, caption);
    }
}

bool TTabSheet::TabVisible() const {
    const int index = PageIndex();
    return index >= 0 && m_pageControl->isTabVisible(index);
}

void TTabSheet::SetTabVisible(bool visible) {
    const int index = PageIndex();
    // Setting a tab to what it is would lay the whole tab bar out again.
    if (index < 0 || m_pageControl->isTabVisible(index) == visible) {
        return;
    }
    auto* bar = static_cast<ExtTabBar*>(m_pageControl->tabBar());
    if (bar->isVisible() && m_pageControl->currentIndex() != index && bar->x() == 0) {
        // A tab other than the current one on a bar on screen: only the bar changes (its tabs and its
        // width), not the pages, so the bar is given its new width itself and the page control's
        // relayout of every part of it is left to the layout pass the bar asks for.
        bar->ShowTab(index, visible, m_pageControl->width());
        return;
    }
    m_pageControl->setTabVisible(index, visible);
}

int TTabSheet::PageIndex() const { return m_pageControl ? m_pageControl->indexOf(this) : -1; }

void TTabSheet::SetPageEnabled(bool enabled) {
    // isHidden: hidden by the page control (not the current page), not merely inside a hidden window.
    if (isHidden()) {
        const bool own = !testAttribute(Qt::WA_ForceDisabled);
        m_pendingEnabled = enabled == own ? std::nullopt : std::optional<bool>(enabled);
        return;
    }
    m_pendingEnabled.reset();
    setEnabled(enabled);
}

bool TTabSheet::PageEnabled() const {
    return m_pendingEnabled.value_or(!testAttribute(Qt::WA_ForceDisabled));
}

void TTabSheet::setVisible(bool visible) {
    if (visible && m_pendingEnabled) {
        const bool enabled = *m_pendingEnabled;
        m_pendingEnabled.reset();
        setEnabled(enabled);
    }
    QWidget::setVisible(visible);
}

void SetPageEnabled(QWidget* page, bool enabled) {
    if (auto* sheet = qobject_cast<TTabSheet*>(page)) {
        sheet->SetPageEnabled(enabled);
    } else if (page) {
        page->setEnabled(enabled);
    }
}

// ---- TExtPageControl ----

TExtPageControl::TExtPageControl(QWidget* parent) : QTabWidget(parent) {
    setTabBar(new ExtTabBar(this));
    setFocusPolicy(Qt::NoFocus);
}

TTabSheet* TExtPageControl::Pages(int index) const { return qobject_cast<TTabSheet*>(widget(index)); }

TTabSheet* TExtPageControl::ActivePage() const { return qobject_cast<TTabSheet*>(currentWidget()); }

void TExtPageControl::SetActivePage(TTabSheet* page) { setCurrentWidget(page); }

TTabSheet* TExtPageControl::PageForTabIndex(int tabIndex) const {
    int visible = 0;
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) {
            continue;
        }
        if (visible == tabIndex) {
            return Pages(i);
        }
        ++visible;
    }
    return nullptr;
}

void TExtPageControl::CollectLastControls(QStringList& names, QWidget*& lastControl) const {
    names.clear();
    lastControl = nullptr;
    const int pages = std::min(count(), 16);
    // The tab order of the window: the position in its focus chain.
    std::map<const QWidget*, int> tabOrder;
    if (QWidget* window = this->window()) {
        int position = 0;
        QWidget* widget = window;
        do {
            tabOrder.emplace(widget, position++);
            widget = widget->nextInFocusChain();
        } while (widget && widget != window && position < 100000);
    }
    int last = pages - 1;
    if (last >= 0 && Pages(last) && Pages(last)->objectName().compare(QLatin1String("TbsBrowse"), Qt::CaseInsensitive) == 0) {
        --last;
        if (last >= 0 && Pages(last) && Pages(last)->objectName().compare(QLatin1String("TbsUDF"), Qt::CaseInsensitive) == 0) {
            --last;
        }
    } else if (last >= 0 && Pages(last) &&
               Pages(last)->objectName().compare(QLatin1String("TbsUDF"), Qt::CaseInsensitive) == 0) {
        --last;
    }
    for (int i = 0; i <= last; ++i) {
        QWidget* page = widget(i);
        QWidget* kept = nullptr;
        int keptOrder = -1;
        for (QObject* child : page->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            // Labels are drawn on their page, not windowed controls with a tab order. A control counts by
            // its own enabled flag: the edit pages themselves are disabled while browsing.
            if (!control || qobject_cast<QLabel*>(control) || control->isHidden() || !control->isEnabledTo(page) ||
                control->isWindow()) {
                continue;
            }
            const auto found = tabOrder.find(control);
            const int order = found == tabOrder.end() ? -1 : found->second;
            if (!kept || order > keptOrder) {
                kept = control;
                keptOrder = order;
            }
        }
        if (kept) {
            names.append(kept->objectName());
            lastControl = kept;
        }
    }
}

} // namespace corvane::controls
