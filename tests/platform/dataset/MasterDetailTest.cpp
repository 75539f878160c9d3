// A master with its lines: pending line changes crossed with every move of
// the master, the walk that copies the master key into new lines, field
// objects that bound lines and clones keep across a reopen, cursors on shared
// rows, lookups of calculated fields, a key held by another line and applying
// from the lines.

#include "platform/dataset/ClientDataSet.h"

#include "tests/platform/dataset/MemoryProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace corvane::data {
namespace {

class MasterDetail : public test::IdentityFixture {};

// The line of a delta (at any depth) whose column `col` holds `value`.
const DeltaRow* FindLine(const std::vector<DeltaRow>& rows, int col, const std::string& value) {
    // Searches depth first. Each line list under a row is scanned itself before the search goes
    // into that list's own nested lines, so a match nearer the top is returned first. An empty
    // rows vector, or no match at any depth, returns nullptr.
    for (const DeltaRow& row : rows) {
        for (const auto& lines : row.Lines) {
            for (const DeltaRow& line : lines) {
                // The size and IsString checks skip rows whose Current is shorter than the column
                // or holds a non-text value there, so a number column never matches a text value.
                if (line.Current.size() > static_cast<size_t>(col) && line.Current[static_cast<size_t>(col)].IsString() &&
                    line.Current[static_cast<size_t>(col)].ToString() == value) {
                    return &line;
                }
            }
            // This recursion is what reaches lines of lines. It runs only after every line of the
            // current list has been tried.
            if (const DeltaRow* found = FindLine(lines, col, value)) {
                return found;
            }
        }
    }
    return nullptr;
}

// ---- a pending line change crossed with every move of the master ----

struct LineChange {
    const char* Name;
    std::function<void(ClientDataSet& body)> Start; // leaves the line in edit or insert, not posted
    const char* Number;                             // NB002 of the changed line
    // The status the sent line must carry: Modified for an edit of a line that was read, Inserted
    // for a new one.
    UpdateStatus Status;
};

struct MasterMove {
    const char* Name;
    // The bookmark is of the master's second row and is taken before the line change starts. Only
    // GotoBookmark uses it.
    std::function<void(ClientDataSet& master, const Bookmark& second)> Move;
};

// Each entry leaves a line of master 01 unposted with NB004 set to 0.875, which the test later
// reads back at column 3 of the sent line. New lines fill NB001 and NB002 because those fields are
// required.
const LineChange kLineChanges[] = {
    {"edit",
     [](ClientDataSet& b) {
         b.First();
         b.Edit();
         b.FieldByName("NB004").SetAsFloat(0.875);
     },
     "0001", UpdateStatus::Modified},
    {"append",
     [](ClientDataSet& b) {
         b.Append();
         b.FieldByName("NB001").SetAsString("01");
         b.FieldByName("NB002").SetAsString("0009");
         b.FieldByName("NB004").SetAsFloat(0.875);
     },
     "0009", UpdateStatus::Inserted},
    {"insert",
     [](ClientDataSet& b) {
         b.Last();
         b.Insert();
         b.FieldByName("NB001").SetAsString("01");
         b.FieldByName("NB002").SetAsString("0005");
         b.FieldByName("NB004").SetAsFloat(0.875);
     },
     "0005", UpdateStatus::Inserted},
};

// Each entry is an action on the master that must post the pending line before it takes effect.
// MoveBy(2) and SetRecNo(3) both land on the third row from the first. Locate expects to find
// master 02, and ApplyUpdates expects no errors.
const MasterMove kMasterMoves[] = {
    {"Next", [](ClientDataSet& m, const Bookmark&) { m.Next(); }},
    {"First", [](ClientDataSet& m, const Bookmark&) { m.First(); }},
    {"Last", [](ClientDataSet& m, const Bookmark&) { m.Last(); }},
    {"MoveBy", [](ClientDataSet& m, const Bookmark&) { m.MoveBy(2); }},
    {"SetRecNo", [](ClientDataSet& m, const Bookmark&) { m.SetRecNo(3); }},
    {"Locate", [](ClientDataSet& m, const Bookmark&) { EXPECT_TRUE(m.Locate("NA001", Variant("02"))); }},
    {"GotoBookmark", [](ClientDataSet& m, const Bookmark& second) { m.GotoBookmark(second); }},
    {"CheckBrowseMode", [](ClientDataSet& m, const Bookmark&) { m.CheckBrowseMode(); }},
    {"SetIndexFieldNames", [](ClientDataSet& m, const Bookmark&) { m.SetIndexFieldNames("NA002"); }},
    {"ApplyUpdates", [](ClientDataSet& m, const Bookmark&) { EXPECT_EQ(m.ApplyUpdates(0), 0); }},
};

using CrossCase = std::tuple<LineChange, MasterMove>;

// Combine crosses both tables, so the suite runs 3 line changes × 10 master actions = 30 cases.
class PendingLineChange : public MasterDetail, public testing::WithParamInterface<CrossCase> {};

TEST_P(PendingLineChange, IsPostedAndSentWhenTheMasterMoves) {
    const auto& [change, move] = GetParam();
    OpenBoth();
    master.Next();
    const Bookmark second = master.GetBookmark();
    master.First();
    change.Start(body);
    // A change in a line puts the master into Edit, and the cross only tests moves made from that
    // state.
    ASSERT_EQ(master.State(), DataSetState::Edit);

    move.Move(master, second);

    EXPECT_EQ(body.State(), DataSetState::Browse);
    EXPECT_EQ(master.State(), DataSetState::Browse);
    // When the move is ApplyUpdates the delta has already gone out. For every other move it is
    // sent here. Either way exactly one apply must have reached the provider.
    if (provider->Applied.empty()) {
        EXPECT_EQ(master.ApplyUpdates(0), 0);
    }
    ASSERT_EQ(provider->Applied.size(), 1u);
    // Column 1 of a line is NB002, the number each change names.
    const DeltaRow* line = FindLine(provider->Applied[0].Rows, 1, change.Number);
    ASSERT_NE(line, nullptr) << "the line was not sent";
    EXPECT_EQ(line->Status, change.Status);
    EXPECT_DOUBLE_EQ(line->Current[3].ToDouble(), 0.875);
    // A successful apply leaves the master's change log empty.
    EXPECT_EQ(master.ChangeCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(LineTimesMove, PendingLineChange,
                         testing::Combine(testing::ValuesIn(kLineChanges), testing::ValuesIn(kMasterMoves)),
                         [](const testing::TestParamInfo<CrossCase>& info) {
                             // The name joins the two parts, for example "append_GotoBookmark". No
                             // entry name has a space, so no other cleaning is needed.
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

TEST_F(MasterDetail, ALineThatCannotBePostedStopsTheMoveAndKeepsItsValues) {
    OpenBoth();
    body.Append();
    body.FieldByName("NB004").SetAsFloat(0.875); // NB001 and NB002 are required
    // Next must post the line first. The post fails on the empty required fields and the exception
    // escapes, so the master stays on row 1 and the line stays in insert with its typed value.
    EXPECT_THROW(master.Next(), EDatabaseError);
    EXPECT_EQ(master.RecNo(), 1);
    EXPECT_EQ(body.State(), DataSetState::Insert);
    EXPECT_DOUBLE_EQ(body.FieldByName("NB004").AsFloat(), 0.875);
}

// ---- the walk that copies the master key into new lines ----

TEST_F(MasterDetail, KeyWalkOverNewLinesOrderedByFlagVisitsEachLineOnce) {
    // Three new lines for the new master 04 get a placeholder NB001 and equal FLAG values. The
    // walk below edits NB001 in a view sorted by FLAG, and must neither skip nor revisit a line.
    OpenBoth();
    master.Append();
    master.FieldByName("NA001").SetAsString("04");
    for (const char* number : {"0001", "0002", "0003"}) {
        body.Append();
        body.FieldByName("NB001").SetAsString("~~");
        body.FieldByName("NB002").SetAsString(number);
        body.FieldByName("FLAG").SetAsFloat(-1);
        body.Post();
    }
    // All three lines hold FLAG -1, so every key in this index is equal and the walk's edits never
    // change it.
    body.SetIndexFieldNames("FLAG");
    int visited = 0;
    for (body.First(); !body.Eof(); body.Next()) {
        body.Edit();
        body.FieldByName("NB001").SetAsString("04");
        body.Post();
        ++visited;
    }
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(Codes(body, "NB001"), (std::vector<std::string>{"04", "04", "04"}));
    // Equal keys kept their order through every post.
    EXPECT_EQ(Codes(body, "NB002"), (std::vector<std::string>{"0001", "0002", "0003"}));
    // The master is posted before the apply, so the new master and its three lines go in the one
    // delta. Column 0 of each sent line must hold the copied key.
    master.Post();
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    for (const char* number : {"0001", "0002", "0003"}) {
        const DeltaRow* line = FindLine(provider->Applied[0].Rows, 1, number);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->Current[0].ToString(), "04") << number;
    }
}

// All three lines share NB001 "01". Changing NB003 keeps the line at RecNo 1, while changing NB001
// to "09" sorts it last: RecNo 3, giving the order 0002, 0003, 0001.
TEST_F(MasterDetail, PostInASortedViewMovesARecordOnlyWhenItsKeyChanged) {
    OpenBoth();
    body.SetIndexFieldNames("NB001");
    body.Append();
    body.FieldByName("NB001").SetAsString("01");
    body.FieldByName("NB002").SetAsString("0003");
    body.Post();
    EXPECT_EQ(Codes(body, "NB002"), (std::vector<std::string>{"0001", "0002", "0003"}));
    body.First();
    body.Edit();
    body.FieldByName("NB003").SetAsString("B01"); // not a key field
    body.Post();
    EXPECT_EQ(body.RecNo(), 1);
    body.Edit();
    body.FieldByName("NB001").SetAsString("09");
    body.Post();
    EXPECT_EQ(body.RecNo(), 3);
    EXPECT_EQ(Codes(body, "NB002"), (std::vector<std::string>{"0002", "0003", "0001"}));
}

// ---- field objects that lines and clones point to ----

struct ReopenCase {
    const char* Name;
    // Run also gets the fixture, together with the master and the lines that OpenBoth opened.
    std::function<void(test::IdentityFixture& f, ClientDataSet& master, ClientDataSet& body)> Run;
};

const ReopenCase kReopenCases[] = {
    {"reopen master then lines",
     [](test::IdentityFixture&, ClientDataSet& m, ClientDataSet& b) {
         m.Close();
         m.Open();
         b.Open();
         // After the reopen, the lines must point to the master's new qryBody field, and that
         // field back to them.
         EXPECT_EQ(b.DataSetField(), &m.FieldByName("qryBody"));
         EXPECT_EQ(m.FieldByName("qryBody").NestedDataSet(), &b);
         EXPECT_EQ(b.RecordCount(), 2);
     }},
    {"clone of lines after reopen",
     [](test::IdentityFixture&, ClientDataSet& m, ClientDataSet& b) {
         m.Close();
         m.Open();
         b.Open();
         // The clone follows the master's current row: two lines under master 01, and one line
         // after Next moves to master 02.
         ClientDataSet clone("BodyClone");
         clone.CloneCursor(b);
         EXPECT_EQ(clone.RecordCount(), 2);
         m.Next();
         EXPECT_EQ(clone.RecordCount(), 1);
     }},
    {"SetData on a master with lines bound",
     [](test::IdentityFixture&, ClientDataSet& m, ClientDataSet& b) {
         // Loading the master's own data closes the bound lines. Reopening them gives master 01's
         // two lines again.
         m.SetData(m.Data());
         EXPECT_FALSE(b.Active());
         b.Open();
         EXPECT_EQ(b.RecordCount(), 2);
     }},
    {"close master then destroy lines",
     [](test::IdentityFixture&, ClientDataSet& m, ClientDataSet&) {
         // These extra lines are bound to qryBody and destroyed while the master is closed.
         // Reopening the master must still work and show all 3 rows.
         auto lines = std::make_unique<ClientDataSet>("cdsLines");
         lines->SetDataSetField(&m.FieldByName("qryBody"));
         lines->Open();
         m.Close();
         lines.reset();
         m.Open();
         EXPECT_EQ(m.RecordCount(), 3);
     }},
    {"data without the nested field unbinds the lines",
     [](test::IdentityFixture&, ClientDataSet& m, ClientDataSet& b) {
         // This data holds only NA001 and no qryBody, so the lines must lose their binding and
         // close.
         DataSet other("other");
         other.AddField("NA001", FieldType::String, 2);
         other.CreateDataSet();
         m.SetData(other.Data());
         EXPECT_EQ(b.DataSetField(), nullptr);
         EXPECT_FALSE(b.Active());
     }},
};

class FieldLifetime : public MasterDetail, public testing::WithParamInterface<ReopenCase> {};

TEST_P(FieldLifetime, BoundLinesAndClonesSurvive) {
    OpenBoth();
    GetParam().Run(*this, master, body);
}

INSTANTIATE_TEST_SUITE_P(Cases, FieldLifetime, testing::ValuesIn(kReopenCases),
                         [](const testing::TestParamInfo<ReopenCase>& info) {
                             std::string name = info.param.Name;
                             // Test parameter names may hold only letters, digits and underscores,
                             // so spaces become underscores.
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(MasterDetail, ReopeningKeepsARequiredFlagTheProgramCleared) {
    // The fields are added by the test itself before Open. NA001 comes out of the open as
    // required.
    master.AddField("NA001", FieldType::String, 2);
    master.AddField("NA002", FieldType::String, 20);
    master.Open();
    EXPECT_TRUE(master.FieldByName("NA001").Required());
    master.FieldByName("NA001").SetRequired(false);
    master.Close();
    master.Open();
    // The cleared flag must survive a close and a reopen instead of being reset from the field
    // definition.
    EXPECT_FALSE(master.FieldByName("NA001").Required());
}

// ---- cursors on shared rows ----

TEST_F(MasterDetail, PostInEditSeesARowAnotherCursorAppended) {
    // The clone shares the master's rows. While the master edits row 1, the clone appends 04, and
    // the master's post must keep its own edit and see all 4 rows.
    master.Open();
    ClientDataSet clone("clone");
    clone.CloneCursor(master);
    master.Edit();
    master.FieldByName("NA002").SetAsString("Staff members");
    clone.Append();
    clone.FieldByName("NA001").SetAsString("04");
    clone.Post();
    master.Post();
    EXPECT_EQ(master.RecordCount(), 4);
    EXPECT_EQ(master.FieldByName("NA002").AsString(), "Staff members");
    EXPECT_EQ(clone.RecordCount(), 4);
}

TEST_F(MasterDetail, CancellingTheMasterPutsBackLinesChangedAtEveryStep) {
    OpenBoth();
    // The snapshot is taken before any line change. A line change puts the master into Edit, so
    // the final Cancel undoes every step: two posts of one line, an added line and its edit, and a
    // delete.
    const std::string before = master.Data();
    body.First();
    body.Edit();
    body.FieldByName("NB004").SetAsFloat(0.1);
    body.Post();
    body.Edit();
    body.FieldByName("NB004").SetAsFloat(0.2);
    body.Post();
    AddLine("01", "0003", 0.3);
    body.Edit();
    body.FieldByName("NB004").SetAsFloat(0.4);
    body.Post();
    body.First();
    body.Delete();
    master.Cancel();
    EXPECT_EQ(master.Data(), before);
    EXPECT_EQ(master.ChangeCount(), 0);
    EXPECT_EQ(body.RecordCount(), 2);
}

// ---- a key held by another line ----

TEST_F(MasterDetail, HoldsElsewhereComparesTheStoredValuesOfTheMastersOtherLines) {
    OpenBoth();
    // Master 01: 0001 (A01, 0.5) and 0002 (A02, 0.25), and a line without NB003; master 02 has 0001.
    AddLine("01", "0003", 0.75);
    ASSERT_TRUE(body.Locate("NB002", Variant("0001")));
    const uint32_t first = body.GetBookmark().Row;
    struct Case {
        const char* Name;
        std::vector<const char*> Fields;
        std::vector<Variant> Values;
        bool ExceptFirst;
        bool Expected;
    };
    const Case cases[] = {
        {"another line's number", {"NB002"}, {Variant("0002")}, false, true},
        {"a line is no duplicate of itself", {"NB002"}, {Variant("0001")}, true, false},
        {"a number no line holds", {"NB002"}, {Variant("0009")}, false, false},
        {"every field must match", {"NB002", "NB003"}, {Variant("0001"), Variant("A02")}, false, false},
        {"two fields that match", {"NB002", "NB003"}, {Variant("0002"), Variant("A02")}, false, true},
        {"an empty text matches an empty field", {"NB003"}, {Variant(std::string())}, false, true},
        {"a number field", {"NB004"}, {Variant(0.25)}, false, true},
    };
    for (const Case& c : cases) {
        std::vector<const Field*> fields;
        for (const char* name : c.Fields) {
            fields.push_back(&body.FieldByName(name));
        }
        EXPECT_EQ(body.HoldsElsewhere(fields, c.Values, c.ExceptFirst ? first : kNoRow), c.Expected) << c.Name;
    }
    const std::vector<const Field*> number{&body.FieldByName("NB002")};
    ASSERT_TRUE(body.Locate("NB002", Variant("0002")));
    body.Delete();
    EXPECT_FALSE(body.HoldsElsewhere(number, {Variant("0002")}, kNoRow)) << "a deleted line's number is free";
    master.Next();
    ASSERT_EQ(master.FieldByName("NA001").AsString(), "02");
    ASSERT_EQ(body.RecordCount(), 1);
    EXPECT_FALSE(body.HoldsElsewhere(number, {Variant("0003")}, kNoRow)) << "another master's lines do not count";
    const std::vector<const Field*> foreign{&master.FieldByName("NA001")};
    // A field that belongs to the master is never matched against the lines.
    EXPECT_FALSE(body.HoldsElsewhere(foreign, {Variant("02")}, kNoRow)) << "a field of another dataset";
}

// The first look-up indexes the lines' numbers; every later change of a line must reach that index.
TEST_F(MasterDetail, HoldsElsewhereFollowsLinesChangedAfterTheFirstLookUp) {
    OpenBoth();
    const std::vector<const Field*> number{&body.FieldByName("NB002")};
    const auto holds = [&](const char* value) { return body.HoldsElsewhere(number, {Variant(value)}, kNoRow); };
    // This first lookup builds the index that each following step must keep current.
    ASSERT_TRUE(holds("0002"));
    struct Step {
        const char* Name;
        std::function<void()> Change;
        std::vector<std::pair<const char*, bool>> Expected;
    };
    const Step steps[] = {
        {"a line's number changed",
         [&] {
             ASSERT_TRUE(body.Locate("NB002", Variant("0002")));
             body.Edit();
             body.FieldByName("NB002").SetAsString("0007");
             body.Post();
         },
         {{"0002", false}, {"0007", true}, {"0001", true}}},
        {"a line appended and cancelled",
         [&] {
             body.Append();
             body.FieldByName("NB001").SetAsString("01");
             body.FieldByName("NB002").SetAsString("0008");
             body.Cancel();
         },
         {{"0008", false}}},
        {"a line appended", [&] { AddLine("01", "0008", 0.5); }, {{"0008", true}}},
        {"the appended line deleted",
         [&] {
             ASSERT_TRUE(body.Locate("NB002", Variant("0008")));
             body.Delete();
         },
         {{"0008", false}}},
        {"the master's changes cancelled", [&] { master.Cancel(); }, {{"0007", false}, {"0002", true}}},
    };
    // The steps run in order and each builds on the one before. For example, 0007 exists only
    // because of the first step, and the master's Cancel puts 0002 back in its place.
    for (const Step& step : steps) {
        step.Change();
        for (const auto& [value, expected] : step.Expected) {
            EXPECT_EQ(holds(value), expected) << step.Name << ": " << value;
        }
    }
    // After the move only master 02's lines count: its own 0001 is found, while master 01's 0002
    // is not.
    master.Next();
    ASSERT_EQ(master.FieldByName("NA001").AsString(), "02");
    EXPECT_TRUE(holds("0001")) << "the other master's own line";
    EXPECT_FALSE(holds("0002")) << "the first master's line";
}

// ---- a value stored without an edit ----

TEST_F(MasterDetail, AStoredValueMovesTheLineIsUndoneByTheMasterCancelAndIsSent) {
    OpenBoth();
    const std::string before = master.Data();
    master.Edit();
    body.SetIndexFieldNames("NB004"); // 0002 (0.25), 0001 (0.5)
    body.First();
    // The value is stored without an edit, so the lines stay in Browse. The cursor stays on 0002,
    // which now sorts after 0001 and so is RecNo 2.
    body.SetStoredValue(body.FieldByName("NB004"), Variant(0.75));
    EXPECT_EQ(body.State(), DataSetState::Browse);
    EXPECT_EQ(body.FieldByName("NB002").AsString(), "0002");
    EXPECT_EQ(body.RecNo(), 2);
    EXPECT_EQ(Codes(body, "NB002"), (std::vector<std::string>{"0001", "0002"}));
    // The master was put into Edit before the stored value, so its Cancel also undoes the stored
    // value.
    master.Cancel();
    EXPECT_EQ(master.Data(), before);
    EXPECT_EQ(master.ChangeCount(), 0);

    // With the master browsing, the line is sent as an edit that keeps what was read.
    ASSERT_TRUE(body.Locate("NB002", Variant("0002")));
    // The master is browsing here, yet the stored value still enters the log, with FLAG at column
    // 4 going from 0.0 to 2.0.
    body.SetStoredValue(body.FieldByName("FLAG"), Variant(2.0));
    EXPECT_EQ(master.State(), DataSetState::Browse);
    EXPECT_EQ(master.ChangeCount(), 1);
    EXPECT_EQ(master.ApplyUpdates(0), 0);
    const DeltaRow* line = FindLine(provider->Applied[0].Rows, 1, "0002");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Status, UpdateStatus::Modified);
    EXPECT_DOUBLE_EQ(line->Original[4].ToDouble(), 0.0);
    EXPECT_DOUBLE_EQ(line->Current[4].ToDouble(), 2.0);

    // Only a data field of the dataset itself, and not while its record is being edited.
    EXPECT_THROW(body.SetStoredValue(master.FieldByName("FLAG"), Variant(3.0)), EDatabaseError);
    // A record being edited refuses a stored value, even for a field of its own.
    body.Edit();
    EXPECT_THROW(body.SetStoredValue(body.FieldByName("FLAG"), Variant(3.0)), EDatabaseError);
}

// ---- lookups and applying ----

TEST(DataSetLookup, ACalculatedResultIsCalculatedForTheFoundRow) {
    // Twice and Label are calculated fields, filled by OnCalcFields from QTY and CODE of the
    // current row.
    DataSet items("items");
    items.AddField("CODE", FieldType::String, 3);
    items.AddField("QTY", FieldType::Integer);
    items.AddField("Twice", FieldType::Integer, 0, FieldKind::Calculated);
    items.AddField("Label", FieldType::String, 20, FieldKind::Calculated);
    items.OnCalcFields = [](DataSet& d) {
        d.FieldByName("Twice").SetAsInteger(d.FieldByName("QTY").AsInteger() * 2);
        d.FieldByName("Label").SetAsString("#" + d.FieldByName("CODE").AsString());
    };
    items.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        items.Append();
        items.FieldByName("CODE").SetAsString("C0" + std::to_string(i));
        items.FieldByName("QTY").SetAsInteger(i * 10);
        items.Post();
    }
    items.First();
    // The lookup calculates for the found row C02: QTY 20 gives Twice 40.
    EXPECT_EQ(items.Lookup("CODE", Variant("C02"), "Twice").ToInt(), 40);
    // Two result fields separated by ';' come back as an array in the order they were asked for.
    const Variant both = items.Lookup("CODE", Variant("C03"), "Label;QTY");
    EXPECT_EQ(both.At(0).ToString(), "#C03");
    EXPECT_EQ(both.At(1).ToInt(), 30);
    // The lookup does not move the cursor. Row 1 stays current with QTY 10, so Twice is 20.
    EXPECT_EQ(items.RecNo(), 1);
    EXPECT_EQ(items.FieldByName("Twice").AsInteger(), 20);
    // A calculated field cannot be the one searched on.
    EXPECT_THROW(items.Lookup("Twice", Variant(20), "CODE"), EDatabaseError);
}

TEST_F(MasterDetail, ApplyingFromTheLinesAppliesTheMasterWithItsLines) {
    OpenBoth();
    body.Edit();
    body.FieldByName("NB004").SetAsFloat(0.875);
    body.Post();
    // Applying from the lines sends the master with its lines as one delta and empties the
    // master's log.
    EXPECT_EQ(body.ApplyUpdates(0), 0);
    ASSERT_EQ(provider->Applied.size(), 1u);
    const DeltaRow* line = FindLine(provider->Applied[0].Rows, 1, "0001");
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->Current[3].ToDouble(), 0.875);
    EXPECT_EQ(master.ChangeCount(), 0);
}

} // namespace
} // namespace corvane::data

namespace corvane::data {
namespace {

// A line added, changed and deleted while the master is edited leaves nothing behind when the master's
// edit is cancelled: no change is left in the log.
TEST_F(MasterDetail, CancellingTheMasterDropsALineAddedChangedAndDeletedInItsEdit) {
    OpenBoth();
    master.Edit();
    AddLine("01", "0003", 0.125);
    ASSERT_TRUE(body.Locate("NB002", Variant("0003")));
    body.Edit();
    body.FieldByName("NB004").SetAsFloat(0.375);
    body.Post();
    body.Delete();
    // Add, change and delete all happened inside this edit, so Cancel leaves no row in the log and
    // only the two lines that were read.
    master.Cancel();
    EXPECT_EQ(master.ChangeCount(), 0);
    EXPECT_EQ(Codes(body, "NB002"), (std::vector<std::string>{"0001", "0002"}));
}

} // namespace
} // namespace corvane::data
