// Data-aware edits: display text, the first keystroke putting the dataset
// into edit, typed text written through set-text and validation, and the
// silent abort putting the old text back.

#include "platform/ui/DataControls.h"
#include "platform/dataset/Field.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/FieldInput.h"
#include "platform/ui/UiText.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

using data::DataSetState;

// A DBEdit bound to NAME. LeaveEdit sends a tab focus-out directly, without moving real focus,
// which is how the edit is made to commit.
struct BoundEdit : test::UiData {
    BoundEdit() {
        edit.SetDataSource(&Source);
        edit.SetDataField("NAME");
    }
    void LeaveEdit() {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
    }
    data::Field& Name() { return DataSet.FieldByName("NAME"); }
    DBEdit edit;
};

TEST(DBEdit, ShowsTheDisplayTextThroughGetTextAndFollowsTheCursor) {
    BoundEdit f;
    // The angle brackets appear only for display text, so the edit must ask for display text.
    f.Name().OnGetText = [](data::Field& field, std::string& text, bool display) {
        text = (display ? "<" : "") + field.AsString() + (display ? ">" : "");
    };
    f.DataSet.Next();
    EXPECT_EQ(f.edit.text(), "<Type T002>");
    // The edit takes as many bytes as the field holds.
    const auto* rules = qobject_cast<const FieldInputValidator*>(f.edit.validator());
    ASSERT_NE(rules, nullptr);
    EXPECT_EQ(rules->MaxBytes(), 20);
}

// The same stored bytes are shown anew when the interface's code page changes, not as they were
// converted for the page before.
TEST(DBEdit, TheSameTextFollowsAChangeOfTheInterfaceCodePage) {
    // Puts code page 936 back on any exit from the test, since the setting is shared by later
    // tests.
    struct RestorePage {
        ~RestorePage() { SetUiCodePage("936"); }
    } restore;
    SetUiCodePage("936");
    BoundEdit f;
    const std::string bytes = test::Gb("中文名称");
    // The same bytes go into three records, so each Next draws them afresh under whatever page is
    // current.
    for (int row = 0; row < 3; ++row) {
        f.DataSet.Edit();
        f.Name().SetAsString(bytes);
        f.DataSet.Post();
        f.DataSet.Next();
    }
    f.DataSet.First();
    EXPECT_EQ(f.edit.text(), QString::fromUtf8("中文名称"));
    // Only moving to the next record redraws the edit under page 950. The text then equals
    // ToQString of the bytes and differs from the page 936 reading.
    SetUiCodePage("950");
    f.DataSet.Next();
    EXPECT_EQ(f.edit.text(), ToQString(bytes)) << "converted as code page 950";
    EXPECT_NE(f.edit.text(), QString::fromUtf8("中文名称"));
    SetUiCodePage("936");
    f.DataSet.Next();
    EXPECT_EQ(f.edit.text(), QString::fromUtf8("中文名称"));
}

// The first key puts the dataset into Edit, but the field keeps its value until the edit is left.
// OnSetText then gets the typed text, and the edit shows back what the handler stored.
TEST(DBEdit, FirstKeystrokeEditsAndLeavingWritesThroughSetText) {
    BoundEdit f;
    std::string written;
    f.Name().OnSetText = [&](data::Field& field, const std::string& text) {
        written = text;
        field.SetAsString("[" + text + "]");
    };
    f.edit.selectAll();
    QTest::keyClicks(&f.edit, "Allowance");
    EXPECT_EQ(f.DataSet.State(), DataSetState::Edit);
    EXPECT_EQ(f.Name().AsString(), "Type T001");
    f.LeaveEdit();
    EXPECT_EQ(written, "Allowance");
    EXPECT_EQ(f.Name().AsString(), "[Allowance]");
    EXPECT_EQ(f.edit.text(), "[Allowance]");
}

// Post must collect the text still pending in the edit before writing the record.
TEST(DBEdit, PostCollectsPendingInput) {
    BoundEdit f;
    f.edit.selectAll();
    QTest::keyClicks(&f.edit, "Deduction");
    f.DataSet.Post();
    EXPECT_EQ(f.Name().AsString(), "Deduction");
}

// The Abort is silent: leaving throws nothing, the edit and the field both keep "Type T001", and
// the dataset stays in Edit.
TEST(DBEdit, SilentAbortFromValidationPutsTheOldTextBack) {
    BoundEdit f;
    f.Name().OnValidate = [](data::Field& field) {
        if (field.AsString() == "BAD") {
            Abort();
        }
    };
    f.edit.selectAll();
    QTest::keyClicks(&f.edit, "BAD");
    EXPECT_NO_THROW(f.LeaveEdit());
    EXPECT_EQ(f.edit.text(), "Type T001");
    EXPECT_EQ(f.Name().AsString(), "Type T001");
    EXPECT_EQ(f.DataSet.State(), DataSetState::Edit);
}

// Escape drops only the typed text, so leaving afterwards writes nothing new.
TEST(DBEdit, EscapeDropsTypedText) {
    BoundEdit f;
    f.edit.selectAll();
    QTest::keyClicks(&f.edit, "Other");
    QTest::keyClick(&f.edit, Qt::Key_Escape);
    EXPECT_EQ(f.edit.text(), "Type T001");
    f.LeaveEdit();
    EXPECT_EQ(f.Name().AsString(), "Type T001");
}

// A read-only edit neither changes its text nor starts editing the dataset.
TEST(DBEdit, ReadOnlyBindingRefusesKeys) {
    BoundEdit f;
    f.edit.SetReadOnly(true);
    QTest::keyClicks(&f.edit, "X");
    EXPECT_EQ(f.DataSet.State(), DataSetState::Browse);
    EXPECT_EQ(f.edit.text(), "Type T001");
}

// A value stored without an edit (a stamp corrected by code) is shown by the edit of its field; the
// other edits are not drawn again, unless a calculated field, which may follow any field, is present.
TEST(DBEdit, AStoredValueIsShownAgainOnlyWhereItCanShow) {
    // Each pass builds its own dataset with NAME and FLAG, and adds LABEL only when calculated is
    // true. Each field present gets a counting get-text handler and its own edit, so edits[1] is
    // FLAG's and edits[2] exists only with LABEL.
    for (const bool calculated : {false, true}) {
        SCOPED_TRACE(calculated ? "with a calculated field" : "data fields only");
        data::DataSet dataSet("cdsMain");
        dataSet.AddField("NAME", data::FieldType::String, 20);
        dataSet.AddField("FLAG", data::FieldType::String, 1);
        if (calculated) {
            dataSet.AddField("LABEL", data::FieldType::String, 30, data::FieldKind::Calculated);
            dataSet.OnCalcFields = [](data::DataSet& d) {
                d.FieldByName("LABEL").SetAsString(d.FieldByName("NAME").AsString() + "/" +
                                                   d.FieldByName("FLAG").AsString());
            };
        }
        dataSet.CreateDataSet();
        dataSet.Append();
        dataSet.FieldByName("NAME").SetAsString("Staff");
        dataSet.FieldByName("FLAG").SetAsString("Y");
        dataSet.Post();
        data::DataSource source(&dataSet);
        std::map<std::string, int> shown;
        std::vector<std::unique_ptr<DBEdit>> edits;
        for (const char* name : {"NAME", "FLAG", "LABEL"}) {
            if (data::Field* field = dataSet.FindField(name)) {
                field->OnGetText = [&shown](data::Field& f, std::string& text, bool) {
                    ++shown[f.FieldName()];
                    text = f.AsString();
                };
                edits.push_back(std::make_unique<DBEdit>());
                edits.back()->SetDataSource(&source);
                edits.back()->SetDataField(name);
            }
        }
        // The count is cleared so that only redraws caused by SetStoredValue are counted. FLAG's
        // edit draws once. NAME's edit draws once only when the calculated field is present, and
        // never otherwise.
        shown.clear();
        dataSet.SetStoredValue(dataSet.FieldByName("FLAG"), Variant("N"));
        EXPECT_EQ(edits[1]->text(), "N");
        EXPECT_EQ(shown["FLAG"], 1);
        EXPECT_EQ(shown["NAME"], calculated ? 1 : 0);
        if (calculated) {
            EXPECT_EQ(edits[2]->text(), "Staff/N");
        }
    }
}

// Items are "text\tcode" with MapList on. Stored Y shows "Yes", Down picks "No", and CommitInput
// writes N.
TEST(DBComboBox, ShowsTextsAndStoresCodes) {
    test::UiData data;
    DBComboBox combo;
    combo.SetMapList(true);
    combo.SetItems({"Yes\tY", "No\tN"});
    combo.SetStyle(DBComboBox::csDropDownList);
    combo.SetDataSource(&data.Source);
    combo.SetDataField("FLAG");
    EXPECT_EQ(combo.currentText(), "Yes");
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.currentText(), "No");
    combo.CommitInput();
    EXPECT_EQ(data.DataSet.FieldByName("FLAG").AsString(), "N");
}

// An editable combo without a map list shows the stored NAME as it is. Typing puts the dataset
// into Edit, and CommitInput writes the typed text.
TEST(DBComboBox, TypedTextOfAnEditableComboIsWritten) {
    test::UiData data;
    DBComboBox combo;
    combo.SetItems({"Y", "N"});
    combo.SetDataSource(&data.Source);
    combo.SetDataField("NAME");
    EXPECT_EQ(combo.currentText(), "Type T001");
    combo.lineEdit()->selectAll();
    QTest::keyClicks(&combo, "Bonus");
    EXPECT_EQ(data.DataSet.State(), DataSetState::Edit);
    combo.CommitInput();
    EXPECT_EQ(data.DataSet.FieldByName("NAME").AsString(), "Bonus");
}

} // namespace
} // namespace corvane::ui
