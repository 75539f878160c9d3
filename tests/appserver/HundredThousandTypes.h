// A company of 100,000 identity types "T00000" to "T99999" beside the demo's three, for the tests and
// benchmarks of long lists: the type code is widened to six characters in the company's schema, and the
// rows go in through one prepared insert in one transaction.
#pragma once

#include "appserver/Database.h"
#include "platform/sys/Exceptions.h"

#include <cstdio>
#include <string>

namespace corvane::test {

inline void AddHundredThousandTypes(const std::string& databasePath) {
    server::Database db(databasePath);
    std::string script;
    for (const std::string table : {"PALNA", "PALNB"}) {
        server::Statement query(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + table + "'");
        if (!query.Step()) {
            throw Exception("The company has no table " + table);
        }
        std::string sql = query.Text(0);
        const std::string column = (table == "PALNA" ? "NA001" : "NB001") + std::string(" VARCHAR(2)");
        const size_t at = sql.find(column);
        if (at == std::string::npos) {
            throw Exception("The type code of " + table + " is not " + column + ": " + sql);
        }
        sql.replace(at, column.size(), column.substr(0, 6) + "VARCHAR(6)");
        sql.replace(sql.find(table), table.size(), table + "_WIDE");
        script += sql + ";INSERT INTO " + table + "_WIDE SELECT * FROM " + table + ";";
    }
    db.Exec("PRAGMA foreign_keys=OFF");
    db.Exec("BEGIN;" + script +
            "DROP TABLE PALNB; DROP TABLE PALNA; ALTER TABLE PALNA_WIDE RENAME TO PALNA;"
            "ALTER TABLE PALNB_WIDE RENAME TO PALNB; COMMIT");
    db.Exec("PRAGMA foreign_keys=ON");
    db.Exec("BEGIN");
    server::Statement insert(db, "INSERT INTO PALNA (NA001, NA002, FLAG) VALUES (?, ?, 0)");
    char key[8];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(key, sizeof key, "T%05d", i);
        insert.Bind(1, Variant(std::string(key)));
        insert.Bind(2, Variant("Type " + std::to_string(i)));
        insert.Step();
        insert.Reset();
    }
    db.Exec("COMMIT");
}

} // namespace corvane::test
