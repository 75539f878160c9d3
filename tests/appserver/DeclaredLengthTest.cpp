// A text column holds as many characters as it declares, on SQLite as on
// PostgreSQL: a longer text is refused by both with PostgreSQL's words,
// whether the server writes it, a client's confined statement does, or an
// update changes it; and a column an older company declared shorter is widened
// by `init` on both.

#include "appserver/CompanySchema.h"
#include "appserver/Database.h"
#include "platform/sys/SysUtils.h"

#include "tests/appserver/PgScratch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace corvane::server {
namespace {

class DeclaredLengths : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::PostgreSQL) {
            if (!test::PgScratch::Available()) {
                GTEST_SKIP() << test::PgScratch::kSkipReason;
            }
            m_pg = std::make_unique<test::PgScratch>();
        }
    }
    std::string Where() const { return m_pg ? m_pg->Locator() : m_dir.Folder() + "DEMO.db"; }

    // The reason a statement was refused; empty when it ran.
    static std::string Refusal(const std::function<void()>& write) {
        try {
            write();
            return {};
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    static std::string Repeat(const std::string& piece, int times) {
        std::string text;
        for (int i = 0; i < times; ++i) {
            text += piece;
        }
        return text;
    }

private:
    test::TempDir m_dir;
    std::unique_ptr<test::PgScratch> m_pg;
};

TEST_P(DeclaredLengths, ATextLongerThanItsColumnIsRefusedAlikeAndOneThatFitsIsKept) {
    InitDemoDatabase(Where());
    Database db(Where());
    struct Column {
        const char* Table;
        const char* Name;
        int Length;
        const char* Insert; // ?1 the text
        const char* Update; // ?1 the text, of a row the demo holds; none for a key that lines name
    };
    const Column columns[] = {
        {"PALNA", "NA001", 2, "INSERT INTO PALNA (NA001, NA002) VALUES (?1, 'x')", nullptr},
        {"PALNA", "NA002", 10, "INSERT INTO PALNA (NA001, NA002) VALUES ('Q1', ?1)",
         "UPDATE PALNA SET NA002 = ?1 WHERE NA001 = '01'"},
        {"USERDEFINE", "PROGRAM", 20,
         "INSERT INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) VALUES ('DEMO', 'Q', ?1, 'K', '')",
         "UPDATE USERDEFINE SET PROGRAM = ?1 WHERE USER_ID = '' AND PROGRAM = 'ROVI18' AND KIND = 'FORMAT'"},
    };
    for (const Column& column : columns) {
        SCOPED_TRACE(std::string(column.Table) + "." + column.Name);
        // Characters count, not bytes: a Chinese character is three bytes of UTF-8.
        const std::string fits = Repeat("薪", column.Length);
        const std::string tooLong = Repeat("薪", column.Length + 1);
        const std::string refusal =
            "value too long for type character varying(" + std::to_string(column.Length) + ")";
        const auto run = [&](const char* sql, const std::string& text) {
            return Refusal([&] {
                db.InTransaction([&] {
                    Statement write(db, sql);
                    write.Bind(1, text);
                    write.Step();
                });
            });
        };
        const auto confined = [&](const char* sql, const std::string& text) {
            return Refusal([&] {
                db.InTransaction([&] {
                    // A new type's lines are read for their foreign key: the host's SQL may reach both.
                    Database::Confined write(db, sql, {column.Table, "PALNB"}, std::chrono::milliseconds(2000), true);
                    write.Query().Bind(1, text);
                    while (write.Step()) {
                    }
                });
            });
        };
        EXPECT_NE(run(column.Insert, tooLong).find(refusal), std::string::npos) << run(column.Insert, tooLong);
        EXPECT_NE(confined(column.Insert, tooLong).find(refusal), std::string::npos)
            << confined(column.Insert, tooLong);
        if (column.Update) {
            EXPECT_NE(run(column.Update, tooLong).find(refusal), std::string::npos);
            EXPECT_NE(confined(column.Update, tooLong).find(refusal), std::string::npos);
        }
        {
            Statement kept(db, std::string("SELECT COUNT(*) FROM ") + column.Table + " WHERE " + column.Name + " = ?");
            kept.Bind(1, tooLong);
            ASSERT_TRUE(kept.Step());
            EXPECT_EQ(kept.Int(0), 0) << "a refused text was stored";
        }
        EXPECT_EQ(run(column.Insert, fits), "");
        if (column.Update) {
            EXPECT_EQ(confined(column.Update, fits), "");
        }
    }
}

// A company made by an earlier release declared USERDEFINE.PROGRAM shorter than the settings of all
// programs ("********************") need; init widens it, keeping the rows.
TEST_P(DeclaredLengths, InitWidensAColumnAnOlderCompanyDeclaredShorter) {
    {
        Database old(Where());
        old.Exec("CREATE TABLE USERDEFINE (COMPANY VARCHAR(10), USER_ID VARCHAR(10), PROGRAM VARCHAR(10), "
                 "KIND VARCHAR(20), CONTENT TEXT, PRIMARY KEY (COMPANY, USER_ID, PROGRAM, KIND));"
                 "INSERT INTO USERDEFINE VALUES ('DEMO', 'LI', 'ROVI18', 'InputSettings001', 'kept')");
    }
    InitDemoDatabase(Where());
    Database db(Where());
    db.Exec("INSERT INTO USERDEFINE VALUES ('DEMO', 'DS', '********************', 'InputSettings003', 'all')");
    std::string type;
    for (const ColumnInfo& column : db.TableColumns("USERDEFINE")) {
        if (UpperCase(column.Name) == "PROGRAM") {
            type = column.Type;
        }
    }
    EXPECT_EQ(type, "VARCHAR(20)");
    Statement rows(db, "SELECT (SELECT CONTENT FROM USERDEFINE WHERE USER_ID = 'LI'), "
                       "(SELECT COUNT(*) FROM USERDEFINE WHERE PROGRAM = '********************')");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Text(0), "kept");
    EXPECT_EQ(rows.Int(1), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DeclaredLengths, testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return std::string(info.param == Backend::SQLite ? "SQLite" : "PostgreSQL");
                         });

} // namespace
} // namespace corvane::server
