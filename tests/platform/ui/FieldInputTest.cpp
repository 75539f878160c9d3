// What an edit fitted with a field's input rules takes while the user types, and the message that names
// a character the code page cannot hold.

#include "platform/ui/FieldInput.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

namespace corvane::ui {
namespace {

struct InputCase {
    const char* Name;
    data::FieldType Type;
    int Size;
    const char* Mask;
    const char* Typed;    // UTF-8, one key per character
    const char* Accepted; // what the edit then holds
    const char* CodePage;
};

class FieldInput : public ::testing::TestWithParam<InputCase> {
  protected:
    ~FieldInput() override { SetUiCodePage("936"); }
};

TEST_P(FieldInput, TypingStopsWhereTheFieldStops) {
    const InputCase& c = GetParam();
    SetUiCodePage(c.CodePage);
    data::ClientDataSet dataSet;
    data::Field& field = dataSet.AddField("F", c.Type, c.Size);
    field.SetEditMask(c.Mask);
    field.SetDisplayLabel("Label");
    std::vector<QString> refused;
    const ScopedMessageResponder answer([&](const MessageDialogRequest& request) {
        refused.push_back(request.Text);
        return static_cast<int>(mrOk);
    });
    QLineEdit edit;
    AttachFieldInput(edit, &field);
    for (const QChar key : QString::fromUtf8(c.Typed)) {
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(key), Qt::NoModifier);
        // A refusal is never told inside the key's handling: it waits for the event loop.
        EXPECT_TRUE(refused.empty()) << refused.front().toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.Accepted));
    // Only a character outside the code page is worth a word; a full field or a letter in a number is not.
    const QString typed = QString::fromUtf8(c.Typed);
    const QString foreign = FirstUnencodable(typed);
    if (foreign.isEmpty()) {
        EXPECT_TRUE(refused.empty()) << refused.front().toStdString();
    } else {
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_TRUE(refused.front().contains(foreign)) << refused.front().toStdString();
        EXPECT_TRUE(refused.front().contains(QStringLiteral("Label"))) << refused.front().toStdString();
    }
}

const InputCase kInputCases[] = {
    {"BytesOfAnAsciiText", data::FieldType::String, 4, "", "ABCDE", "ABCD", "936"},
    {"AChineseCharacterCountsTwo", data::FieldType::String, 4, "", "中文字", "中文", "936"},
    {"NoCharacterIsSplit", data::FieldType::String, 4, "", "A中文", "A中", "936"},
    {"TraditionalCountsTwoToo", data::FieldType::String, 6, "", "類別名稱", "類別名", "950"},
    {"APercentTakesDigitsAndItsSign", data::FieldType::Float, 0, "###.##%;1; ", "12a.5%", "12.5%", "936"},
    {"APercentRefusesLetters", data::FieldType::Float, 0, "###.##%;1; ", "abc", "", "936"},
    {"ATimeTakesDigitsAndItsColon", data::FieldType::String, 4, "99:99;1; ", "1x2:3", "12:3", "936"},
    {"ANumberWithoutAMask", data::FieldType::Float, 0, "", "-1,234.5e", "-1,234.5", "936"},
    {"AMaskWithLettersTakesAnything", data::FieldType::String, 10, ">LL;1; ", "ab", "ab", "936"},
    {"ACharacterOutsideTheCodePage", data::FieldType::String, 10, "",
     "a\xe3\x90\x80"
     "b",
     "ab", "936"},
    {"ACharacterOutsideTheEnglishPage", data::FieldType::String, 10, "",
     "a\xe5\x9b\xbd"
     "b",
     "ab", "437"},
};

INSTANTIATE_TEST_SUITE_P(Fields, FieldInput, ::testing::ValuesIn(kInputCases),
                         [](const ::testing::TestParamInfo<InputCase>& info) {
                             return std::string(info.param.Name);
                         });

// A paste into an edit keeps what fits of the pasted text, wherever it goes, and says how much was left
// out (typing a key into a full field is refused silently instead, above).
TEST(FieldInputPaste, APasteKeepsWhatFitsAndSaysHowMuchWasLeftOut) {
    struct Case {
        const char* Before;
        int Cursor;
        const char* Pasted;
        const char* After;
        int LeftOut; // characters, 0: no message
    };
    const Case cases[] = {
        {"", 0, "ABCDEFGH", "ABCDEF", 2},
        {"AB", 2, "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97", "AB\xe4\xb8\xad\xe6\x96\x87", 1},
        {"AB", 1, "xyzw", "AxyzwB", 0},
        {"AB", 1, "xyzwvu", "AxyzwB", 2},
        {"ABCDEF", 6, "xy", "ABCDEF", 2}, // a full field keeps nothing of it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Before) + " + " + c.Pasted);
        SetUiCodePage("936");
        data::ClientDataSet dataSet;
        data::Field& field = dataSet.AddField("F", data::FieldType::String, 6);
        field.SetDisplayLabel("Label");
        std::vector<QString> told;
        const ScopedMessageResponder answer([&](const MessageDialogRequest& request) {
            told.push_back(request.Text);
            return static_cast<int>(mrOk);
        });
        QLineEdit edit;
        AttachFieldInput(edit, &field);
        edit.setText(QString::fromUtf8(c.Before));
        edit.setCursorPosition(c.Cursor);
        edit.insert(QString::fromUtf8(c.Pasted));
        QCoreApplication::processEvents();
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.After));
        if (c.LeftOut > 0) {
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told.front().contains(QStringLiteral("Label"))) << told.front().toStdString();
            EXPECT_TRUE(told.front().contains(QString::number(c.LeftOut))) << told.front().toStdString();
        } else {
            EXPECT_TRUE(told.empty()) << told.front().toStdString();
        }
    }
}

TEST(FieldInputText, ACutKeepsWholeCharactersAndTypedTextOutsideTheCodePageIsRefused) {
    EXPECT_EQ(CutToBytes(QString::fromUtf8("甲乙丙"), 5), QString::fromUtf8("甲乙"));
    EXPECT_EQ(CutToBytes(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    data::ClientDataSet dataSet;
    data::Field& field = dataSet.AddField("NAME", data::FieldType::String, 10);
    int shown = 0;
    const ScopedMessageResponder answer([&](const MessageDialogRequest&) {
        ++shown;
        return static_cast<int>(mrOk);
    });
    EXPECT_EQ(TypedText(QString::fromUtf8("正常"), field), FromQString(QString::fromUtf8("正常")));
    EXPECT_EQ(shown, 0);
    EXPECT_THROW(TypedText(QString::fromUtf8("\xe3\x90\x80"), field), EAbort);
    EXPECT_EQ(shown, 1);
}

} // namespace
} // namespace corvane::ui
