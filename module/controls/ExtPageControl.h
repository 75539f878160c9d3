// The page control of the work windows, with tabs that can be hidden
// (TabVisible of a page), owner-drawn tabs (OnDrawTab, or the default
// caption colours with a bold active tab), and CollectLastControls, which
// finds the last control of each edit page for the Enter-key walk.
//
// A page is a TTabSheet: its published Caption, TabVisible and PageIndex are
// set by name like any other property. Tab indexes count visible tabs only.
//
// SetPageEnabled gives a page that is not showing its new state only when it
// is shown next: nobody can see or reach its controls until then.
#pragma once

#include <QPointer>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <optional>

namespace corvane::controls {

class TExtPageControl;

class TTabSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
    Q_PROPERTY(int PageIndex READ PageIndex)

public:
    // Adds the page at the end of the control's pages.
    TTabSheet(TExtPageControl* pageControl, const QString& name, const QString& caption);

    QString Caption() const;
    void SetCaption(const QString& caption);
    bool TabVisible() const;
    void SetTabVisible(bool visible);
    int PageIndex() const;
    TExtPageControl* PageControl() const { return m_pageControl; }

    // Enables or disables the page with its controls. Every page but the current one is hidden, and a
    // state change of the window would otherwise walk each control of pages nobody sees (the browse
    // page's grid alone is about twenty widgets): a hidden page keeps the new state and takes it just
    // before it is shown.
    void SetPageEnabled(bool enabled);
    // The page's own enabled state, as it is or as it will be when the page shows.
    bool PageEnabled() const;

    void setVisible(bool visible) override;

private:
    QPointer<TExtPageControl> m_pageControl;
    std::optional<bool> m_pendingEnabled;
};

// TTabSheet::SetPageEnabled for a tab sheet; any other widget is enabled or disabled at once.
void SetPageEnabled(QWidget* page, bool enabled);

class TExtPageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TExtPageControl(QWidget* parent = nullptr);

    int PageCount() const { return count(); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    // The page whose tab is the `tabIndex`-th visible tab; null when there is none.
    TTabSheet* PageForTabIndex(int tabIndex) const;

    // The name of the last control of each edit page, and the last of them all.
    void CollectLastControls(QStringList& names, QWidget*& lastControl) const;

    std::function<void(TExtPageControl& control, int tabIndex, const QRect& rect, bool active)> OnDrawTab;
};

} // namespace corvane::controls
