// Saved query schemes: the scheme text of the grid and text pages read back
// as they were written, the row limit, and the scheme store of a user and
// program on the demo company's application server (save, replace, rename,
// refused renames, open, delete).

#include "module/query/QBEScheme.h"
#include "tests/module/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

using query::TQBEScheme;

// A row is dropped on writing when both its field and its value are empty, so four rows in give
// three back, while a value of only blanks is written as it stands and emptied on reading.
TEST(QBESchemeText, GridRowsWithAFieldOrValueAreKeptAndReadBack) {
    TQBEScheme scheme;
    scheme.TopRow = "200";
    scheme.Rows = {{Gb("编号"), Gb("等于"), "O'Neil", "AND"},
                   {"", Gb("等于"), "", "AND"}, // an empty row in between is not stored
                   {Gb("数量"), Gb("存在于"), "1, 2,3", "OR"},
                   {Gb("名称"), Gb("包含"), "   ", "AND"}};
    // The expected text opens with the row limit, then joins each kept row's four parts with CRLF
    // and closes each row with a control character.
    const std::string text = query::SchemeText(scheme);
    EXPECT_EQ(text, "200\x07" + Gb("编号") + "\r\n" + Gb("等于") + "\r\nO'Neil\r\nAND\x08" + Gb("数量") +
                        "\r\n" + Gb("存在于") + "\r\n1, 2,3\r\nOR\x08" + Gb("名称") + "\r\n" + Gb("包含") +
                        "\r\n   \r\nAND\x08");
    TQBEScheme back;
    ASSERT_TRUE(query::ParseScheme(query::pgGrid, text, back));
    EXPECT_EQ(back.TopRow, "200");
    ASSERT_EQ(back.Rows.size(), 3U);
    EXPECT_EQ(back.Rows[1].Value, "1, 2,3");
    EXPECT_EQ(back.Rows[1].Connector, "OR");
    EXPECT_EQ(back.Rows[2].Value, "") << "a value of blanks is emptied";
    // Without the separator after the row limit the text is not taken as a grid scheme, and
    // ParseScheme returns false.
    EXPECT_FALSE(query::ParseScheme(query::pgGrid, "no row limit", back));
}

TEST(QBESchemeText, TextPagesKeepOrderTicksAndTheDetailFlag) {
    TQBEScheme scheme;
    scheme.Page = query::pgDetail;
    scheme.MasterText = "(PALNA.NA001 = '01')\r\n  OR (PALNA.NA002 like 'a%')";
    scheme.Order = {{Gb("编号") + "\tNA001", true}, {Gb("名称") + "\tNA002", false}};
    scheme.WithBody = true;
    scheme.DetailText = "(PALNB.NB002 = 'D001')";
    const std::string text = query::SchemeText(scheme);
    // The text pages are written as row limit, master text, each order item with its tick as 1 or
    // 0, the detail flag, then the detail text; an unset TopRow comes out as 500.
    EXPECT_EQ(text, "500\x07" + scheme.MasterText + "\x03" + Gb("编号") + "\tNA001\x08" + "1\x09" +
                        Gb("名称") + "\tNA002\x08" + "0\x09\x03" + "1\x03" + scheme.DetailText);
    TQBEScheme back;
    ASSERT_TRUE(query::ParseScheme(query::pgDetail, text, back));
    EXPECT_EQ(back.Page, query::pgDetail);
    EXPECT_EQ(back.MasterText, scheme.MasterText);
    ASSERT_EQ(back.Order.size(), 2U);
    EXPECT_TRUE(back.Order[0].Descending);
    EXPECT_EQ(back.Order[1].Item, Gb("名称") + "\tNA002");
    EXPECT_TRUE(back.WithBody);
    EXPECT_EQ(back.DetailText, scheme.DetailText);
    // Text holding only a master part lacks the order and detail sections, so it is refused even
    // when read as pgMaster.
    EXPECT_FALSE(query::ParseScheme(query::pgMaster, "500\x07only the master", back));
}

// Blanks around digits are trimmed (" 100 " gives 100) and "0" stays 0, but letters, a sign, empty
// text or a number too large ("99999999999") all fall back to 500.
TEST(QBESchemeText, RowLimitIsReadAsANumberOr500) {
    const std::pair<const char*, int> cases[] = {{"500", 500},   {"0", 0},     {"1500", 1500},
                                                 {" 100 ", 100}, {"abc", 500}, {"", 500},
                                                 {"12a", 500},   {"-5", 500},  {"99999999999", 500}};
    for (const auto& [text, rows] : cases) {
        EXPECT_EQ(query::TopRowsOf(text), rows) << text;
    }
}

class QBESchemeStore : public testing::Test {
  protected:
    QBESchemeStore() : site(Transport::InProcess), window(site) {}
    void SetUp() override { ASSERT_TRUE(window.module->ConnectServer()); }
    // Each store is bound to user "DS" and program "ROVI18"; the final count checks the server
    // rows under that pair.
    query::TQBESchemeStore Store() {
        return query::TQBESchemeStore(window.module->AppServer, window.module->cdsSaveCondition, "DS",
                                      "ROVI18");
    }
    DemoSite site;
    Window window;
};

TEST_F(QBESchemeStore, SavesRenamesOpensAndDeletesSchemes) {
    auto store = Store();
    TQBEScheme grid;
    grid.TopRow = "100";
    grid.Rows = {{Gb("编号"), Gb("等于"), "01", "AND"}, {Gb("名称"), Gb("包含"), "O'Neil", "OR"}};
    TQBEScheme text;
    text.Page = query::pgMaster;
    text.MasterText = "(PALNA.NA001 > '01')";
    // Save returns an empty string when it succeeds and a message when it refuses; the last
    // argument is the date stamp stored with the scheme.
    EXPECT_EQ(store.Save(Gb("正式"), grid, false, "20261212"), "");
    EXPECT_EQ(store.Save("B", text, false, "20261212"), "");
    EXPECT_EQ(store.Load(), (std::vector<std::string>{"B", Gb("正式")}));
    EXPECT_TRUE(store.Contains("B"));

    // A name in use is kept unless replacing is asked for.
    EXPECT_NE(store.Save("B", grid, false, "20261212"), "");
    TQBEScheme opened;
    // The refused save left "B" as the master-page scheme it was.
    ASSERT_TRUE(store.Open("B", opened));
    EXPECT_EQ(opened.Page, query::pgMaster);
    // With replacing asked for, the same name is overwritten, and Load runs again before Open so
    // the new grid scheme is read.
    EXPECT_EQ(store.Save("B", grid, true, "20261212"), "");
    store.Load();
    ASSERT_TRUE(store.Open("B", opened));
    EXPECT_EQ(opened.Page, query::pgGrid);

    // Renaming to another scheme's name is refused and changes nothing.
    EXPECT_NE(store.Rename("B", Gb("正式")), "");
    // The refused rename left both names in place.
    EXPECT_EQ(store.Load(), (std::vector<std::string>{"B", Gb("正式")}));
    EXPECT_EQ(store.Rename(Gb("正式"), "C"), "");
    EXPECT_EQ(store.Load(), (std::vector<std::string>{"B", "C"}));
    ASSERT_TRUE(store.Open("C", opened));
    EXPECT_EQ(opened.TopRow, "100");
    ASSERT_EQ(opened.Rows.size(), 2U);
    EXPECT_EQ(opened.Rows[1].Value, "O'Neil");
    // After the rename the old name no longer opens.
    EXPECT_FALSE(store.Open(Gb("正式"), opened));

    EXPECT_EQ(store.Delete("B"), "");
    // Deleting a name that is already gone returns a message instead of an empty string.
    EXPECT_NE(store.Delete("B"), "") << "a scheme that is gone cannot be deleted twice";
    EXPECT_EQ(store.Load(), std::vector<std::string>{"C"});
    // Only "C" is left on the server for this user and program.
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM CONSAVE WHERE CREATOR='DS' AND PROGRAMME='ROVI18'"), 1);
}

} // namespace
} // namespace corvane::test
