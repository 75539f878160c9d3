// Splitting texts into pieces, names and lines: the readers of key lists,
// server lists, scheme files and value lists all rely on these rules.

#include "platform/sys/TextSplit.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Pieces = std::vector<std::string>;

TEST(TextSplit, ListsDropBlanksAndEmptyEntries) {
    const std::string chinese = test::Gb("身份");
    const struct {
        std::string text;
        char sep;
        Pieces entries;
    } cases[] = {
        {"NA001, NA002;", ';', {"NA001, NA002"}},
        {"NA001, NA002,", ',', {"NA001", "NA002"}},
        {" ; ;", ';', {}},
        {"", ',', {}},
        {"host1; host2 ;", ';', {"host1", "host2"}},
        {chinese + " ," + chinese, ',', {chinese, chinese}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitList(c.text, c.sep), c.entries) << c.text;
    }
}

TEST(TextSplit, LinesKeepOrDropTheLastEmptyLine) {
    const struct {
        std::string text;
        Pieces kept;
        Pieces dropped;
    } cases[] = {
        {"", {""}, {}},
        {"a", {"a"}, {"a"}},
        {"a\r\nb", {"a", "b"}, {"a", "b"}},
        {"a\n", {"a", ""}, {"a"}},
        {"a\r\n\r\n", {"a", "", ""}, {"a", ""}},
        {"\n\nb", {"", "", "b"}, {"", "", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextLines(c.text), c.kept) << c.text;
        EXPECT_EQ(TextLines(c.text, LastLine::DroppedIfEmpty), c.dropped) << c.text;
    }
}

} // namespace
} // namespace corvane
