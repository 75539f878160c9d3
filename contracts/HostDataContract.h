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
// The whole message table, which the work center keeps for the session (it asks its questions from it
// while the server cannot be reached).
inline constexpr std::string_view MessageTable = "MessageTable";     // () -> [[type, code, CHS, ENG], ...] or Empty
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
// The user-defined fields of the programs as an administrator defines them: labels (ADMMD), how they are
// filled (the company's layout document) and derived fields (ADMTK/ADMTL with their computations, ADMTM).
inline constexpr std::string_view UdfRights = "UdfRights";             // () -> true when the user may define them
inline constexpr std::string_view UdfPrograms = "UdfPrograms";         // () -> [[MB001, MB002, MB011], ...] or Empty
inline constexpr std::string_view UdfDefinition = "UdfDefinition";     // (program) -> see UdfAnswer
inline constexpr std::string_view SetUdfDefinition = "SetUdfDefinition"; // (program, [field row, ...]) -> problem
} // namespace hostdata

// The rights entry that lets a user define the programs' user-defined fields.
inline constexpr std::string_view kUdfRightsProgram = "ADMUDF";

// The answer of UdfDefinition, by position.
enum class UdfAnswer {
    Fields,        // the defined fields, one row each (UdfColumn); Empty when there are none
    MasterTable,
    DetailTable,   // empty without lines
    MasterFields,  // the user-defined columns the master table has ("UDF01", ...)
    DetailFields,  // and the line table (Empty without lines)
    Lookups,       // the lookups a field may name: [[reference "INV-MB", description], ...] or Empty
};
inline constexpr size_t kUdfAnswerSize = static_cast<size_t>(UdfAnswer::Lookups) + 1;

// A defined field, by position in its row (texts; Items one item a line).
enum class UdfColumn {
    Lines,           // "Y" for a field of the lines, else a master field
    Field,           // "UDF01" ...
    Label,
    EnglishLabel,
    Kind,            // UdfKind
    RefFileID,       // a lookup: its reference ("INV-MB"), and what the lookup window is given
    F2Field,
    F2FieldID,
    RefFieldID,
    RefCondID,
    Items,           // a fixed list
    RelatedFields,   // a derived field: "TABLE.FIELDx;..." (TL012), its computation's code (TL013)
    Code,
    ComputationName, // the computation (ADMTM): name and SQL
    ComputationSql,
};
inline constexpr size_t kUdfColumnCount = static_cast<size_t>(UdfColumn::ComputationSql) + 1;

// How a user-defined field is filled.
enum class UdfKind { Phrase = 0, Lookup = 1, FixedList = 2, Derived = 3 };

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
    NotAllowed = 4,     // the user may not open the program whose documents the report program prints
};

} // namespace corvane::contract
