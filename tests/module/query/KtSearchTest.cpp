// Text search in a grid: the walk itself (direction, origin, case, whole
// words, no match), the dialog's Next button with its messages and the
// switch of the origin after a search from the beginning, and the pause of
// packet fetching during a search.

#include "module/data/BaseCD.h"
#include "module/query/KtSearch.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DataSource.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Responder.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace corvane {
namespace {

// Five records bound to a grid through a data source; NAME holds mixed case, trailing blanks on B2
// and D4, and alpha both alone and inside alphabet, while HIDDEN is invisible so the dialog leaves
// it out.
struct Records {
    Records() {
        list.AddField("CODE", data::FieldType::String, 4).SetDisplayLabel("Code");
        list.AddField("NAME", data::FieldType::String, 12).SetDisplayLabel("Name");
        list.AddField("HIDDEN", data::FieldType::String, 4).SetVisible(false);
        list.CreateDataSet();
        const char* rows[][2] = {{"A1", "Alpha"}, {"B2", "beta  "}, {"C3", "Gamma"}, {"D4", "AB  "}, {"E5", "alphabet"}};
        for (const auto& row : rows) {
            list.Append();
            list.FieldByName("CODE").SetAsString(row[0]);
            list.FieldByName("NAME").SetAsString(row[1]);
            list.Post();
        }
        source.SetDataSet(&list);
        grid.SetDataSource(&source);
    }
    std::string Code() const { return list.FieldByName("CODE").AsString(); }

    data::DataSet list{"cdsMain"};
    data::DataSource source;
    ui::DBGrid grid;
};

struct FindCase {
    // FoundCode is the CODE of the record the cursor must end on.
    int StartRow; // 1-based record number
    const char* Text;
    bool FromBeginning;
    bool Backward;
    bool WholeWord;
    bool CaseSensitive;
    const char* FoundCode; // null: not found, position unchanged
};

TEST(FindInGrid, WalksFromTheNextRecordInTheDirectionAsked) {
    // Alpha from row 1 skips A1 and finds alphabet in E5 because case is ignored; with case on,
    // ALPHA finds nothing. Backward from row 5, a first matches AB in D4, and from the beginning
    // backward the walk starts at the last record, E5.
    const FindCase cases[] = {
        // The current record itself is not tested from the cursor; from the beginning it is.
        {1, "Alpha", false, false, false, false, "E5"},
        {1, "Alpha", true, false, false, false, "A1"},
        {2, "alpha", false, false, false, true, "E5"},
        {2, "ALPHA", false, false, false, true, nullptr},
        {2, "ALPHA", false, false, false, false, "E5"},
        // Backward from the first record reports no match at once.
        {1, "a", false, true, false, false, nullptr},
        {5, "a", false, true, false, false, "D4"},
        {3, "alpha", true, true, false, false, "E5"},
        // Whole words: trailing blanks are removed from the cell, the text must be all of it.
        {1, "AB", false, false, true, true, "D4"},
        {1, "A", false, false, true, true, nullptr},
        {1, "beta", false, false, true, false, "B2"},
        {1, "bet", false, false, true, false, nullptr},
        {1, "zzz", true, false, false, false, nullptr},
    };
    for (const FindCase& c : cases) {
        Records records;
        // Record numbers start at 1.
        records.list.SetRecNo(c.StartRow);
        // Kept to prove that a failed search leaves the cursor where it was.
        const std::string before = records.Code();
        const bool found = FindInGrid(&records.grid, "NAME", QString::fromLatin1(c.Text), c.FromBeginning, c.Backward,
                                      c.WholeWord, c.CaseSensitive);
        const std::string label = std::string(c.Text) + " from row " + std::to_string(c.StartRow);
        EXPECT_EQ(found, c.FoundCode != nullptr) << label;
        EXPECT_EQ(records.Code(), c.FoundCode ? c.FoundCode : before) << label;
    }
}

TEST(FindInGrid, PostsPendingEditsAndIgnoresAClosedDataSet) {
    Records records;
    records.list.SetRecNo(3);
    records.list.Edit();
    records.list.FieldByName("NAME").SetAsString("Omega");
    // The open edit is posted before the walk, so the new Omega is what matches, and the data set
    // ends in browse state.
    EXPECT_TRUE(FindInGrid(&records.grid, "NAME", "omega", true, false, true, false));
    EXPECT_EQ(records.Code(), "C3");
    EXPECT_EQ(records.list.State(), data::DataSetState::Browse);

    records.list.Close();
    // A closed data set and a null grid both give false rather than an error.
    EXPECT_FALSE(FindInGrid(&records.grid, "NAME", "omega", true, false, false, false));
    EXPECT_FALSE(FindInGrid(nullptr, "NAME", "omega", true, false, false, false));
}

TEST(SearchDialog, PacketFetchingPausesWhileTheSearchWalksAndResumesAfterIt) {
    Records records;
    TdmBase module(nullptr, nullptr);
    TktSearchDialog search;
    search.SearchGrid = &records.grid;
    search.DataModule = &module;
    std::vector<bool> fetching;
    // The get-text handler runs as the walk reads each cell, so it records whether fetching on
    // scroll was on at that moment.
    records.list.FieldByName("NAME").OnGetText = [&](data::Field& field, std::string& text, bool) {
        fetching.push_back(module.FetchOnScroll);
        text = field.AsString();
    };
    EXPECT_TRUE(search.Search("NAME", "gamma", true, false, false, false));
    records.list.FieldByName("NAME").OnGetText = [&](data::Field&, std::string&, bool) {
        throw Exception("a get-text handler fails");
    };
    // A failing handler makes the search return false instead of throwing, and the cursor stays on
    // C3 from the search before.
    EXPECT_FALSE(search.Search("NAME", "gamma", true, false, false, false));
    EXPECT_EQ(records.Code(), "C3");
    ASSERT_FALSE(fetching.empty());
    // No cell was read while fetching on scroll was on, and it is on again after both searches,
    // the failed one included.
    EXPECT_EQ(std::count(fetching.begin(), fetching.end(), true), 0);
    EXPECT_TRUE(module.FetchOnScroll);
}

// Runs the dialog of `search` and hands it to `act` once it shows; the dialog is closed afterwards.
void WithDialog(TktSearchDialog& search, const std::function<void(TfrmSearchDlg&)>& act) {
    // Execute runs the dialog modally, so the zero timer fires inside its event loop once the
    // dialog exists; clicking Close ends it, which is why Execute must return false.
    QTimer::singleShot(0, [&] {
        if (TfrmSearchDlg* dialog = search.Dialog()) {
            act(*dialog);
            dialog->btnClose->click();
        }
    });
    EXPECT_FALSE(search.Execute());
}

TEST(SearchDialog, ListsVisibleFieldsSortedByLabelAndRemembersTheText) {
    Records records;
    TktSearchDialog search;
    search.SearchGrid = &records.grid;
    search.SearchText = "previous";
    WithDialog(search, [](TfrmSearchDlg& dialog) {
        // Only the two visible fields are listed, sorted by label, and FieldNames keeps their
        // names in the same order.
        EXPECT_EQ(dialog.cbbFields->count(), 2);
        EXPECT_EQ(dialog.cbbFields->itemText(0), "Code");
        EXPECT_EQ(dialog.FieldNames, (std::vector<std::string>{"CODE", "NAME"}));
        EXPECT_EQ(dialog.cbbText->currentText(), "previous");
        EXPECT_TRUE(dialog.rbForward->isChecked());
        EXPECT_TRUE(dialog.rbCursor->isChecked());
        // Text left in the box when the dialog closes becomes the next SearchText.
        dialog.cbbText->setEditText("next time");
    });
    EXPECT_EQ(search.SearchText, "next time");
}

TEST(SearchDialog, NextFromTheBeginningSwitchesToTheCursorAndContinuesAfterTheMatch) {
    Records records;
    records.list.SetRecNo(3);
    TktSearchDialog search;
    search.SearchGrid = &records.grid;
    search.Origin = TSearchOrigin::soFromBeginning;
    std::vector<std::string> messages;
    // Every message box is answered with OK at once and its text recorded, so no real box waits
    // for a user.
    ui::ScopedMessageResponder responder([&](const ui::MessageDialogRequest& request) {
        messages.push_back(request.Text.toStdString());
        return ui::mrOk;
    });
    std::vector<bool> afterSearch;
    search.AfterSearch = [&](TfrmSearchDlg&, bool& found) { afterSearch.push_back(found); };
    WithDialog(search, [&](TfrmSearchDlg& dialog) {
        // Index 1 is Name, by the label order checked at 681.
        dialog.cbbFields->setCurrentIndex(1);
        dialog.cbbText->setEditText("alpha");
        // The first Next searches from the beginning and finds A1, then the origin switches to the
        // cursor, so the next click goes on to E5 instead of finding A1 again.
        dialog.btnNext->click();
        EXPECT_EQ(records.Code(), "A1");
        EXPECT_TRUE(dialog.rbCursor->isChecked());
        EXPECT_FALSE(dialog.rbBeginning->isChecked());
        dialog.btnNext->click();
        EXPECT_EQ(records.Code(), "E5");
        // Nothing after E5 matches, so the cursor stays and the not-found message is shown.
        dialog.btnNext->click();
        EXPECT_EQ(records.Code(), "E5");
        dialog.cbbText->setEditText("");
        // A blank text is refused with its own message.
        dialog.btnNext->click();
    });
    EXPECT_EQ(afterSearch, (std::vector<bool>{true, false}));
    EXPECT_EQ(messages, (std::vector<std::string>{"Search string \"alpha\" not found",
                                                  "The search string cannot be blank."}));
}

TEST(SearchDialog, ReportsNothingItselfWithoutShowMessages) {
    Records records;
    TktSearchDialog search;
    search.SearchGrid = &records.grid;
    // With messages off, a search that finds nothing shows no box.
    search.ShowMessages = false;
    int shown = 0;
    ui::ScopedMessageResponder responder([&](const ui::MessageDialogRequest&) {
        ++shown;
        return ui::mrOk;
    });
    WithDialog(search, [&](TfrmSearchDlg& dialog) {
        dialog.cbbText->setEditText("nothing like it");
        dialog.btnNext->click();
    });
    EXPECT_EQ(shown, 0);
}

TEST(SearchDialog, AnUnusableDataSetRaisesTheSearchError) {
    Records records;
    TktSearchDialog search;
    // Without a grid there is no data set to search, so Execute raises the search error.
    EXPECT_THROW(search.Execute(), ESearchError);
    search.SearchGrid = &records.grid;
    records.list.Close();
    TKtUserIntl intl;
    intl.UserMessages.DataSourceNotActive = "no data";
    // With user strings set, the error text comes from their DataSourceNotActive message.
    search.UserIntl = &intl;
    try {
        search.Execute();
        FAIL() << "no error";
    } catch (const ESearchError& error) {
        EXPECT_STREQ(error.what(), "no data");
    }
}

} // namespace
} // namespace corvane
