// Client and server configuration, the password codec and the generator log.

#include "platform/suite/CorvaneINI.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace corvane {
namespace {

// An installation in a scratch folder: the settings store, a client and a
// server folder; the system code page is set per test.
class Installation : public testing::Test {
protected:
    // Each call writes the settings store at the path that m_store exports, under the single
    // section header the configuration reads, so callers pass only the Name=value lines.
    void WriteRegistry(const std::string& values) {
        test::WriteFile(m_dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\n" + values);
    }
    // Points the store at the scratch client and server folders, each ending in '/'. Only the
    // profile test passes ProfileType "1"; every other caller keeps "0".
    void WriteStandardRegistry(const std::string& profileType = "0") {
        WriteRegistry("ClientPath=" + Client() + "\nServerPath=" + Server() + "\nProfileType=" + profileType + "\n");
    }
    void WriteClientIni(const std::string& text) { test::WriteFile(m_dir.Path() / "client/CorvaneC.ini", text); }
    void WriteServerIni(const std::string& text) { test::WriteFile(m_dir.Path() / "server/CorvaneS.ini", text); }
    std::string Client() const { return m_dir.Folder() + "client/"; }
    std::string Server() const { return m_dir.Folder() + "server/"; }
    // emplace on the engaged optional destroys the current ScopedEnv before it builds the new one,
    // so only one override of the code-page variable is alive at a time. Tests that never call
    // this run with the default "936" from m_acp.
    void SetSystemCodePage(const char* page) { m_acp.emplace("CORVANE_ACP", page); }

    // m_dir is declared first, so it is built before m_store and m_acp use its path and destroyed
    // after them.
    test::TempDir m_dir;
    test::ScopedEnv m_store{"CORVANE_REGISTRY", (m_dir.Path() / "registry.ini").string()};
    std::optional<test::ScopedEnv> m_acp{std::in_place, "CORVANE_ACP", "936"};
};

// With no store key, both configurations report the same error code. The system and UI pages come
// out as "437" even though the system variable says "1252", while the DB page stays "936".
TEST_F(Installation, MissingRegistryKeyGivesErrorAndDefaults) {
    SetSystemCodePage("1252");
    const TCorvaneIniC client;
    EXPECT_EQ(client.ErrorCode, "E;000015");
    EXPECT_EQ(client.SystemCodePage, "437");
    EXPECT_EQ(client.UICodePage, "437");
    EXPECT_EQ(client.DBCodePage, "936");
    EXPECT_EQ(client.UIConvertMode, 0);
    EXPECT_EQ(client.DBConvertMode, 0);
    EXPECT_TRUE(client.Servers.IsEmpty());
    EXPECT_FALSE(client.Success);
    const TCorvaneIniS server;
    EXPECT_EQ(server.ErrorCode, "E;000015");
    EXPECT_TRUE(server.DBSettings.At(0, 0).IsEmpty());
}

TEST_F(Installation, MissingClientFileGivesEveryDefault) {
    WriteStandardRegistry();
    const TCorvaneIniC client;
    EXPECT_EQ(client.ErrorCode, "");
    EXPECT_FALSE(client.Success);
    EXPECT_EQ(client.ClientPath, Client());
    EXPECT_EQ(client.IniFileName, Client() + "CorvaneC.ini");
    EXPECT_EQ(client.LangType, "ENG");
    EXPECT_EQ(client.CreateGifBeforeSendWD, "Y");
    EXPECT_EQ(client.UICodePage, "936");
    EXPECT_EQ(client.GridViewDataPath, Client() + "c_Data/");
    // Servers is two-dimensional: the first index is 0 for the name and 1 for the port, the second
    // picks the server, and Length(2) counts servers.
    ASSERT_EQ(client.Servers.Length(2), 1);
    EXPECT_EQ(client.Servers.At(0, 0).ToString(), "127.0.0.1");
    EXPECT_EQ(client.Servers.At(1, 0).ToInt(), 211);
    EXPECT_EQ(client.WorkDLLPaths, std::vector<std::string>{Client() + "C_PKG/"});
    EXPECT_EQ(client.AutoCheckNewMsg, "1");
    EXPECT_EQ(client.LoginCheck, "0");
}

TEST_F(Installation, ReadsTheClientFile) {
    // ClientPath is stored without its trailing slash, and the reader is expected to report it
    // back with one.
    WriteRegistry("ClientPath=" + Client().substr(0, Client().size() - 1) + "\n");
    // ComputerName " alpha; beta; " trims to two names, and its empty last entry is dropped. Both
    // names share ServerPort 300. In WorkDLLPath, the relative and backslash-rooted entries land
    // under the client folder with '/' separators, the '/'-rooted path is kept, the drive path
    // keeps its backslashes, and each gains a trailing separator.
    WriteClientIni("[Client Components]\nLangType=CHT\n"
                   "[ProductVersion]\nVersion=8.0\n"
                   "[Server Information]\nComputerName= alpha; beta; \nServerPort=300\nSupportCallBack=yes\n"
                   "[WorkDLLPath]\nA=C_PKG\nB=\\Sub\\Dir\\\nC=/opt/corvane/pkg\nD=C:\\Programs\n");
    const TCorvaneIniC client;
    EXPECT_TRUE(client.Success);
    EXPECT_EQ(client.ClientPath, Client());
    EXPECT_EQ(client.LangType, "CHT");
    EXPECT_EQ(client.ProductVersion, "8.0");
    EXPECT_TRUE(client.SupportCallBack);
    ASSERT_EQ(client.Servers.DimCount(), 2);
    ASSERT_EQ(client.Servers.Length(2), 2);
    EXPECT_EQ(client.Servers.At(0, 0).ToString(), "alpha");
    EXPECT_EQ(client.Servers.At(0, 1).ToString(), "beta");
    EXPECT_EQ(client.Servers.At(1, 0).ToInt(), 300);
    EXPECT_EQ(client.Servers.At(1, 1).ToInt(), 300);
    EXPECT_EQ(client.WorkDLLPaths, (std::vector<std::string>{Client() + "C_PKG/", Client() + "Sub/Dir/",
                                                              "/opt/corvane/pkg/", "C:\\Programs\\"}));
}

TEST_F(Installation, EmptyComputerNameGivesErrorAndNoServers) {
    WriteStandardRegistry();
    WriteClientIni("[Server Information]\nComputerName= ; \n");
    const TCorvaneIniC client;
    EXPECT_EQ(client.ErrorCode, "E;000016");
    EXPECT_TRUE(client.Servers.IsEmpty());
    EXPECT_FALSE(client.Success);
}

// $CORVANE_APPSERVER names the application server of the whole process: the programs' data
// modules connect to it, and their status bar names it, in place of the file's server.
TEST_F(Installation, TheApplicationServerVariableStandsForTheFilesServer) {
    WriteStandardRegistry();
    WriteClientIni("[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n");
    struct Case {
        const char* Variable;
        std::vector<std::string> Names;
        int Port;
    };
    // The variable reads as "names:port", with names split on ';'. A value that is empty, or lacks
    // either the names or the port, leaves the file's server in place.
    const Case cases[] = {
        {"", {"127.0.0.1"}, 211},
        {"db1:2111", {"db1"}, 2111},
        {"db1;db2:2111", {"db1", "db2"}, 2111},
        // Without a port it names nothing (the work center says so).
        {"db1", {"127.0.0.1"}, 211},
        {":2111", {"127.0.0.1"}, 211},
    };
    // The variable is set only while this iteration's ScopedEnv lives, and a fresh configuration
    // is built each time so the value is read again.
    for (const Case& c : cases) {
        const test::ScopedEnv variable("CORVANE_APPSERVER", std::string(c.Variable));
        const TCorvaneIniC client;
        ASSERT_TRUE(client.Servers.IsArray()) << c.Variable;
        std::vector<std::string> names;
        // Walks dimension 2 from LowBound to HighBound instead of from 0, so the check holds
        // wherever the server index starts.
        for (int i = client.Servers.LowBound(2); i <= client.Servers.HighBound(2); ++i) {
            names.push_back(client.Servers.At(0, i).ToString());
            EXPECT_EQ(client.Servers.At(1, i).ToInt(), c.Port) << c.Variable;
        }
        EXPECT_EQ(names, c.Names) << c.Variable;
    }
}

TEST_F(Installation, SupportCallBackValues) {
    WriteStandardRegistry();
    // Only the spellings yes, Y, TRUE and 1 count as true. "2" is false, so this is not a non-zero
    // test. Each iteration writes the client file again and builds a new configuration.
    for (const auto& [value, expected] : {std::pair{"yes", true}, std::pair{"Y", true}, std::pair{"TRUE", true},
                                          std::pair{"1", true}, std::pair{"2", false}, std::pair{"no", false}}) {
        WriteClientIni(std::string("[Server Information]\nSupportCallBack=") + value + "\n");
        EXPECT_EQ(TCorvaneIniC().SupportCallBack, expected) << value;
    }
}

// One code-page combination with its expected UI and DB convert modes. An empty UI leaves the
// UICodePage key out of the file, so its default applies.
struct ModeCase {
    const char* System;
    const char* UI;
    const char* DB;
    int UIMode, DBMode;
};

class ConvertModes : public Installation, public testing::WithParamInterface<ModeCase> {};

TEST_P(ConvertModes, FollowTheCodePages) {
    const ModeCase& c = GetParam();
    SetSystemCodePage(c.System);
    WriteStandardRegistry();
    std::string text = "[CodePage]\n";
    if (*c.UI) {
        text += std::string("UICodePage=") + c.UI + "\n";
    }
    text += std::string("DBCodePage=") + c.DB + "\n";
    WriteClientIni(text);
    WriteServerIni(text);
    const TCorvaneIniC client;
    const TCorvaneIniS server;
    // Client and server read identical [CodePage] text and must reach the same modes through their
    // common TCorvaneIni fields.
    for (const TCorvaneIni* ini : {static_cast<const TCorvaneIni*>(&client), static_cast<const TCorvaneIni*>(&server)}) {
        EXPECT_EQ(ini->UIConvertMode, c.UIMode);
        EXPECT_EQ(ini->DBConvertMode, c.DBMode);
    }
}

// Lets gtest print a case as "system/UI/DB" instead of raw bytes in failure messages.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.System << "/" << c.UI << "/" << c.DB; }

// Traced cases: system 950 with UI 936 gives UI mode 4. System 936 with UI 950 gives modes 2 and
// 2. Only DB 950 differing from 936 gives DB mode 1. System 950 with no UI key gives UI mode 2. A
// UI page of 437 gives 0 and 0.
INSTANTIATE_TEST_SUITE_P(Pages, ConvertModes,
                         testing::Values(ModeCase{"1252", "", "936", 0, 0}, ModeCase{"950", "936", "936", 4, 0},
                                         ModeCase{"936", "950", "936", 2, 2}, ModeCase{"936", "936", "950", 0, 1},
                                         ModeCase{"950", "", "950", 2, 0}, ModeCase{"936", "437", "936", 0, 0}));

// With ProfileType "1", the reader looks for a per-user file under Profile/<ProfileName>/ in the
// client folder. The profile name must be something other than "Default".
TEST_F(Installation, ProfileFolderWhenTheUserHasOne) {
    WriteStandardRegistry("1");
    // Without a per-user file the shared one is read.
    WriteClientIni("[Client Components]\nLangType=CHS\n");
    const TCorvaneIniC shared;
    EXPECT_EQ(shared.IniFileName, Client() + "CorvaneC.ini");
    EXPECT_EQ(shared.LangType, "CHS");
    EXPECT_NE(shared.ProfileName, "Default");

    // Once a per-user file exists at that path, the next construction reads it and reports its
    // folder as ConfigDir.
    test::WriteFile(Client() + "Profile/" + shared.ProfileName + "/CorvaneC.ini", "[Client Components]\nLangType=CHT\n");
    const TCorvaneIniC own;
    EXPECT_EQ(own.ConfigDir, Client() + "Profile/" + shared.ProfileName + "/");
    EXPECT_EQ(own.LangType, "CHT");
}

TEST_F(Installation, ReadsTheServerFile) {
    WriteStandardRegistry();
    // XXXXXX decodes into DBSettings(0,2), and the encoded empty TempPassword decodes to "".
    // EctPassword stays encoded in (3,2). Keys absent from the file take defaults such as 300 at
    // (0,6) and port 211 at (2,1). MainServerName feeds both control addresses, and " app1 " is
    // trimmed.
    WriteServerIni("[DBE Setting]\nMainDBType=oracle\nMainServerName=dbhost\nXXXXXX=" + EncodePassword("secret") +
                   "\nTempPassword=" + EncodePassword("") + "\nEctPassword=" + EncodePassword("x") +
                   "\nMainCommandTimeOut=60\n"
                   "[DBPasswordCtrl]\nComputerName= app1 \nSupportCallBack=TRUE\n");
    const TCorvaneIniS server;
    EXPECT_TRUE(server.Success);
    // DBSettings is a two-dimensional variant. In row 0, for example, field 2 holds the decoded
    // main password, field 3 the database type and field 7 the command timeout.
    const Variant& db = server.DBSettings;
    EXPECT_EQ(db.At(0, 0).ToString(), "Helmar");
    EXPECT_EQ(db.At(0, 2).ToString(), "secret");
    EXPECT_EQ(db.At(0, 3).ToString(), "oracle");
    EXPECT_EQ(db.At(0, 6).ToInt(), 300);
    EXPECT_EQ(db.At(0, 7).ToInt(), 60);
    EXPECT_EQ(db.At(1, 2).ToString(), "");
    EXPECT_EQ(db.At(1, 5).ToString(), "PostgreSQL");
    EXPECT_EQ(db.At(2, 0).ToString(), "app1");
    EXPECT_EQ(db.At(2, 1).ToInt(), 211);
    EXPECT_EQ(db.At(2, 2).ToInt(), 1024);
    EXPECT_EQ(db.At(2, 3).ToString(), "Chinese_Taiwan_Stroke_BIN");
    EXPECT_EQ(db.At(3, 2).ToString(), EncodePassword("x"));
    EXPECT_TRUE(db.At(2, 4).IsEmpty());
    EXPECT_TRUE(db.At(3, 7).IsEmpty());
    EXPECT_EQ(server.DBKind, 1);
    EXPECT_EQ(server.SystemControlAddress, "dbhost");
    EXPECT_EQ(server.OtherSystemControlAddress, "dbhost");
    EXPECT_TRUE(server.SupportCallBack);
    EXPECT_EQ(server.WorkDLLPaths, std::vector<std::string>{Server() + "S_PKG/"});
}

// A drive-letter path is returned untouched. A '/'-rooted path keeps its root, with backslashes
// turned into '/'. A backslash-rooted or relative path is joined under the base, and an empty path
// gives the base itself.
TEST(ResolvePath, DriveRootedAndRelativePaths) {
    EXPECT_EQ(ResolvePath("C:\\Corvane\\", "/opt/client/"), "C:\\Corvane\\");
    EXPECT_EQ(ResolvePath("/srv/pkg/", "/opt/client/"), "/srv/pkg/");
    EXPECT_EQ(ResolvePath("/srv\\pkg\\", "/opt/client/"), "/srv/pkg/");
    EXPECT_EQ(ResolvePath("\\C_PKG\\", "/opt/client/"), "/opt/client/C_PKG/");
    EXPECT_EQ(ResolvePath("C_PKG\\", "/opt/client/"), "/opt/client/C_PKG/");
    EXPECT_EQ(ResolvePath("", "/opt/client/"), "/opt/client/");
}

TEST(PasswordCodec, EncodesAndRoundTrips) {
    // The encoding of "abc" is pinned at six characters, two per input byte. The round trips
    // include non-ASCII, NUL and high bytes, so the codec works on raw bytes.
    EXPECT_EQ(EncodePassword("abc"), "B0986C");
    for (const std::string& text : std::vector<std::string>{"abc", "sa", "pässwörd", std::string("\x00\xff\x80", 3), "a longer password 123"}) {
        EXPECT_EQ(DecodePassword(EncodePassword(text)), text);
    }
    EXPECT_EQ(DecodePassword(""), "");
    EXPECT_EQ(DecodePassword(EncodePassword("")), "");
    // A single trailing digit is ignored.
    EXPECT_EQ(DecodePassword("B0986C7"), "abc");
}

TEST(PasswordCodec, NonHexadecimalCodeIsAnErrorAndIsLogged) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + dir.Folder() + "\n");
    test::ScopedEnv store("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    // Non-hexadecimal characters make decoding return this fixed text. It also writes a generator
    // alert file under the client path's Log folder, whose name must start with
    // Alert_ZORARGenerator_.
    EXPECT_EQ(DecodePassword("B0ZZ6C"), "KT_Say_Password_Error");

    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "Log")) {
        EXPECT_TRUE(entry.path().filename().string().starts_with("Alert_ZORARGenerator_"));
        log = test::ReadFile(entry.path());
    }
    // The header carries no tag here, so the two 34-dash runs meet with nothing between them.
    EXPECT_NE(log.find(std::string(34, '-') + std::string(34, '-')), std::string::npos);
    EXPECT_NE(log.find("Exception is EConvertError\nMessage 01: '$ZZ' is not a valid integer value"), std::string::npos);
    EXPECT_NE(log.find("ErrorMessage Count: 1"), std::string::npos);
    EXPECT_NE(log.find("Programer Message: " + test::Gb("解析 Sa 时发生错误!")), std::string::npos);
}

TEST(GeneratorLog, WritesErrorBlocksByKind) {
    test::TempDir dir;
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nServerPath=" + dir.Folder() + "\n");
    test::ScopedEnv store("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    // With only ServerPath in the store, the log goes under the server folder. Engine errors list
    // each inner error numbered from 01 with its code and message, followed by a count. The OS
    // error is written under the name EWin32Error.
    const EDBEngineError db("engine", {{10, "first"}, {20, "second"}});
    const EOSError os("denied", 5);
    LogException(&db, "Class BaseCD-302", "");
    LogException(&os, "", "note");
    LogException(nullptr, "  ", "  ");

    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "Log")) {
        log = test::ReadFile(entry.path());
    }
    EXPECT_NE(log.find(std::string(34, '-') + " on Class BaseCD-302 " + std::string(34, '-')), std::string::npos);
    EXPECT_NE(log.find("EDBEngineError Error 01: Code: 10, Message: first"), std::string::npos);
    EXPECT_NE(log.find("EDBEngineError Error 02: Code: 20, Message: second"), std::string::npos);
    EXPECT_NE(log.find("ErrorMessage Count: 2"), std::string::npos);
    EXPECT_NE(log.find("EWin32Error Error 01: Code: 5, Message: denied"), std::string::npos);
    EXPECT_NE(log.find("Programer Message: note"), std::string::npos);
    // Each line starts with the time in brackets.
    EXPECT_EQ(log.front(), '[');
    // Even the call with a null exception and blank texts must leave no empty line in the file.
    EXPECT_EQ(log.find("\n\n"), std::string::npos);
}

TEST(GeneratorLog, FallsBackToTheTemporaryFolder) {
    test::TempDir dir;
    // The client path names a file, so no Log folder can be made under it.
    test::WriteFile(dir.Path() / "file", "x");
    // ClientPath names a plain file, so Log cannot be created there. WriteGeneratorLog still
    // answers true by creating Log under TMPDIR.
    test::WriteFile(dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + dir.Folder() + "file\n");
    test::ScopedEnv store("CORVANE_REGISTRY", (dir.Path() / "registry.ini").string());
    test::ScopedEnv tmp("TMPDIR", dir.Folder() + "tmp");
    EXPECT_TRUE(WriteGeneratorLog("to temp"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "tmp/Log"));
}

} // namespace
} // namespace corvane
