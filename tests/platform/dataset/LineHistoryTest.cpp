// The undo history of a document's lines: edit sequences (insert, delete, change of values and their
// mixes) undone step by step back to the start and redone, each state checked against the lines and
// the change log it had; a bulk change made with the controls disabled undone as one step; the
// master's cancel after undo and redo still giving the document as read.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/LineHistory.h"

#include "tests/platform/dataset/MemoryProvider.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace corvane::data {
namespace {

class LineHistoryTest : public test::IdentityFixture {
  public:
    // The sequences below work the lines through these.
    using IdentityFixture::AddLine;
    using IdentityFixture::body;

    // The lines in view ("number=share") and how many rows the change log holds.
    std::string State() {
        std::string state;
        const Bookmark mark = body.GetBookmark();
        for (body.First(); !body.Eof(); body.Next()) {
            state += body.FieldByName("NB002").AsString() + "=" + body.FieldByName("NB004").AsString() + " ";
        }
        if (body.BookmarkValid(mark)) {
            body.GotoBookmark(mark);
        }
        return state + "| " + std::to_string(master.ChangeCount());
    }
    void Edit(const char* number, double share) {
        ASSERT_TRUE(body.Locate("NB002", Variant(number)));
        body.Edit();
        body.FieldByName("NB004").SetAsFloat(share);
        body.Post();
    }
    void Remove(const char* number) {
        ASSERT_TRUE(body.Locate("NB002", Variant(number)));
        body.Delete();
    }
};

struct Sequence {
    const char* Name;
    std::vector<std::function<void(LineHistoryTest&)>> Steps;
};

// Each step of a sequence is one entry of the history.
const Sequence kSequences[] = {
    {"insert", {[](auto& t) { t.AddLine("01", "0003", 0.125); }}},
    {"delete", {[](auto& t) { t.Remove("0001"); }}},
    {"change", {[](auto& t) { t.Edit("0002", 0.875); }}},
    {"change twice", {[](auto& t) { t.Edit("0002", 0.875); }, [](auto& t) { t.Edit("0002", 0.5); }}},
    {"insert then change it then delete it",
     {[](auto& t) { t.AddLine("01", "0003", 0.125); }, [](auto& t) { t.Edit("0003", 0.375); },
      [](auto& t) { t.Remove("0003"); }}},
    {"mixed",
     {[](auto& t) { t.AddLine("01", "0004", 0.125); }, [](auto& t) { t.Remove("0001"); },
      [](auto& t) { t.Edit("0002", 0.75); }, [](auto& t) { t.AddLine("01", "0005", 0.5); },
      [](auto& t) { t.Edit("0004", 1.0); }, [](auto& t) { t.Remove("0002"); }}},
    {"many lines at once (controls disabled)",
     {[](auto& t) {
          t.body.DisableControls();
          t.AddLine("01", "0006", 0.25);
          t.AddLine("01", "0007", 0.25);
          t.Edit("0001", 0.0);
          t.Remove("0002");
          t.body.EnableControls();
      },
      [](auto& t) { t.Edit("0006", 0.5); }}},
};

TEST_F(LineHistoryTest, EverySequenceUndoesStepByStepToTheStartAndRedoesToTheEnd) {
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.Name);
        master.Close();
        OpenBoth();
        master.Edit();
        LineHistory history(body);
        std::vector<std::string> states{State()};
        for (const auto& step : sequence.Steps) {
            step(*this);
            states.push_back(State());
        }
        ASSERT_EQ(history.UndoCount(), static_cast<int>(sequence.Steps.size()));
        for (size_t i = states.size() - 1; i > 0; --i) {
            ASSERT_TRUE(history.Undo().has_value());
            EXPECT_EQ(State(), states[i - 1]) << "after undoing step " << i;
        }
        EXPECT_FALSE(history.Undo().has_value());
        for (size_t i = 1; i < states.size(); ++i) {
            ASSERT_TRUE(history.Redo().has_value());
            EXPECT_EQ(State(), states[i]) << "after redoing step " << i;
        }
        EXPECT_FALSE(history.Redo().has_value());
        // Cancelling the document after undo and redo gives the lines as they were read.
        master.Cancel();
        EXPECT_EQ(State(), "0001=0.5 0002=0.25 | 0");
    }
}

TEST_F(LineHistoryTest, StepsTellWhatTheyDid) {
    OpenBoth();
    master.Edit();
    LineHistory history(body);
    AddLine("01", "0003", 0.125);
    Remove("0001");
    Edit("0002", 0.75);
    history.NameStep("paste");
    body.DisableControls();
    AddLine("01", "0008", 0.25);
    AddLine("01", "0009", 0.25);
    body.EnableControls();
    struct Expected {
        LineHistory::StepKind Kind;
        int Lines;
        std::vector<std::string> Fields;
        std::string Label;
    };
    const Expected expected[] = {
        {LineHistory::StepKind::Insert, 2, {}, "paste"},
        {LineHistory::StepKind::Change, 1, {"NB004"}, ""},
        {LineHistory::StepKind::Delete, 1, {}, ""},
        {LineHistory::StepKind::Insert, 1, {}, ""},
    };
    for (const Expected& e : expected) {
        const auto step = history.Undo();
        ASSERT_TRUE(step.has_value());
        EXPECT_EQ(step->Kind, e.Kind);
        EXPECT_EQ(step->Lines, e.Lines);
        EXPECT_EQ(step->Fields, e.Fields);
        EXPECT_EQ(step->Label, e.Label);
    }
}

// A change made after an undo starts a new branch: the undone step can no longer be redone.
TEST_F(LineHistoryTest, AChangeAfterAnUndoDropsTheRedo) {
    OpenBoth();
    master.Edit();
    LineHistory history(body);
    Edit("0001", 0.75);
    ASSERT_TRUE(history.Undo().has_value());
    EXPECT_TRUE(history.CanRedo());
    Edit("0002", 0.125);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_FALSE(history.Redo().has_value());
    EXPECT_EQ(State(), "0001=0.5 0002=0.125 | 1");
}

// A line being typed is dropped by the undo before the last posted step is undone.
TEST_F(LineHistoryTest, UndoDropsALinePendingAndUndoesTheLastPostedStep) {
    OpenBoth();
    master.Edit();
    LineHistory history(body);
    AddLine("01", "0003", 0.125);
    body.Append();
    body.FieldByName("NB001").SetAsString("01");
    body.FieldByName("NB002").SetAsString("0004");
    ASSERT_TRUE(history.Undo().has_value());
    EXPECT_EQ(body.State(), DataSetState::Browse);
    EXPECT_EQ(State(), "0001=0.5 0002=0.25 | 0");
}

// What is undone is sent to the server as the lines now stand: a deleted line brought back and an
// added line taken away leave no change to apply.
TEST_F(LineHistoryTest, UndoneChangesAreNotApplied) {
    OpenBoth();
    master.Edit();
    LineHistory history(body);
    Remove("0001");
    AddLine("01", "0003", 0.125);
    Edit("0002", 0.875);
    while (history.Undo()) {
    }
    master.Post();
    EXPECT_EQ(master.ChangeCount(), 0);
}

} // namespace
} // namespace corvane::data
