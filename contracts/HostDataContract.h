// The application server's host-data object as the work center reaches it:
// its programmatic name, its late-bound members and the layout of the answers
// that cross by position. The server implements exactly these names.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvane::contract {

inline constexpr std::string_view HostDataClass = "Corvane.HostData";

// Members of the host-data object.
namespace hostdata {
// Opens the session: named as the application server's login, so that a
// client that moves to another server of the database opens it there again.
inline constexpr std::string_view OpenSession = "Connect";           // ([user, company, db]) -> ConnectResult
inline constexpr std::string_view CatalogueRows = "CatalogueRows";   // (kind, "TABLE/number", keys) -> [rows, titles]
inline constexpr std::string_view SimpleSql = "SimpleSql";           // (sql, fields) -> rows or Empty
inline constexpr std::string_view TransactionSql = "TransactionSql"; // (statements)
inline constexpr std::string_view NextSequence = "NextSequence";     // (table, key fields, leading key values) -> number or Empty
inline constexpr std::string_view UserDefine = "UserDefine";         // (company, user, program, kind) -> content
inline constexpr std::string_view SetUserDefine = "SetUserDefine";   // (company, user, program, kind, content) -> problem
inline constexpr std::string_view Phrases = "Phrases";               // (user, company) -> phrases or Empty
inline constexpr std::string_view SetPhrases = "SetPhrases";         // (user, company, phrases)
inline constexpr std::string_view SysParams = "SysParams";           // (company) -> [[name, value], ...] or Empty
inline constexpr std::string_view MessageText = "MessageText";       // (type, code, english) -> text or Empty
inline constexpr std::string_view Programs = "Programs";             // () -> [[MB001, MB002, MB011], ...] or Empty
inline constexpr std::string_view ProgramKeys = "ProgramKeys";       // (program) -> master key fields or Empty
// Whether the session's user may open a program: a right of the user or of the user's group for it.
inline constexpr std::string_view ProgramAllowed = "ProgramAllowed"; // (program) -> bool
inline constexpr std::string_view DocumentData = "DocumentData";     // (report program, keys) -> see DocumentAnswer
// The programs' colour conditions (the definition documents of ADMNH).
inline constexpr std::string_view ColourRights = "ColourRights";               // () -> true when the user may define them
inline constexpr std::string_view ColourDefinition = "ColourDefinition";       // (program) -> document text
inline constexpr std::string_view SetColourDefinition = "SetColourDefinition"; // (program, document) -> problem
// The value of a derived user-defined field: its computation's code (ADMTL.TL013, a row of ADMTM) run with
// the field's related values; Empty when the computation returns no row. A computation that fails raises.
inline constexpr std::string_view UdfValue = "UdfValue"; // (code, [value, ...]) -> value or Empty
} // namespace hostdata

// The rights entry (ADMRIGHT.PROGRAM of the user or the user's group) that lets a user define
// the programs' colour conditions.
inline constexpr std::string_view kColourRightsProgram = "ADMCOLOR";

// The answer of DocumentData, by position.
enum class DocumentAnswer {
    Status,        // DocumentStatus
    Program,       // the program whose document it is
    MasterTable,
    DetailTable,   // empty without lines
    MasterNames,   // the master row's column names
    MasterValues,  // and values
    LineNames,     // the lines' column names (Empty without lines)
    LineRows,      // the lines (Empty without lines)
    LinkColumns,   // the lines' columns that link them to the master (Empty without)
    CompanyName,
    Title,         // the program's title (MB002) and its English title (MB011)
    EnglishTitle,
};
inline constexpr size_t kDocumentAnswerSize = static_cast<size_t>(DocumentAnswer::EnglishTitle) + 1;

enum class DocumentStatus {
    Found = 0,
    NothingPrints = 1,  // the program is not catalogued
    BadCatalogue = 2,   // its catalogue names what cannot be a table or a column
    NoSuchDocument = 3,
};

} // namespace corvane::contract
