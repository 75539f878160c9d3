// The saved query schemes of one user and one program (table CONSAVE), as
// the query window loads, saves, deletes and renames them through the
// application server. A record may name its user and program; any other
// than the connection's is refused. Names and scheme texts cross in the
// database code page and are kept in UTF-8.
#pragma once

#include "platform/variant/Variant.h"

#include <string>

namespace corvane::server {

class Database;

class QuerySchemes {
public:
    QuerySchemes(Database& db, std::string user, std::string program, std::string codePage)
        : m_db(db), m_user(std::move(user)), m_program(std::move(program)), m_codePage(std::move(codePage)) {}

    // `owner` is the user, or [user, program]; the rows are [name, scheme text, active page, date] by name.
    Variant Load(const Variant& owner);
    // The answers below are empty texts on success, else the reason.
    // [name, user, date, program, scheme text, active page, replace]
    std::string Insert(const Variant& record);
    // [name, user, program]
    std::string Delete(const Variant& record);
    // [old name, user, program] and [new name, user, program]
    std::string Rename(const Variant& from, const Variant& to);

private:
    std::string OwnerProblem(const Variant& record, int userAt, int programAt) const;
    bool Exists(const std::string& name);

    Database& m_db;
    std::string m_user;
    std::string m_program;
    std::string m_codePage;
};

} // namespace corvane::server
