// The grid over a client dataset served by a provider: packets fetched at
// the bottom arrive as inserted rows, and a detail grid shows the lines of
// the current master record.

#include "platform/ui/DBGrid.h"
#include "tests/platform/dataset/MemoryProvider.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

class GridOverProvider : public data::test::IdentityFixture {};

TEST_F(GridOverProvider, AFetchedPacketIsAnnouncedAsRowsAtTheEnd) {
    master.PacketSize = 1;
    master.Open();
    data::DataSource source(&master);
    DBGrid grid;
    grid.SetDataSource(&source);
    ASSERT_EQ(grid.Model().rowCount(), 1);
    QSignalSpy inserted(&grid.Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&grid.Model(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(grid.Model().canFetchMore({}));
    grid.Model().fetchMore({});
    EXPECT_EQ(grid.Model().rowCount(), 2);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(master.RecNo(), 1) << "fetching does not move the cursor";
    EXPECT_EQ(grid.Model().DisplayText(1, 0), "02");
}

TEST_F(GridOverProvider, ADetailGridShowsTheLinesOfTheCurrentMaster) {
    OpenBoth();
    data::DataSource masterSource(&master);
    data::DataSource lineSource(&body);
    DBGrid lines;
    lines.SetDataSource(&lineSource);
    lines.SetSelected({"NB002", "NB003"});
    ASSERT_EQ(lines.Model().rowCount(), 2);
    EXPECT_EQ(lines.Model().DisplayText(1, 1), "A02");
    QSignalSpy reset(&lines.Model(), &QAbstractItemModel::modelReset);
    master.Next();
    EXPECT_EQ(lines.Model().rowCount(), 1);
    EXPECT_EQ(lines.Model().DisplayText(0, 1), "A01");
    EXPECT_EQ(reset.count(), 1) << "the lines of another master are a new list";
    master.Next();
    EXPECT_EQ(lines.Model().rowCount(), 0);
}

} // namespace
} // namespace corvane::ui
