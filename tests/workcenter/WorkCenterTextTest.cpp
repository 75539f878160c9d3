// The work center's texts: each in the three interface languages with the
// same arguments, and the OK button of message boxes in the language of the
// installed Qt translation.

#include "workcenter/WorkCenterText.h"
#include "platform/ui/MessageDialog.h"
#include "workcenter/Windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTranslator>

#include <set>

namespace corvane::host {
namespace {

// Collects the distinct placeholders %1 to %9 that a text uses. The result is a set, so order and
// repetition do not count: "%2 of %1, %1" and "%1 %2" give the same set.
std::set<QString> Arguments(const QString& text) {
    std::set<QString> found;
    for (const auto& match : QRegularExpression("%[1-9]").globalMatch(text)) {
        found.insert(match.captured());
    }
    return found;
}

// The code page 936 text is the reference. The 950 and 437 texts must be non-empty and must use
// exactly the same placeholders, so no language can drop or add an argument. A failure prints the
// text's index, plus the page for a mismatch.
TEST(WorkCenterText, EveryTextHasItsArgumentsInEachLanguage) {
    for (int i = 0; i < static_cast<int>(Text::Count); ++i) {
        const auto text = static_cast<Text>(i);
        const QString simplified = Tr(text, "936");
        for (const char* page : {"950", "437"}) {
            EXPECT_FALSE(Tr(text, page).isEmpty()) << i;
            EXPECT_EQ(Arguments(Tr(text, page)), Arguments(simplified)) << i << " " << page;
        }
    }
    // The argument itself contains "%1". The expected result shows that the inserted argument is
    // kept literally and is not substituted a second time.
    EXPECT_EQ(TrUtf8(Text::NoSuchDocument, "950", {"%1 01"}), "單據 %1 01 不存在。");
}

TEST(WorkCenterText, TheOkButtonFollowsTheInterfaceLanguage) {
    struct Case {
        const char* Page;
        const char* Ok;
    };
    for (const Case& c : {Case{"936", "确定"}, Case{"950", "確定"}}) {
        // Installs the Qt translation for the case's page. The test stops here if it cannot be
        // installed, because the caption check would then be meaningless.
        ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance(), c.Page)) << c.Page;
        EXPECT_EQ(ui::PlatformCaption(ui::mbOK), QString::fromUtf8(c.Ok)) << c.Page;
        // Removes and deletes every translator that is a child of the application. This leaves the
        // next case with only its own translation and the last check with the untranslated
        // caption.
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    EXPECT_EQ(ui::PlatformCaption(ui::mbOK), "OK");
}

} // namespace
} // namespace corvane::host
