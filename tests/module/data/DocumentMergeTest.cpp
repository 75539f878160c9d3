// The three-way merge of a document two users changed: which differences are taken over from one
// side, which are conflicts, and the merged document once each conflict is decided.
#include "module/data/DocumentMerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// A document written compactly: master values "name|remark", lines "key:share:text" (share and text
// may be empty; "-" for a document that is not there).
TDocumentImage Doc(const std::string& master, const std::vector<std::string>& lines) {
    TDocumentImage image;
    // The "-" form stands for a document that is not there: the image keeps Exists false with no
    // master values and no lines, and the lines argument is ignored.
    if (master == "-") {
        image.Exists = false;
        return image;
    }
    // The master splits at its first bar, so "n|r" gives the values "n" and "r", and "|r" gives an
    // empty name against "r". An empty text counts the same as no value in SameMergeValue.
    const size_t bar = master.find('|');
    image.Master = {Variant(master.substr(0, bar)), Variant(master.substr(bar + 1))};
    for (const std::string& text : lines) {
        const size_t first = text.find(':');
        const size_t second = text.find(':', first + 1);
        TDocumentImage::Line line;
        line.Key = text.substr(0, first);
        // For "D001:10:a" the key is "D001", the share text is "10" and the text is "a". For
        // "D001::a" the share text is empty and the line gets a null share instead of a number.
        const std::string share = text.substr(first + 1, second - first - 1);
        // The key is repeated as field 0, so Values holds the line number, the share and the text.
        // The renumbering test reads the new number back from field 0.
        line.Values = {Variant(line.Key), share.empty() ? Variant::Null() : Variant(std::stod(share)),
                       Variant(text.substr(second + 1))};
        image.Lines.push_back(std::move(line));
    }
    return image;
}

// A document read back compactly, in the same form.
std::string Text(const TDocumentImage& image) {
    // This mirrors Doc, so expected results can be written in the same compact form: a document
    // that is not there reads back as "-".
    if (!image.Exists) {
        return "-";
    }
    std::string text = VarToStr(image.Master[0]) + "|" + VarToStr(image.Master[1]);
    for (const TDocumentImage::Line& line : image.Lines) {
        std::string share = VarToStr(line.Values[1]);
        // A share that renders with a decimal point loses its trailing zeros and then a bare
        // point. For example "10.0" becomes "10" and "12.50" becomes "12.5", so whole shares read
        // back as they were written in Doc.
        if (const size_t dot = share.find('.'); dot != std::string::npos) {
            share.erase(share.find_last_not_of('0') + 1);
            if (share.back() == '.') {
                share.pop_back();
            }
        }
        // Each line follows the master after a space, as in "n|r D001:10:a D002:20:b".
        text += " " + line.Key + ":" + share + ":" + VarToStr(line.Values[2]);
    }
    return text;
}

// Each scenario gives the version as read, the other user's saved version and this user's version,
// plus the expected conflict count and the merged text for each way of deciding.
struct MergeCase {
    const char* Name;
    TDocumentImage Base;
    TDocumentImage Theirs;
    TDocumentImage Mine;
    int Conflicts;
    // A difference only one side made keeps that side whatever is chosen, so the two expected
    // texts differ only where a conflict was decided.
    const char* KeepingMine;   // the merged document with every conflict decided for this user
    const char* KeepingTheirs; // ... and for the other user
};

class DocumentMergeCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(DocumentMergeCases, TakesOneSidedChangesAndLetsTheUserDecideTheConflicts) {
    const MergeCase& c = GetParam();
    // Each side gets a fresh merge, because Choose changes the items of the merge it is called on.
    // Every item is chosen for the side, not just the conflicts.
    for (const TMergeSide side : {TMergeSide::Mine, TMergeSide::Theirs}) {
        TDocumentMerge merge(c.Base, c.Theirs, c.Mine);
        EXPECT_EQ(merge.ConflictCount(), c.Conflicts);
        for (size_t i = 0; i < merge.Items().size(); ++i) {
            merge.Choose(i, side);
        }
        EXPECT_EQ(Text(merge.Result()), side == TMergeSide::Mine ? c.KeepingMine : c.KeepingTheirs)
            << (side == TMergeSide::Mine ? "mine" : "theirs");
    }
}

// The version as read without the lines this user left as read, which this user's version marks so (as
// the window hands them over): the merge must come out the same.
TEST_P(DocumentMergeCases, LinesLeftAsReadNeedNoCopyInTheVersionAsRead) {
    const MergeCase& c = GetParam();
    // Local copies are taken because the loop below removes lines from the version as read and
    // marks this user's lines.
    TDocumentImage base = c.Base;
    TDocumentImage mine = c.Mine;
    for (TDocumentImage::Line& line : mine.Lines) {
        for (auto read = base.Lines.begin(); read != base.Lines.end(); ++read) {
            // Two lines are compared by rendering each one alone under an empty master, so the
            // key, share and text must all match. A line this user changed keeps its copy in the
            // version as read.
            if (read->Key == line.Key && Text({true, {Variant(), Variant()}, {*read}}) ==
                                             Text({true, {Variant(), Variant()}, {line}})) {
                line.SameAsRead = true;
                // Erasing invalidates the iterator, and the break makes each of this user's lines
                // use up at most one line as read.
                base.Lines.erase(read);
                break;
            }
        }
    }
    for (const TMergeSide side : {TMergeSide::Mine, TMergeSide::Theirs}) {
        TDocumentMerge merge(base, c.Theirs, mine);
        EXPECT_EQ(merge.ConflictCount(), c.Conflicts);
        for (size_t i = 0; i < merge.Items().size(); ++i) {
            merge.Choose(i, side);
        }
        EXPECT_EQ(Text(merge.Result()), side == TMergeSide::Mine ? c.KeepingMine : c.KeepingTheirs);
    }
}

// The version as read in most scenarios: three lines whose shares are 10, 20 and 30.
const std::vector<std::string> kRead = {"D001:10:a", "D002:20:b", "D003:30:c"};

// The name generator turns each Name into the test's suffix, so every Name must be unique and a
// valid identifier. When the other user deleted D002 and this user edited it, keeping mine puts
// D002 after D003, because lines this user alone still has follow the other user's order. When the
// other user deleted the whole document, the result is simply this user's document, with no
// conflict.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, DocumentMergeCases,
    ::testing::Values(
        MergeCase{"NothingChangedOnEitherSide", Doc("n|r", kRead), Doc("n|r", kRead), Doc("n|r", kRead), 0,
                  "n|r D001:10:a D002:20:b D003:30:c", "n|r D001:10:a D002:20:b D003:30:c"},
        MergeCase{"DifferentMasterFields", Doc("n|r", kRead), Doc("N2|r", kRead), Doc("n|R3", kRead), 0,
                  "N2|R3 D001:10:a D002:20:b D003:30:c", "N2|R3 D001:10:a D002:20:b D003:30:c"},
        MergeCase{"SameMasterFieldDifferently", Doc("n|r", kRead), Doc("theirs|r", kRead),
                  Doc("mine|r", kRead), 1, "mine|r D001:10:a D002:20:b D003:30:c",
                  "theirs|r D001:10:a D002:20:b D003:30:c"},
        MergeCase{"SameMasterFieldToTheSameValue", Doc("n|r", kRead), Doc("same|r", kRead),
                  Doc("same|r", kRead), 0, "same|r D001:10:a D002:20:b D003:30:c",
                  "same|r D001:10:a D002:20:b D003:30:c"},
        MergeCase{"ClearedFieldAgainstChangedField", Doc("n|r", kRead), Doc("|r", kRead), Doc("m|r", kRead),
                  1, "m|r D001:10:a D002:20:b D003:30:c", "|r D001:10:a D002:20:b D003:30:c"},
        MergeCase{"DifferentFieldsOfOneLine", Doc("n|r", kRead),
                  Doc("n|r", {"D001:15:a", "D002:20:b", "D003:30:c"}),
                  Doc("n|r", {"D001:10:mine", "D002:20:b", "D003:30:c"}), 0,
                  "n|r D001:15:mine D002:20:b D003:30:c", "n|r D001:15:mine D002:20:b D003:30:c"},
        MergeCase{"SameFieldOfOneLine", Doc("n|r", kRead),
                  Doc("n|r", {"D001:15:a", "D002:20:b", "D003:30:c"}),
                  Doc("n|r", {"D001:16:a", "D002:20:b", "D003:30:c"}), 1, "n|r D001:16:a D002:20:b D003:30:c",
                  "n|r D001:15:a D002:20:b D003:30:c"},
        MergeCase{"ALineAddedOnEachSide", Doc("n|r", kRead),
                  Doc("n|r", {"D001:10:a", "D002:20:b", "D003:30:c", "A001:5:t"}),
                  Doc("n|r", {"D001:10:a", "D002:20:b", "D003:30:c", "A002:6:m"}), 0,
                  "n|r D001:10:a D002:20:b D003:30:c A001:5:t A002:6:m",
                  "n|r D001:10:a D002:20:b D003:30:c A001:5:t A002:6:m"},
        MergeCase{"TheSameLineAddedOnBothSidesDifferently", Doc("n|r", kRead),
                  Doc("n|r", {"D001:10:a", "D002:20:b", "D003:30:c", "A001:5:t"}),
                  Doc("n|r", {"D001:10:a", "D002:20:b", "D003:30:c", "A001:6:t"}), 1,
                  "n|r D001:10:a D002:20:b D003:30:c A001:6:t", "n|r D001:10:a D002:20:b D003:30:c A001:5:t"},
        MergeCase{"TheSameLineAddedOnBothSidesAlike", Doc("n|r", kRead),
                  Doc("n|r", {"D001:10:a", "D002:20:b", "D003:30:c", "A001:5:t"}),
                  Doc("n|r", {"D001:10:a", "D002:20:b", "D003:30:c", "A001:5:t"}), 0,
                  "n|r D001:10:a D002:20:b D003:30:c A001:5:t", "n|r D001:10:a D002:20:b D003:30:c A001:5:t"},
        MergeCase{"ALineDeletedByThemAndUntouchedHere", Doc("n|r", kRead),
                  Doc("n|r", {"D001:10:a", "D003:30:c"}), Doc("n|r", kRead), 0, "n|r D001:10:a D003:30:c",
                  "n|r D001:10:a D003:30:c"},
        MergeCase{"ALineDeletedHereAndUntouchedByThem", Doc("n|r", kRead), Doc("n|r", kRead),
                  Doc("n|r", {"D001:10:a", "D003:30:c"}), 0, "n|r D001:10:a D003:30:c",
                  "n|r D001:10:a D003:30:c"},
        MergeCase{"ALineDeletedByThemAndEditedHere", Doc("n|r", kRead),
                  Doc("n|r", {"D001:10:a", "D003:30:c"}), Doc("n|r", {"D001:10:a", "D002:25:b", "D003:30:c"}),
                  1, "n|r D001:10:a D003:30:c D002:25:b", "n|r D001:10:a D003:30:c"},
        MergeCase{"ALineEditedByThemAndDeletedHere", Doc("n|r", kRead),
                  Doc("n|r", {"D001:10:a", "D002:25:b", "D003:30:c"}), Doc("n|r", {"D001:10:a", "D003:30:c"}),
                  1, "n|r D001:10:a D003:30:c", "n|r D001:10:a D002:25:b D003:30:c"},
        MergeCase{"ALineDeletedOnBothSides", Doc("n|r", kRead), Doc("n|r", {"D001:10:a", "D003:30:c"}),
                  Doc("n|r", {"D001:10:a", "D003:30:c"}), 0, "n|r D001:10:a D003:30:c",
                  "n|r D001:10:a D003:30:c"},
        MergeCase{"TheDocumentDeletedByThem", Doc("n|r", kRead), Doc("-", {}),
                  Doc("mine|r", {"D001:10:a", "D002:20:b"}), 0, "mine|r D001:10:a D002:20:b",
                  "mine|r D001:10:a D002:20:b"}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.Name); });

// The items the review lists: a change of one side names that side, a conflict both; a line deleted by
// one and changed by the other is one item for the whole line.
TEST(DocumentMerge, NamesWhoChangedWhat) {
    // Tracing this case: both users changed the name differently, which is a conflict. Only this
    // user changed the remark. Only they changed D003's share from 30 to 31. They deleted D002
    // while this user changed its share from 20 to 25. That makes four items.
    TDocumentMerge merge(Doc("n|r", kRead), Doc("theirs|r", {"D001:10:a", "D003:31:c"}),
                         Doc("mine|R", {"D001:10:a", "D002:25:b", "D003:30:c"}));
    ASSERT_EQ(merge.Items().size(), 4u);
    const TMergeItem& name = merge.Items()[0];
    // Line -1 marks a master field, and Field 0 is the name.
    EXPECT_EQ(name.Line, -1);
    EXPECT_EQ(name.Field, 0);
    EXPECT_TRUE(name.Conflict);
    EXPECT_EQ(VarToStr(name.Base), "n");
    const TMergeItem& remark = merge.Items()[1];
    EXPECT_FALSE(remark.Conflict);
    EXPECT_FALSE(remark.TheirsChanged);
    EXPECT_TRUE(remark.MineChanged);
    EXPECT_EQ(remark.Chosen, TMergeSide::Mine);

    // Lines come in their order (theirs first), then those only this user or the base has.
    ASSERT_EQ(merge.Lines().size(), 3u);
    EXPECT_EQ(merge.Lines()[0].Key, "D001");
    EXPECT_EQ(merge.Lines()[1].Key, "D003");
    EXPECT_EQ(merge.Lines()[1].TheirChange, TLineChange::Changed);
    EXPECT_EQ(merge.Lines()[2].Key, "D002");
    EXPECT_EQ(merge.Lines()[2].TheirChange, TLineChange::Deleted);
    EXPECT_EQ(merge.Lines()[2].MyChange, TLineChange::Changed);
    const TMergeItem& share = merge.Items()[2];
    EXPECT_EQ(share.Line, 1);
    EXPECT_EQ(share.Field, 1);
    EXPECT_EQ(share.Chosen, TMergeSide::Theirs) << "only they changed the share of D003";
    const TMergeItem& deleted = merge.Items()[3];
    EXPECT_EQ(deleted.Line, 2);
    // Field -1 makes the item cover the whole line. Its Theirs side is null because that line is
    // deleted, and its Mine side is the array of this user's values.
    EXPECT_EQ(deleted.Field, -1);
    EXPECT_TRUE(deleted.Conflict);
    EXPECT_TRUE(deleted.Theirs.IsNull());
    EXPECT_TRUE(deleted.Mine.IsArray());
}

// A decision on a difference only one side made is not the user's: it keeps that side.
TEST(DocumentMerge, ChoosingADifferenceThatIsNoConflictChangesNothing) {
    // Only the other user renamed the document, so the single item is no conflict.
    TDocumentMerge merge(Doc("n|r", kRead), Doc("N2|r", kRead), Doc("n|r", kRead));
    ASSERT_EQ(merge.Items().size(), 1u);
    merge.Choose(0, TMergeSide::Mine);
    EXPECT_EQ(Text(merge.Result()), "N2|r D001:10:a D002:20:b D003:30:c");
}

// Lines numbered by the module: both users added line 0004; theirs keeps the number, this user's line
// takes the next free one, and both stay.
TEST(DocumentMerge, ALineNumberBothSidesAddedGoesToTheNextFreeNumberForThisUser) {
    // Every document in this test shares the master "n|r", so only the lines differ.
    const auto numbered = [](std::vector<std::string> lines) { return Doc("n|r", lines); };
    TDocumentMerge merge(numbered({"0001:1:a", "0003:3:c"}),
                         numbered({"0001:1:a", "0003:3:c", "0004:4:theirs"}),
                         numbered({"0001:1:a", "0003:3:c", "0004:9:mine"}), 0, 4);
    // Renumbering turns the clash over 0004 into two separate lines, so nothing is left for the
    // user to decide.
    EXPECT_EQ(merge.ConflictCount(), 0);
    const TDocumentImage result = merge.Result();
    ASSERT_EQ(result.Lines.size(), 4u);
    EXPECT_EQ(result.Lines[2].Key, "0004");
    EXPECT_EQ(VarToStr(result.Lines[2].Values[2]), "theirs");
    EXPECT_EQ(result.Lines[3].Key, "0005");
    EXPECT_EQ(VarToStr(result.Lines[3].Values[0]), "0005") << "the number field holds the new number";
    EXPECT_EQ(VarToStr(result.Lines[3].Values[2]), "mine");
}

TEST(DocumentMerge, NoValueAndAnEmptyTextAreTheSame) {
    // An unassigned value, null and an empty text all count as equal. Null against 0.0 does not,
    // so clearing a share to no value counts as a change.
    EXPECT_TRUE(SameMergeValue(Variant::Null(), Variant(std::string())));
    EXPECT_TRUE(SameMergeValue(Variant(), Variant::Null()));
    EXPECT_FALSE(SameMergeValue(Variant::Null(), Variant(0.0)));
    EXPECT_FALSE(SameMergeValue(Variant(std::string("a")), Variant(std::string("b"))));
    EXPECT_TRUE(SameMergeValue(Variant(0.25), Variant(0.25)));
}

} // namespace
} // namespace corvane
