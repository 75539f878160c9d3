// What a grid over many rows needs from a dataset: row-level notifications,
// reads of any row that leave the cursor and the read position alone, the
// record being inserted as a row of the grid, positions of bookmarks, and
// packets fetched without posting the edit in progress.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataLink.h"

#include "tests/platform/dataset/MemoryProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace corvane::data {
namespace {

// Writes every row hook down as text: "I3-3" rows inserted, "R1-1" removed,
// "C2-2" changed, "M0>2" moved, "*" everything changed.
class RowLog : public DataLink {
public:
    // One string per hook call, in the order the calls came.
    std::vector<std::string> Events;

protected:
    void DataSetChanged() override { Events.push_back("*"); }
    // Scrolls are ignored, so the log holds only row hooks and full changes.
    void DataSetScrolled(int /*distance*/) override {}
    void RowsInserted(uint32_t first, uint32_t last) override { Add("I", first, last); }
    void RowsRemoved(uint32_t first, uint32_t last) override { Add("R", first, last); }
    void RowsChanged(uint32_t first, uint32_t last) override { Add("C", first, last); }
    void RowMoved(uint32_t from, uint32_t to) override { Events.push_back("M" + std::to_string(from) + ">" + std::to_string(to)); }

private:
    // Ranges are inclusive, so a single row is written "I3-3".
    void Add(const char* kind, uint32_t first, uint32_t last) {
        Events.push_back(kind + std::to_string(first) + "-" + std::to_string(last));
    }
};

class GridSupport : public test::IdentityFixture {
protected:
    // Linking after the dataset is open and clearing the log means only the action's own events
    // are compared.
    void Attach() {
        source.SetDataSet(&master);
        log.SetDataSource(&source);
        log.Events.clear();
    }
    // Joins one field of every displayed row with commas. An inserted row with the field still
    // empty shows as an empty entry, as in "01,02,03,".
    std::string Texts(const char* field) {
        std::string text;
        for (uint32_t i = 0; i < master.DisplayCount(); ++i) {
            // While the scope lives, field reads come from display row i and the cursor does not
            // move.
            DataSet::ReadScope scope(master, i);
            text += (i ? "," : "") + master.FieldByName(field).AsString();
        }
        return text;
    }

    DataSource source;
    RowLog log;
};

struct RowEventCase {
    const char* Name;
    const char* Order; // index field names of the master
    std::function<void(ClientDataSet& master)> Action;
    std::vector<std::string> Events;
    const char* Codes; // NA001 of every row a grid shows afterwards
};

void PrintTo(const RowEventCase& c, std::ostream* os) { *os << c.Name; }

const RowEventCase kRowEvents[] = {
    {"append", "", [](ClientDataSet& m) { m.Append(); }, {"I3-3"}, "01,02,03,"},
    {"append and post", "",
     [](ClientDataSet& m) {
         // The appended row is announced at display row 3 when created, then reported changed when
         // posted with "00".
         m.Append();
         m.FieldByName("NA001").SetAsString("00");
         m.Post();
     },
     {"I3-3", "C3-3"}, "01,02,03,00"},
    {"insert in the middle and cancel", "",
     [](ClientDataSet& m) {
         // The insert before display row 1 is announced and then removed on Cancel, leaving the
         // rows as they were.
         m.Next();
         m.Insert();
         m.Cancel();
     },
     {"I1-1", "R1-1"}, "01,02,03"},
    {"edit and post", "",
     [](ClientDataSet& m) {
         m.Next();
         m.Edit();
         m.FieldByName("NA002").SetAsString("x");
         m.Post();
     },
     {"C1-1"}, "01,02,03"},
    {"edit and cancel", "",
     [](ClientDataSet& m) {
         // Cancelling an edit reports the row as changed, since its shown values revert.
         m.Edit();
         m.FieldByName("NA002").SetAsString("x");
         m.Cancel();
     },
     {"C0-0"}, "01,02,03"},
    {"delete", "",
     [](ClientDataSet& m) {
         m.Next();
         m.Delete();
     },
     {"R1-1"}, "01,03"},
    {"post that moves a row in a sorted view", "NA001",
     [](ClientDataSet& m) {
         // In NA001 order, changing "01" to "09" moves the row from 0 to 2, and it is reported
         // changed at its new place.
         m.Edit();
         m.FieldByName("NA001").SetAsString("09");
         m.Post();
     },
     {"M0>2", "C2-2"}, "02,03,09"},
    {"insert into a sorted view", "NA002",
     [](ClientDataSet& m) {
         // The insert appears at row 0. Posted as "Student", it sorts between "Staff" and
         // "Worker", so it moves to row 2.
         m.Insert();
         m.FieldByName("NA001").SetAsString("00");
         m.FieldByName("NA002").SetAsString("Student");
         m.Post();
     },
     {"I0-0", "M0>2", "C2-2"}, "03,01,00,02"},
    {"insert cancelled by the new record handler", "",
     [](ClientDataSet& m) {
         // A new-record handler that cancels removes the announced row again.
         m.OnNewRecord = [](DataSet& d) { d.Cancel(); };
         m.Insert();
     },
     {"I0-0", "R0-0"}, "01,02,03"},
    {"insert refused by the new record handler", "",
     [](ClientDataSet& m) {
         // A throwing handler also undoes the insert before the exception reaches the caller.
         m.OnNewRecord = [](DataSet&) { throw std::runtime_error("no new records here"); };
         EXPECT_THROW(m.Insert(), std::runtime_error);
     },
     {"I0-0", "R0-0"}, "01,02,03"},
    {"a new order changes everything", "", [](ClientDataSet& m) { m.SetIndexFieldNames("NA002"); }, {"*"},
     "03,01,02"},
};

class RowEvents : public GridSupport, public testing::WithParamInterface<RowEventCase> {};

TEST_P(RowEvents, TellOnlyTheRowsThatChanged) {
    const RowEventCase& c = GetParam();
    // An empty order leaves the rows in the packet's order.
    master.SetIndexFieldNames(c.Order);
    master.Open();
    Attach();
    c.Action(master);
    EXPECT_EQ(log.Events, c.Events);
    EXPECT_EQ(Texts("NA001"), c.Codes);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowEvents, testing::ValuesIn(kRowEvents),
                         [](const testing::TestParamInfo<RowEventCase>& info) {
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(GridSupport, AReadScopeComesBackWhenAGetTextHandlerThrows) {
    master.Open();
    master.Next();
    Field& name = master.FieldByName("NA002");
    // The handler throws only for the row whose NA001 is "03".
    name.OnGetText = [](Field& field, std::string& text, bool) {
        if (field.DataSet().FieldByName("NA001").AsString() == "03") {
            throw std::runtime_error("no text");
        }
        text = field.AsString();
    };
    {
        // Scopes nest. When the inner scope for row 2 unwinds through the exception, reads go back
        // to the outer scope's row 0, "Staff".
        DataSet::ReadScope outer(master, 0);
        EXPECT_EQ(name.DisplayText(), "Staff");
        try {
            DataSet::ReadScope inner(master, 2);
            (void)name.DisplayText();
            ADD_FAILURE() << "the handler did not throw";
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(name.DisplayText(), "Staff");
    }
    // Once every scope has closed there is no read position, and reads follow the cursor on row 2,
    // "Worker".
    EXPECT_EQ(master.ReadPosition(), kNoRow);
    EXPECT_EQ(name.DisplayText(), "Worker");
    EXPECT_EQ(master.RecNo(), 2);
}

TEST_F(GridSupport, TheRecordBeingInsertedIsARowOfTheGrid) {
    master.Open();
    master.Next();
    master.Insert();
    master.FieldByName("NA001").SetAsString("15");
    // The unposted record counts as a display row at the cursor's position 1, between "01" and
    // "02".
    EXPECT_EQ(master.DisplayCount(), 4u);
    EXPECT_EQ(master.DisplayPosition(), 1u);
    EXPECT_EQ(Texts("NA001"), "01,15,02,03");
    // A grid link's window holds the new row and all its neighbours.
    DataSource ds(&master);
    RowLog grid;
    grid.SetDataSource(&ds);
    // Ten buffers exceed the four rows, so the window holds them all, with the new row active in
    // slot 1.
    grid.SetBufferCount(10);
    EXPECT_EQ(grid.RecordCount(), 4);
    EXPECT_EQ(grid.ActiveRecord(), 1);
    std::string shown;
    for (int i = 0; i < grid.RecordCount(); ++i) {
        grid.SetActiveRecord(i);
        shown += master.FieldByName("NA001").AsString() + ";";
    }
    grid.RestoreActiveRecord();
    EXPECT_EQ(shown, "01;15;02;03;");
    // After Cancel, the appended row becomes display row 3, so the window again has four rows with
    // slot 3 active.
    master.Cancel();
    master.Append();
    EXPECT_EQ(grid.RecordCount(), 4);
    EXPECT_EQ(grid.ActiveRecord(), 3);
}

TEST_F(GridSupport, PositionsOfBookmarksCountTheRecordBeingInserted) {
    // Adds 197 rows, for 200 in all.
    for (int i = 4; i <= 200; ++i) {
        provider->AddRow({std::to_string(1000 + i), "Type", "", 0.0});
    }
    master.Open();
    master.Last();
    const Bookmark last = master.GetBookmark();
    master.First();
    // Positions count from zero, so the last of 200 rows is at 199.
    EXPECT_EQ(master.RecordPosition(last), 199);
    master.Next();
    // Inserting at position 1 pushes every later row down, so the last row moves to 200.
    master.Insert();
    EXPECT_EQ(master.RecordPosition(last), 200);
    // The unposted record at position 1 has no bookmark, and neither does position 201, past the
    // end.
    EXPECT_FALSE(master.BookmarkAt(1).IsValid());
    EXPECT_EQ(master.BookmarkAt(200).Row, last.Row);
    EXPECT_FALSE(master.BookmarkAt(201).IsValid());
    master.Cancel();
    // Cancel takes the inserted row out again, so the last row returns to 199.
    EXPECT_EQ(master.BookmarkAt(199).Row, last.Row);
    // Deleting the row at the cursor moves the last row to 198. An empty bookmark has position -1.
    master.Delete();
    EXPECT_EQ(master.RecordPosition(last), 198);
    EXPECT_EQ(master.RecordPosition({}), -1);
}

TEST(GridPackets, FetchingThePacketAfterAnEditKeepsTheEdit) {
    auto host = std::make_shared<ProviderHost>();
    auto provider = std::make_shared<test::MemoryProvider>(test::IdentityLayout());
    for (int i = 1; i <= 5; ++i) {
        provider->AddRow({"0" + std::to_string(i), "Type", "", 0.0});
    }
    host->Register("pvd", provider);
    ClientDataSet master("cdsMain");
    master.SetRemoteServer(host);
    master.SetProviderName("pvd");
    // Each packet brings two rows, so Open fetches only rows "01" and "02".
    master.PacketSize = 2;
    master.Open();
    DataSource source(&master);
    RowLog log;
    log.SetDataSource(&source);
    // The appended row sits at display position 2, after the two fetched rows.
    master.Append();
    master.FieldByName("NA001").SetAsString("09");
    log.Events.clear();
    // The next packet adds two rows, announced as display rows 2-3 ahead of the insert. The insert
    // stays in Insert with its value and moves to position 4.
    EXPECT_EQ(master.GetNextPacket(), 2);
    EXPECT_EQ(master.State(), DataSetState::Insert);
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "09");
    EXPECT_EQ(log.Events, (std::vector<std::string>{"I2-3"}));
    EXPECT_EQ(master.DisplayPosition(), 4u);
    // Posting keeps the new row after the four fetched rows, at RecNo 5, and records it as one
    // pending change.
    master.Post();
    EXPECT_EQ(master.RecNo(), 5);
    EXPECT_EQ(master.ChangeCount(), 1);
}

} // namespace
} // namespace corvane::data
