// Text, path and process facilities.

#include "platform/sys/SysUtils.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Both strings come from test::Gb and so hold bytes outside ASCII. Upper- and lower-casing must
// change only the ASCII letters around them. Trim must strip only the blanks on either side. The
// check on " \t " shows that TrimmedView of blanks alone gives an empty result.
TEST(SysUtils, CaseFoldingLeavesDoubleByteTextAlone) {
    const std::string chinese = test::Gb("身份类别");
    EXPECT_TRUE(SameText("ClientPath", "CLIENTPATH"));
    EXPECT_FALSE(SameText("abc", "abd"));
    EXPECT_EQ(UpperCase("na001" + chinese), "NA001" + chinese);
    EXPECT_EQ(LowerCase("NA001" + chinese), "na001" + chinese);
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(TrimmedView(" \t x y \r\n"), "x y");
    EXPECT_EQ(TrimmedView(" \t "), "");
    EXPECT_EQ(Trim(" " + chinese + " "), chinese);
}

// Backslashes from settings become forward slashes. A trailing delimiter is added once, and never
// to an empty path. ExtractFilePath keeps the trailing slash. ExtractFileName also splits at a
// backslash, so names from settings written with backslashes work.
TEST(SysUtils, PathsFromSettings) {
    EXPECT_EQ(NativePath("C_PKG\\Sub\\"), "C_PKG/Sub/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/x"), "/opt/x/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/x/"), "/opt/x/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
    EXPECT_EQ(ExtractFilePath("/opt/x/ROVI18C.so"), "/opt/x/");
    EXPECT_EQ(ExtractFileName("C:\\pkg\\ROVI18C.dll"), "ROVI18C.dll");
}

TEST(SysUtils, FoldersAreMadeWithTheirParents) {
    test::TempDir dir;
    const std::string deep = dir.Folder() + "a/b/c";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_FALSE(FileExists(deep));
    test::WriteFile(dir.Path() / "file", "x");
    // A path that runs through an existing file cannot be made, and an empty path is refused
    // rather than taken as the current folder.
    EXPECT_FALSE(ForceDirectories(dir.Folder() + "file/sub"));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST(SysUtils, ProcessAndModule) {
    EXPECT_FALSE(UserName().empty());
    // The expected names are those of the test binary and of the shared library under test, so
    // renaming either build target breaks these checks.
    EXPECT_EQ(ExtractFileName(ProgramFileName()), "platform_sys_tests");
    EXPECT_EQ(ProgramFolder(), ExtractFilePath(ProgramFileName()));
    // The shared library that holds the platform code, found from one of its functions.
    const std::string module = ModuleFileName(reinterpret_cast<const void*>(&NativePath));
    EXPECT_EQ(ExtractFileName(module), "libplatform_sys.so");
    // ScopedEnv sets TMPDIR for the rest of the test, and TempFolder returns the value with a
    // delimiter added.
    test::ScopedEnv tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(TempFolder(), "/var/tmp/");
}

} // namespace
} // namespace corvane
