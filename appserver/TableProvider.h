// A provider over a table of the company database, optionally with the
// lines of a detail table nested in each master row.
//
// The client's custom data request [condition, order] selects the rows; the
// condition and order run as one read-only statement over the tables the
// provider allows (Database::Confined), and a packet's masters and lines are
// read from one snapshot. Texts cross in the database code page (936 unless
// set otherwise) and are stored as UTF-8.
//
// A delta is applied in one transaction; each refused row is reported with
// its reason, and when more rows are refused than the client allows, nothing
// is applied. In a table with FLAG, an update or delete whose FLAG no longer
// equals the one the client read is refused, and every accepted update moves
// FLAG on (to the client's new value, or to the next one modulo 1000 when the
// client left it), so that a stale writer always loses. A deleted master
// takes its deleted lines first; a line already gone with it is no conflict.
// A failure after which the database has given up the transaction (disk
// full, I/O error, out of memory, a lost connection) stops the apply: nothing
// of it is saved and the caller gets the error. On PostgreSQL, where a failed
// statement fails the whole transaction, each row runs under a savepoint
// (Database::Attempt) so that a refused row leaves the others. What belongs
// to a deleted document elsewhere (DocumentDeleted) goes in the same step.
#pragma once

#include "appserver/Database.h"
#include "platform/dataset/Provider.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace corvane::server {

// A read-only column computed by an expression (a name looked up in another table, say).
struct ExtraColumn {
    data::FieldDef Def;
    std::string Expression;
};

struct DetailSpec {
    std::string Nested;   // the name of the nested-dataset field
    // The order of the line fields (computed ones included); others follow in the table's order.
    std::vector<std::string> FieldOrder;
    // When set, the lines have exactly these columns instead of the table's.
    std::optional<std::vector<ExtraColumn>> Columns;
    std::string Table;
    std::vector<std::string> Key;
    std::string LinkField;   // the detail field holding the master key
    std::string MasterField; // the master key field it holds
    std::vector<ExtraColumn> Extras;
};

struct ProviderSpec {
    std::string Table;
    std::vector<std::string> Key;
    std::optional<DetailSpec> Detail;
    // Tables a condition may read besides the provider's own.
    std::set<std::string> ReadableTables;
    std::string CodePage = "936";
    std::chrono::milliseconds QueryLimit{5000};
    // The program whose document numbers an insert takes when numbering is on.
    std::string Program;
    // The database name the client writes before ".." in its SQL.
    std::string DBName;
    // The order of the master fields (the nested field included); others follow in the table's order.
    std::vector<std::string> FieldOrder;
    // A condition the server adds to every client condition (with AND).
    std::string FixedCondition;
    // Columns of the master table whose value the server decides (code-page
    // text): inserts take it, updates and deletes reach only rows that hold it.
    std::map<std::string, std::string> FixedValues;
    // Refuses every delta.
    bool ReadOnly = false;
    // When set, the rows have exactly these columns (read-only) instead of the table's.
    std::optional<std::vector<ExtraColumn>> Columns;
};

// A table's columns as field layouts, from their declared types.
std::vector<data::FieldDef> TableLayout(Database& db, const std::string& table);

class TableProvider : public data::Provider {
public:
    TableProvider(Database& db, ProviderSpec spec);

    Variant DataRequest(const Variant& data) override;
    std::string GetRecords(int count, bool reset) override;
    int RecordCount() override;
    data::ApplyResult Apply(const data::Delta& delta, int maxErrors) override;
    // Called inside the apply's transaction just before it commits, with the
    // result; what it writes commits with the changes, and when it throws
    // nothing of the apply is saved.
    std::function<void(const data::ApplyResult& result)> BeforeCommit;
    // Called first inside the apply's transaction, once it holds the
    // database's writer lock; when it throws nothing is applied.
    std::function<void()> AfterBegin;
    // Called inside the apply's transaction once a master row is deleted, with
    // its document key (the key values as stored, joined by "||"); what it
    // changes goes with the delete, and when it throws the delete is refused.
    std::function<void(const std::string& documentKey)> DocumentDeleted;

    const std::vector<data::FieldDef>& Layout() const { return m_layout; }
    void SetTopRow(int rows) { m_topRow = rows; }
    void SetIsSeq(bool on) { m_isSeq = on; }
    const std::string& LastSeqNo() const { return m_seqNo; }
    const std::string& Condition() const { return m_condition; }
    // Runs between the reads of the lines and of the masters of a packet (for tests of the snapshot).
    void SetBetweenReads(std::function<void()> hook) { m_betweenReads = std::move(hook); }

private:
    std::string SelectSql(bool count) const;
    // The client's condition and order as they go into the select, checked.
    std::string WhereClause() const;
    std::string OrderClause() const;
    std::set<std::string> AllowedTables() const;
    std::string ToDatabaseText(const Variant& value, const data::FieldDef& def) const;
    Variant FromDatabase(const Statement& row, int col, const data::FieldDef& def) const;
    void ApplyRow(const std::string& table, const std::vector<std::string>& key,
                  const std::vector<data::FieldDef>& defs, const data::DeltaRow& row, const std::string* masterKey,
                  bool masterDeleted);
    std::string NextSeqNo(const data::FieldDef& keyDef);
    // The key values of a master row as stored, joined by "||".
    std::string DocumentKey(const data::DeltaRow& row) const;
    // Writes one column of a result row into a packet row.
    void WriteColumn(data::PacketWriter& writer, int col, const Statement& row, int resultCol,
                     const data::FieldDef& def) const;
    // A prepared statement kept for the life of the provider, reset for reuse.
    Statement& Cached(const std::string& sql);

    Database& m_db;
    ProviderSpec m_spec;
    std::vector<data::FieldDef> m_layout;
    std::vector<data::FieldDef> m_detailLayout;
    // The select expression of each layout column (empty for the nested field).
    std::vector<std::string> m_masterExpressions;
    std::vector<std::string> m_detailExpressions;
    std::function<void()> m_betweenReads;
    std::string m_condition;
    std::string m_order;
    int m_offset = 0;
    int m_topRow = 0;
    bool m_isSeq = false;
    std::string m_seqNo;
    std::map<std::string, std::unique_ptr<Statement>> m_statements;
};

} // namespace corvane::server
