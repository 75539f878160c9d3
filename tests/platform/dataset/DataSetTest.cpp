// The dataset's state machine, events, fields, navigation, finding, indexes,
// data links and the disabling of controls.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataLink.h"

#include "tests/platform/dataset/MemoryProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace corvane::data {
namespace {

using test::IdentityLayout;
using test::MemoryProvider;

// Three identity types with two, one and no lines, served in one packet.
class IdentityData : public test::IdentityFixture {};

// Records the events of a dataset by name.
struct EventLog {
    std::vector<std::string> Names;
    void Attach(DataSet& ds) {
        const auto add = [this](const char* name) { return [this, name](DataSet&) { Names.push_back(name); }; };
        ds.BeforeOpen = add("BeforeOpen");
        ds.AfterOpen = add("AfterOpen");
        ds.BeforeClose = add("BeforeClose");
        ds.AfterClose = add("AfterClose");
        ds.BeforeInsert = add("BeforeInsert");
        ds.AfterInsert = add("AfterInsert");
        ds.BeforeEdit = add("BeforeEdit");
        ds.AfterEdit = add("AfterEdit");
        ds.BeforePost = add("BeforePost");
        ds.AfterPost = add("AfterPost");
        ds.BeforeCancel = add("BeforeCancel");
        ds.AfterCancel = add("AfterCancel");
        ds.BeforeDelete = add("BeforeDelete");
        ds.AfterDelete = add("AfterDelete");
        ds.BeforeScroll = add("BeforeScroll");
        ds.AfterScroll = add("AfterScroll");
        ds.OnNewRecord = add("OnNewRecord");
    }
};

struct EventCase {
    const char* Name;
    std::function<void(DataSet&)> Action;
    std::vector<std::string> Events;
    DataSetState After;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.Name; }

class StateTransitions : public IdentityData, public testing::WithParamInterface<EventCase> {};

TEST_P(StateTransitions, FireTheirEventsInOrder) {
    const EventCase& c = GetParam();
    EventLog log;
    log.Attach(master);
    if (master.State() == DataSetState::Inactive && std::string(c.Name) != "open") {
        master.Open();
        log.Names.clear();
    }
    c.Action(master);
    EXPECT_EQ(log.Names, c.Events);
    EXPECT_EQ(master.State(), c.After);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StateTransitions,
    testing::Values(
        EventCase{"open", [](DataSet& d) { d.Open(); }, {"BeforeOpen", "AfterOpen"}, DataSetState::Browse},
        EventCase{"close", [](DataSet& d) { d.Close(); }, {"BeforeClose", "AfterClose"}, DataSetState::Inactive},
        EventCase{"next", [](DataSet& d) { d.Next(); }, {"BeforeScroll", "AfterScroll"}, DataSetState::Browse},
        EventCase{"append",
                  [](DataSet& d) { d.Append(); },
                  {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"},
                  DataSetState::Insert},
        EventCase{"append and post",
                  [](DataSet& d) {
                      d.Append();
                      d.FieldByName("NA001").SetAsString("09");
                      d.Post();
                  },
                  {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost",
                   "AfterPost"},
                  DataSetState::Browse},
        EventCase{"edit", [](DataSet& d) { d.Edit(); }, {"BeforeEdit", "AfterEdit"}, DataSetState::Edit},
        EventCase{"edit and cancel",
                  [](DataSet& d) {
                      d.Edit();
                      d.Cancel();
                  },
                  {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"},
                  DataSetState::Browse},
        EventCase{"delete",
                  [](DataSet& d) { d.Delete(); },
                  {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"},
                  DataSetState::Browse},
        EventCase{"edit then scroll posts",
                  [](DataSet& d) {
                      d.Edit();
                      d.FieldByName("NA002").SetAsString("Changed");
                      d.Next();
                  },
                  {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"},
                  DataSetState::Browse},
        EventCase{"unchanged insert then scroll is cancelled",
                  [](DataSet& d) {
                      d.Insert();
                      d.First();
                  },
                  {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel",
                   "AfterCancel", "BeforeScroll", "AfterScroll"},
                  DataSetState::Browse}),
    [](const testing::TestParamInfo<EventCase>& info) {
        std::string name = info.param.Name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(IdentityData, OpenEventsAndNavigation) {
    EventLog log;
    // The fixture serves three rows, so after Open the cursor is on row 1 with Bof set and Eof
    // clear.
    log.Attach(master);
    master.Open();
    EXPECT_EQ(log.Names, (std::vector<std::string>{"BeforeOpen", "AfterOpen"}));
    EXPECT_EQ(master.RecordCount(), 3);
    EXPECT_TRUE(master.Bof());
    EXPECT_FALSE(master.Eof());
    EXPECT_EQ(master.RecNo(), 1);
    // Last leaves the cursor on the final row, with code "03", and sets Eof. The following Next
    // cannot move, so RecNo stays 3.
    master.Last();
    EXPECT_TRUE(master.Eof());
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "03");
    master.Next();
    EXPECT_EQ(master.RecNo(), 3);
    // MoveBy returns the distance it actually moved. From row 3, a request of -5 stops after -2 at
    // row 1, which also sets Bof.
    EXPECT_EQ(master.MoveBy(-5), -2);
    EXPECT_TRUE(master.Bof());
    master.SetRecNo(2);
    // Field names match without regard to case, so "na002" finds NA002.
    EXPECT_EQ(master.FieldByName("na002").AsString(), "Worker");
    // A record number past RecordCount (9 of 3) throws instead of clamping.
    EXPECT_THROW(master.SetRecNo(9), EDatabaseError);
    EXPECT_THROW(master.FieldByName("Missing"), EDatabaseError);
}

TEST_F(IdentityData, ValidateRefusingAValueKeepsTheOldOne) {
    master.Open();
    Field& name = master.FieldByName("NA002");
    std::string seenDuringValidate;
    // The handler already sees the proposed value through the field, so it can inspect it and
    // throw to refuse it.
    name.OnValidate = [&](Field& field) {
        seenDuringValidate = field.AsString();
        if (field.AsString() == "bad") {
            throw EDatabaseError("refused");
        }
    };
    int changes = 0;
    name.OnChange = [&](Field&) { ++changes; };
    master.Edit();
    // A refused value leaves the old "Staff" in place and never reaches OnChange, so the change
    // count stays 0.
    EXPECT_THROW(name.SetAsString("bad"), EDatabaseError);
    EXPECT_EQ(seenDuringValidate, "bad");
    EXPECT_EQ(name.AsString(), "Staff");
    EXPECT_EQ(changes, 0);
    // An accepted value fires OnChange exactly once and marks the record as modified.
    name.SetAsString("good");
    EXPECT_EQ(name.AsString(), "good");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(master.Modified());
}

TEST_F(IdentityData, FieldAssignmentErrors) {
    master.Open();
    Field& code = master.FieldByName("NA001");
    // Outside edit and insert.
    EXPECT_THROW(code.SetAsString("05"), EDatabaseError);
    master.Edit();
    // Longer than the field's two bytes.
    EXPECT_THROW(code.SetAsString("123"), EDatabaseError);
    EXPECT_EQ(code.AsString(), "01");
    // Not a number.
    EXPECT_THROW(master.FieldByName("FLAG").SetAsString("x1"), EConvertError);
    // A read-only field refuses values even in Edit. The flag is cleared again so that later steps
    // can write to the field.
    code.SetReadOnly(true);
    EXPECT_THROW(code.SetAsString("05"), EDatabaseError);
    code.SetReadOnly(false);
    // Returns to Browse so that Append can start a fresh record.
    master.Cancel();

    // Required fields come from the packet's layout.
    master.Append();
    // code still refers to the NA001 field after Append, and the packet's layout marks that field
    // as required.
    EXPECT_TRUE(code.Required());
    // Posting with a required field empty throws, and the dataset stays in Insert so the record
    // can still be completed.
    EXPECT_THROW(master.Post(), EDatabaseError);
    EXPECT_EQ(master.State(), DataSetState::Insert);
    // With constraints disabled, the required check is skipped. Constraints are enabled again
    // straight after the post.
    master.DisableConstraints();
    EXPECT_NO_THROW(master.Post());
    master.EnableConstraints();
}

TEST_F(IdentityData, TextsOfFields) {
    master.Open();
    Field& flag = master.FieldByName("FLAG");
    // The second row has FLAG = 3.
    master.Next();
    EXPECT_EQ(flag.AsString(), "3");
    // The display format only shapes DisplayText, giving "3.00". Text, used for editing, stays
    // "3".
    flag.SetDisplayFormat("#,##0.00");
    EXPECT_EQ(flag.DisplayText(), "3.00");
    EXPECT_EQ(flag.Text(), "3");
    // OnGetText overrides both texts; display says which one is asked for, giving "D3" and "E3".
    flag.OnGetText = [](Field& f, std::string& text, bool display) { text = (display ? "D" : "E") + f.AsString(); };
    EXPECT_EQ(flag.DisplayText(), "D3");
    EXPECT_EQ(flag.Text(), "E3");
    Field& code = master.FieldByName("NA001");
    // OnSetText replaces the default conversion. This one keeps only the first two characters, so
    // "07xyz" stores "07".
    code.OnSetText = [](Field& f, const std::string& text) { f.SetAsString(text.substr(0, 2)); };
    master.Edit();
    code.SetText("07xyz");
    EXPECT_EQ(code.AsString(), "07");
    // The two-character NA001 reports a DataSize of 3, one more than the length that SetAsString
    // enforces.
    EXPECT_EQ(code.DataSize(), 3);
}

TEST_F(IdentityData, LocateLookupAndBookmarks) {
    master.Open();
    // With loCaseInsensitive, "worker" matches "Worker" on row 2.
    EXPECT_TRUE(master.Locate("NA002", "worker", loCaseInsensitive));
    EXPECT_EQ(master.RecNo(), 2);
    // The bookmark marks row 2 so the cursor can return to it after other moves.
    const Bookmark mark = master.GetBookmark();
    // With loPartialKey, "Man" matches the start of "Manager" on row 3.
    EXPECT_TRUE(master.Locate("NA002", "Man", loPartialKey));
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "03");
    // A failed Locate returns false and leaves the cursor where it was, on row 3.
    EXPECT_FALSE(master.Locate("NA002", "Nobody"));
    EXPECT_EQ(master.RecNo(), 3);
    // Multi-field keys separate field names with ';' and give one value per field in a VarArrayOf;
    // 0 passes no options.
    EXPECT_TRUE(master.Locate("NA001;FLAG", VarArrayOf({"02", 3}), 0));
    master.GotoBookmark(mark);
    EXPECT_EQ(master.RecNo(), 2);
    // Lookup returns a field of the matching row without moving the cursor, which stays on row 2.
    // No match gives a null value.
    EXPECT_EQ(master.Lookup("NA001", "03", "NA002").ToString(), "Manager");
    EXPECT_TRUE(master.Lookup("NA001", "99", "NA002").IsNull());
    EXPECT_EQ(master.RecNo(), 2);
    // A two-field key given a single value throws instead of matching only the first field.
    EXPECT_THROW(master.Locate("NA001;FLAG", "02"), EDatabaseError);

    // The cursor is on the bookmarked row 2, so deleting it invalidates the bookmark and
    // GotoBookmark then throws.
    master.Delete();
    EXPECT_FALSE(master.BookmarkValid(mark));
    EXPECT_THROW(master.GotoBookmark(mark), EDatabaseError);
}

TEST_F(IdentityData, IndexesByFieldNamesAndByNameDescending) {
    master.Open();
    // The index sorts by NA002 with ixDescending; it is only added here and takes effect when
    // selected by name below.
    master.AddIndex({"ByNameDesc", "NA002", "", "", ixDescending});
    master.SetIndexName("ByNameDesc");
    std::vector<std::string> names;
    for (master.First(); !master.Eof(); master.Next()) {
        names.push_back(master.FieldByName("NA002").AsString());
    }
    // Names in descending order: "Worker", "Staff", "Manager".
    EXPECT_EQ(names, (std::vector<std::string>{"Worker", "Staff", "Manager"}));

    // A new row takes its sorted place.
    master.Append();
    master.FieldByName("NA001").SetAsString("04");
    master.FieldByName("NA002").SetAsString("Trainee");
    // On Post the new row moves to its sorted place. "Trainee" falls between "Worker" and "Staff",
    // so the cursor ends on RecNo 2.
    master.Post();
    EXPECT_EQ(master.RecNo(), 2);

    // Choosing index field names clears the index name, since the two are alternative ways to set
    // the order.
    master.SetIndexFieldNames("NA001");
    EXPECT_EQ(master.IndexName(), "");
    master.First();
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "01");
    master.Last();
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "04");
    // An unknown index name throws and keeps the NA001 order, as IndexFieldNames confirms.
    EXPECT_THROW(master.SetIndexName("Missing"), EDatabaseError);
    EXPECT_EQ(master.IndexFieldNames(), "NA001");
    EXPECT_THROW(master.SetIndexFieldNames("NoSuchField"), EDatabaseError);
}

// Counts what a control is told.
class CountingLink : public DataLink {
public:
    // One counter per callback. Tests sum the four counters to prove a link heard nothing at all.
    int Changes = 0;
    int Scrolls = 0;
    int Records = 0;
    int EditingCount = 0;

protected:
    void DataSetChanged() override { ++Changes; }
    void DataSetScrolled(int) override { ++Scrolls; }
    void RecordChanged(Field*) override { ++Records; }
    void EditingChanged() override { ++EditingCount; }
};

TEST_F(IdentityData, DisabledControlsHearNothingUntilTheLastEnable) {
    master.Open();
    DataSource source(&master);
    CountingLink link;
    link.SetDataSource(&source);
    int stateChanges = 0;
    source.OnStateChange = [&] { ++stateChanges; };

    // Disabling nests: two DisableControls calls need two EnableControls calls before links hear
    // anything again.
    master.DisableControls();
    master.DisableControls();
    master.Next();
    master.Edit();
    master.FieldByName("NA002").SetAsString("x");
    master.Post();
    // The first enable only unwinds one level. The scroll, edit and post done meanwhile produced
    // no notification, and none is replayed.
    master.EnableControls();
    EXPECT_EQ(link.Changes + link.Scrolls + link.Records + link.EditingCount, 0);
    EXPECT_EQ(stateChanges, 0);
    // The last enable sends a single "everything changed" notice and one state change, instead of
    // the individual steps.
    master.EnableControls();
    EXPECT_EQ(link.Changes, 1);
    EXPECT_EQ(stateChanges, 1);
    EXPECT_FALSE(master.ControlsDisabled());
    // Once enabled, notifications flow one for one again: a scroll gives exactly one
    // DataSetScrolled.
    master.Next();
    EXPECT_EQ(link.Scrolls, 1);
    master.Edit();
    EXPECT_TRUE(link.EditingCount > 0 && link.Editing());
}

// A handler may destroy controls or data sources while a change is being told (a window rebuilding
// its bound controls), its own data source included: the destroyed ones hear nothing more, the others
// hear the change once, and one joined meanwhile hears the next change.
TEST_F(IdentityData, LinksAndSourcesDestroyedWhileAChangeIsToldHearNoMore) {
    // Hook runs its OnChange once. std::exchange clears the handler before calling it, so a
    // re-entrant or later change does not run it again.
    struct Hook : CountingLink {
        std::function<void()> OnChange;
        void DataSetChanged() override {
            CountingLink::DataSetChanged();
            if (auto change = std::exchange(OnChange, nullptr)) {
                change();
            }
        }
    };
    // Which object the handler destroys while the change is being told.
    enum class Drop { ALink, AnotherSource, ItsOwnSource };
    master.Open();
    for (const Drop drop : {Drop::ALink, Drop::AnotherSource, Drop::ItsOwnSource}) {
        // Reports the Drop variant in which a failing expectation occurred.
        SCOPED_TRACE(static_cast<int>(drop));
        DataSource first(&master);
        auto second = std::make_unique<DataSource>(&master);
        Hook hook;
        hook.SetDataSource(&first);
        auto doomed = std::make_unique<CountingLink>();
        // With ALink, doomed and after share first with hook; otherwise both hang on second, which
        // is destroyed together with them.
        doomed->SetDataSource(drop == Drop::ALink ? &first : second.get());
        CountingLink after;
        after.SetDataSource(drop == Drop::ALink ? &first : second.get());
        Hook late;
        // Destroys second (except with ALink) and doomed, then joins late to first while the
        // notice is still going out.
        const auto dropIt = [&] {
            if (drop != Drop::ALink) {
                second.reset();
            }
            doomed.reset();
            late.SetDataSource(&first);
        };
        // With ItsOwnSource, second's own data-change handler destroys second; otherwise hook
        // destroys the others from inside its DataSetChanged.
        if (drop == Drop::ItsOwnSource) {
            second->OnDataChange = [&](Field*) { dropIt(); };
        } else {
            hook.OnChange = dropIt;
        }
        // Controls enabled again hear that everything changed.
        const auto tell = [this] {
            master.DisableControls();
            master.EnableControls();
        };
        tell();
        EXPECT_EQ(doomed, nullptr);
        EXPECT_EQ(second == nullptr, drop != Drop::ALink);
        EXPECT_EQ(hook.Changes, 1);
        // after hears the change only when its source survives, which happens only with ALink.
        EXPECT_EQ(after.Changes, drop == Drop::ALink ? 1 : 0);
        // late joined during the notice, so it gets nothing from that round.
        EXPECT_EQ(late.Changes, 0);
        // The second round reaches hook and late. hook's handler was already cleared, so nothing
        // more is destroyed.
        tell();
        EXPECT_EQ(hook.Changes, 2);
        EXPECT_EQ(late.Changes, 1);
    }
}

TEST_F(IdentityData, DataLinksKeepAWindowOfRows) {
    // Adds rows "04" to "20", zero-padded to two characters, for 20 rows in all.
    for (int i = 4; i <= 20; ++i) {
        provider->AddRow({std::string(i < 10 ? "0" : "") + std::to_string(i), "Type " + std::to_string(i), "", 0.0});
    }
    master.Open();
    DataSource source(&master);
    CountingLink grid;
    grid.SetDataSource(&source);
    // The link keeps a window of five rows; with 20 rows available, the window is full.
    grid.SetBufferCount(5);
    EXPECT_EQ(grid.RecordCount(), 5);
    EXPECT_EQ(grid.ActiveRecord(), 0);
    // Moving from row 1 to row 8 ("08") scrolls the window to rows "04".."08", so the active
    // record sits in the last slot, 4.
    master.MoveBy(7);
    EXPECT_EQ(grid.ActiveRecord(), 4);
    // Read the first row of the window without moving the cursor.
    grid.SetActiveRecord(0);
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "04");
    grid.RestoreActiveRecord();
    EXPECT_EQ(master.FieldByName("NA001").AsString(), "08");
    // At the last row the window stays full and the active record stays in the bottom slot.
    master.Last();
    EXPECT_EQ(grid.ActiveRecord(), 4);
    EXPECT_EQ(grid.RecordCount(), 5);
}

TEST_F(IdentityData, CalculatedAndLookupFields) {
    // The lookup target is an in-memory dataset. Its fields are defined before CreateDataSet, and
    // it has a single row "A01".
    ClientDataSet items("cdsItems");
    items.AddField("CODE", FieldType::String, 3);
    items.AddField("NAME", FieldType::String, 20);
    items.CreateDataSet();
    items.Append();
    items.FieldByName("CODE").SetAsString("A01");
    items.FieldByName("NAME").SetAsString("Meal allowance");
    items.Post();

    master.Open();
    // body becomes the detail held in master's nested qryBody field.
    body.SetDataSetField(&master.FieldByName("qryBody"));
    for (const auto* name : {"NB001", "NB002", "NB003", "NB004", "FLAG"}) {
        // NB004 and FLAG are floats. Sizes are 2 for NB001, 4 for NB002, and 6 for the rest.
        body.AddField(name, std::string(name) == "NB004" || std::string(name) == "FLAG" ? FieldType::Float
                                                                                      : FieldType::String,
                      std::string(name) == "NB001" ? 2 : std::string(name) == "NB002" ? 4 : 6);
    }
    // For each body row, the lookup field takes NB003, finds the items row whose CODE equals it,
    // and shows that row's NAME.
    Field& itemName = body.AddField("ItemName", FieldType::String, 20, FieldKind::Lookup);
    itemName.LookupDataSet = &items;
    itemName.LookupKeyFields = "CODE";
    itemName.LookupResultField = "NAME";
    itemName.KeyFields = "NB003";
    Field& percent = body.AddField("Percent", FieldType::Float, 0, FieldKind::Calculated);
    // Percent = NB004 * 100, computed for each record.
    body.OnCalcFields = [](DataSet& d) { d.FieldByName("Percent").SetAsFloat(d.FieldByName("NB004").AsFloat() * 100); };
    body.Open();
    EXPECT_EQ(itemName.AsString(), "Meal allowance");
    // The first body row's NB003 finds "A01"'s name, and its NB004 of 0.5 gives 50.
    EXPECT_DOUBLE_EQ(percent.AsFloat(), 50);
    body.Next();
    // On the second row NB004 is 0.25, giving 25, and its NB003 matches no item, so the lookup is
    // null.
    EXPECT_DOUBLE_EQ(percent.AsFloat(), 25);
    EXPECT_TRUE(itemName.IsNull());
    body.Edit();
    body.FieldByName("NB004").SetAsFloat(0.125);
    // Changing NB004 in Edit recalculates at once: 0.125 * 100 = 12.5.
    EXPECT_DOUBLE_EQ(percent.AsFloat(), 12.5);
    // A calculated field refuses assignment outside OnCalcFields.
    EXPECT_THROW(percent.SetAsFloat(1), EDatabaseError);
}

} // namespace
} // namespace corvane::data
