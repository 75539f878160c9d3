// The container layout: aligned controls share the parent's area in the
// platform's order and follow resizing and hiding.

#include "platform/ui/AlignLayout.h"
#include "platform/ui/PropertyText.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

// A 400 by 300 form. The toolbar and the header are both top-aligned but are aligned in reverse
// order, and the header's starting top (50) lies below the toolbar's (0), so the stacking must
// follow the tops. The control named fixed is never aligned and must keep its geometry.
struct AlignedForm {
    AlignedForm() {
        form.resize(400, 300);
        toolbar->setGeometry(0, 0, 10, 30);
        header->setGeometry(0, 50, 10, 40);
        status->setGeometry(0, 0, 10, 20);
        tree->setGeometry(0, 0, 100, 10);
        grid->setGeometry(33, 33, 1, 1);
        fixed->setGeometry(7, 8, 9, 10);
        SetAlign(header, TAlign::alTop);
        SetAlign(toolbar, TAlign::alTop);
        SetAlign(status, TAlign::alBottom);
        SetAlign(tree, TAlign::alLeft);
        SetAlign(grid, TAlign::alClient);
        form.show();
    }
    QWidget form;
    QWidget* toolbar = new QWidget(&form);
    QWidget* header = new QWidget(&form);
    QWidget* status = new QWidget(&form);
    QWidget* tree = new QWidget(&form);
    QWidget* grid = new QWidget(&form);
    QWidget* fixed = new QWidget(&form);
};

// Tops stack by their starting top: toolbar from 0 to 30, then header from 30 to 70. Status sits
// at 300-20=280. Tree keeps its width of 100 and spans 70 to 280 (height 210). The client gets the
// rest: x 100 to 400, height 210.
TEST(AlignLayout, StacksTopsByTheirTopThenBottomsLeftsAndClient) {
    AlignedForm f;
    EXPECT_EQ(f.toolbar->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(f.header->geometry(), QRect(0, 30, 400, 40));
    EXPECT_EQ(f.status->geometry(), QRect(0, 280, 400, 20));
    EXPECT_EQ(f.tree->geometry(), QRect(0, 70, 100, 210));
    EXPECT_EQ(f.grid->geometry(), QRect(100, 70, 300, 210));
    EXPECT_EQ(f.fixed->geometry(), QRect(7, 8, 9, 10));
}

TEST(AlignLayout, FollowsResizingAndHiding) {
    AlignedForm f;
    f.form.resize(500, 400);
    // At 500 by 400 the client is 500-100=400 wide and 400-70-20=310 high.
    EXPECT_EQ(f.grid->geometry(), QRect(100, 70, 400, 310));
    f.header->hide();
    // Hiding the header closes its 40-pixel gap, so the left and client controls start right under
    // the 30-pixel toolbar.
    EXPECT_EQ(f.tree->geometry(), QRect(0, 30, 100, 350));
    EXPECT_EQ(f.grid->geometry(), QRect(100, 30, 400, 350));
    f.header->show();
    EXPECT_EQ(f.grid->geometry(), QRect(100, 70, 400, 310));
    // A taller toolbar pushes the header down to the toolbar's new bottom.
    f.toolbar->resize(400, 50);
    EXPECT_EQ(f.header->y(), 50);
}

// The layout document names the alignment as text. alBottom spans the 200-wide form at 100-25=75.
// alNone frees the panel, so a later resize leaves it where it was.
TEST(AlignLayout, IsSetByNameFromTheLayoutDocument) {
    QWidget form;
    form.resize(200, 100);
    auto* panel = new QWidget(&form);
    panel->setGeometry(0, 0, 10, 25);
    form.show();
    ASSERT_TRUE(SetPropertyFromText(panel, "Align", "alBottom"));
    EXPECT_EQ(panel->geometry(), QRect(0, 75, 200, 25));
    ASSERT_TRUE(SetPropertyFromText(panel, "Align", "alNone"));
    form.resize(300, 300);
    EXPECT_EQ(panel->geometry(), QRect(0, 75, 200, 25));
}

} // namespace
} // namespace corvane::ui
