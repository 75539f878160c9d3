/*
 * Lays out the aligned children of a container by hand. Each child's alignment is kept as a
 * dynamic property, and ArrangeAligned places the children edge by edge into a shrinking free
 * rectangle. One AlignWatcher per container, found again by its object name, re-runs that
 * arrangement when the container or a watched child is resized, shown or hidden, or when the
 * container loses a child. A flag property on the container marks an arrangement in progress, so
 * the resizes it causes do not start another.
 */
#include "platform/ui/AlignLayout.h"

#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>
#include <vector>

namespace corvane::ui {

namespace {

// Dynamic property holding the TAlign as an int; a widget that never had it set reads as alNone.
constexpr const char* kAlignProperty = "Align";
// Set on the container only while ArrangeAligned places children, so the resize events that
// placing causes do not re-enter it.
constexpr const char* kArrangingProperty = "_corvaneArranging";
// Indexed by the TAlign value: position i holds the name of the alignment whose int is i, which is
// what AlignFromName returns.
constexpr std::array<const char*, 6> kAlignNames = {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"};

// Watches a container and its aligned children; one per container.
class AlignWatcher : public QObject {
public:
    // Parented to the container, so it is deleted with it; the object name is how WatcherOf finds
    // it again.
    explicit AlignWatcher(QWidget* container) : QObject(container), m_container(container) {
        setObjectName(QStringLiteral("_alignWatcher"));
        container->installEventFilter(this);
    }

    // Each child gets the filter at most once, however often it is aligned or arranged.
    void Watch(QWidget* child) {
        if (!m_watched.contains(child)) {
            m_watched.append(child);
            child->installEventFilter(this);
        }
    }

    // A resize, show or hide of the container or of any watched child re-arranges. ChildRemoved
    // counts only when the container itself lost a child. Returning false lets every event go on
    // to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ChildRemoved:
            if (watched == m_container || event->type() != QEvent::ChildRemoved) {
                if (m_container && !m_container->property(kArrangingProperty).toBool()) {
                    ArrangeAligned(m_container);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> m_container;
    QList<QPointer<QWidget>> m_watched;
};

// Reusing the existing direct-child watcher keeps one per container; only the first call for a
// container creates it.
AlignWatcher* WatcherOf(QWidget* container) {
    auto* watcher = container->findChild<AlignWatcher*>(QStringLiteral("_alignWatcher"), Qt::FindDirectChildrenOnly);
    return watcher ? watcher : new AlignWatcher(container);
}

} // namespace

// A missing property reads as 0, and any value outside the enum, such as 7 or -1, falls back to
// alNone.
TAlign AlignOf(const QWidget* widget) {
    const int value = widget ? widget->property(kAlignProperty).toInt() : 0;
    return value >= 0 && value <= static_cast<int>(TAlign::alClient) ? static_cast<TAlign>(value) : TAlign::alNone;
}

// Without a parent widget only the property is stored. Setting alNone still watches the widget and
// re-arranges, but the widget keeps its own geometry.
void SetAlign(QWidget* widget, TAlign align) {
    if (!widget) {
        return;
    }
    widget->setProperty(kAlignProperty, static_cast<int>(align));
    if (QWidget* parent = widget->parentWidget()) {
        WatcherOf(parent)->Watch(widget);
        ArrangeAligned(parent);
    }
}

// Compares without regard to case, so "ALTOP" gives 1.
int AlignFromName(const QString& name) {
    for (size_t i = 0; i < kAlignNames.size(); ++i) {
        if (name.compare(QLatin1String(kAlignNames[i]), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ArrangeAligned(QWidget* container) {
    if (!container) {
        return;
    }
    // One list per TAlign value; the alNone slot stays empty.
    std::vector<QWidget*> byKind[6];
    for (QObject* object : container->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Windows and explicitly hidden children take no room.
        if (!child || child->isWindow() || child->isHidden()) {
            continue;
        }
        const TAlign align = AlignOf(child);
        if (align != TAlign::alNone) {
            // Aligned children found here are watched too, including those whose property was set
            // without SetAlign.
            WatcherOf(container)->Watch(child);
            byKind[static_cast<int>(align)].push_back(child);
        }
    }
    auto sortBy = [](std::vector<QWidget*>& list, auto key) {
        std::stable_sort(list.begin(), list.end(), [&](QWidget* a, QWidget* b) { return key(a) < key(b); });
    };
    // Tops sort from the highest and lefts from the leftmost. Bottoms and rights sort by their
    // negated far edge, so the lowest or rightmost comes first. stable_sort keeps child order on
    // ties.
    sortBy(byKind[int(TAlign::alTop)], [](QWidget* w) { return w->y(); });
    sortBy(byKind[int(TAlign::alBottom)], [](QWidget* w) { return -(w->y() + w->height()); });
    sortBy(byKind[int(TAlign::alLeft)], [](QWidget* w) { return w->x(); });
    sortBy(byKind[int(TAlign::alRight)], [](QWidget* w) { return -(w->x() + w->width()); });

    // The flag stays set until every child is placed, so the watcher ignores the resizes below.
    container->setProperty(kArrangingProperty, true);
    // Example for a 200x100 contents rect: a top child 20 high goes to y 0 and leaves top 20. A
    // bottom child 30 high goes to y 70 (bottom is inclusive: 99 + 1 - 30) and leaves bottom 69.
    // Lefts and rights then get height 50.
    QRect free = container->contentsRect();
    for (QWidget* w : byKind[int(TAlign::alTop)]) {
        w->setGeometry(free.left(), free.top(), free.width(), w->height());
        free.setTop(free.top() + w->height());
    }
    for (QWidget* w : byKind[int(TAlign::alBottom)]) {
        w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
        free.setBottom(free.bottom() - w->height());
    }
    // Tops and bottoms taller than the container make the free height negative; it is clamped to
    // zero.
    const int height = std::max(0, free.height());
    for (QWidget* w : byKind[int(TAlign::alLeft)]) {
        w->setGeometry(free.left(), free.top(), w->width(), height);
        free.setLeft(free.left() + w->width());
    }
    for (QWidget* w : byKind[int(TAlign::alRight)]) {
        w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), height);
        free.setRight(free.right() - w->width());
    }
    // Every client child gets the same remaining rectangle, so several client children overlap.
    for (QWidget* w : byKind[int(TAlign::alClient)]) {
        w->setGeometry(free.left(), free.top(), std::max(0, free.width()), height);
    }
    container->setProperty(kArrangingProperty, false);
}

} // namespace corvane::ui
