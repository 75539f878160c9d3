/*
 * Serves one company table to a client as data packets and saves the client's changes back,
 * optionally with a detail table whose lines nest under each master row. The constructor builds a
 * field layout and, in step with it, the SQL expression read for each field. DataRequest sets the
 * client's condition and order and rewinds paging; GetRecords then reads page after page, lines
 * first and masters second, inside one snapshot. Apply writes a delta row by row inside one
 * immediate transaction, refusing rows that changed since they were read and collecting refusals
 * as errors. Statements used for saving are kept per SQL text in m_statements.
 */
#include "appserver/TableProvider.h"

#include "appserver/SqlDialect.h"
#include "contracts/AppServerContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"

#include <map>

#include <sqlite3.h>

namespace corvane::server {
namespace {

// A row the save refuses for a reason the client words itself (see the contract's error codes).
class ERowRefused : public Exception {
  public:
    // Code is the contract error code reported for the row instead of the generic refusal.
    ERowRefused(const std::string& message, int code) : Exception(message), Code(code) {}
    int Code;
};

// Any exception that is not an ERowRefused, such as a size or code-page failure from
// ToDatabaseText, is reported with the generic kRowRefused code.
int RefusalCode(const std::exception& error) {
    const auto* refused = dynamic_cast<const ERowRefused*>(&error);
    return refused ? refused->Code : contract::appserver::kRowRefused;
}

using data::FieldDef;
using data::FieldType;

// The separator goes only between names, so {"A","B"} with "," gives "A,B"; an empty list gives an
// empty string.
std::string Join(const std::vector<std::string>& names, const std::string& separator) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : separator) + name;
    }
    return text;
}

// The declared type decides the field; anything not matched below stays a 255-byte String. For
// example "varchar(40)" becomes "VARCHAR(40)", a String of 40; "TEXT" alone is a Memo of size 0;
// "NUMERIC(10,2)" is a Float; "INTEGER" is an Integer. The float names are tested before "INT".
FieldDef FromDeclared(const std::string& name, std::string type, bool required) {
    type = UpperCase(Trim(type));
    FieldDef def{name, FieldType::String, 255, required, false, {}};
    const size_t open = type.find('(');
    if (type.starts_with("VARCHAR") || type.starts_with("CHAR") || type.starts_with("NVARCHAR")) {
        // atoi stops at the first non-digit, so "VARCHAR(40)" gives 40 from "40)"; without a
        // parenthesis the size stays 255.
        def.Size = open == std::string::npos ? 255 : std::atoi(type.c_str() + open + 1);
    } else if (type == "TEXT") {
        def.Type = FieldType::Memo;
        def.Size = 0;
    } else if (type.starts_with("FLOAT") || type.starts_with("REAL") || type.starts_with("DOUBLE") ||
               type.starts_with("NUMERIC") || type.starts_with("DECIMAL")) {
        def.Type = FieldType::Float;
        def.Size = 0;
    } else if (type.starts_with("INT")) {
        def.Type = FieldType::Integer;
        def.Size = 0;
    }
    return def;
}

// Matches names without regard to case and returns the first match, or -1 when none matches;
// callers that index with the result rely on the name being in the layout.
int ColumnIndex(const std::vector<FieldDef>& defs, const std::string& name) {
    for (size_t i = 0; i < defs.size(); ++i) {
        if (SameText(defs[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// A column is required when it is NOT NULL or part of the primary key. No columns at all is taken
// to mean the table is not there.
std::vector<FieldDef> TableLayout(Database& db, const std::string& table) {
    std::vector<FieldDef> defs;
    for (const ColumnInfo& column : db.TableColumns(table)) {
        defs.push_back(FromDeclared(column.Name, column.Type, column.NotNull || column.PrimaryKey));
    }
    if (defs.empty()) {
        throw EDatabaseFailure("The company database has no table " + table);
    }
    return defs;
}

namespace {

// The fields in the order asked for; fields not named follow in their own order.
void ApplyFieldOrder(std::vector<FieldDef>& defs, std::vector<std::string>& expressions,
                     const std::vector<std::string>& order) {
    // Definitions and expressions move together so that index i of one still belongs to index i of
    // the other. Names not in the layout and names repeated in the order are skipped: with fields
    // A, B, C and the order {"c", "x", "C"} the result is C, A, B.
    std::vector<FieldDef> orderedDefs;
    std::vector<std::string> orderedExpressions;
    std::vector<bool> used(defs.size(), false);
    for (const std::string& name : order) {
        const int at = ColumnIndex(defs, name);
        if (at >= 0 && !used[static_cast<size_t>(at)]) {
            used[static_cast<size_t>(at)] = true;
            orderedDefs.push_back(defs[static_cast<size_t>(at)]);
            orderedExpressions.push_back(expressions[static_cast<size_t>(at)]);
        }
    }
    for (size_t i = 0; i < defs.size(); ++i) {
        if (!used[i]) {
            orderedDefs.push_back(defs[i]);
            orderedExpressions.push_back(expressions[i]);
        }
    }
    defs = std::move(orderedDefs);
    expressions = std::move(orderedExpressions);
}

} // namespace

// The layout comes either from the spec's own columns, all read-only, or from the table's declared
// columns, each read as "TABLE.NAME". With a detail, the detail layout (plus its read-only extras)
// becomes the sub-layout of a DataSet field appended to the master.
TableProvider::TableProvider(Database& db, ProviderSpec spec) : m_db(db), m_spec(std::move(spec)) {
    const auto fromColumns = [](const std::vector<ExtraColumn>& columns, std::vector<FieldDef>& layout,
                                std::vector<std::string>& expressions) {
        for (const ExtraColumn& column : columns) {
            FieldDef def = column.Def;
            // Read-only fields are left out of every INSERT and UPDATE in ApplyRow.
            def.ReadOnly = true;
            layout.push_back(def);
            expressions.push_back(column.Expression);
        }
    };
    if (m_spec.Columns) {
        fromColumns(*m_spec.Columns, m_layout, m_masterExpressions);
    } else {
        m_layout = TableLayout(db, m_spec.Table);
        for (const FieldDef& def : m_layout) {
            m_masterExpressions.push_back(m_spec.Table + "." + def.Name);
        }
    }
    if (m_spec.Detail) {
        if (m_spec.Detail->Columns) {
            fromColumns(*m_spec.Detail->Columns, m_detailLayout, m_detailExpressions);
        } else {
            m_detailLayout = TableLayout(db, m_spec.Detail->Table);
            for (const FieldDef& def : m_detailLayout) {
                m_detailExpressions.push_back(m_spec.Detail->Table + "." + def.Name);
            }
        }
        for (const ExtraColumn& extra : m_spec.Detail->Extras) {
            FieldDef def = extra.Def;
            def.ReadOnly = true;
            m_detailLayout.push_back(def);
            m_detailExpressions.push_back(extra.Expression);
        }
        ApplyFieldOrder(m_detailLayout, m_detailExpressions, m_spec.Detail->FieldOrder);
        m_layout.push_back({m_spec.Detail->Nested, FieldType::DataSet, 0, false, false, m_detailLayout});
        // The nested field has no SQL of its own; the empty expression keeps the two vectors
        // aligned and SelectSql skips it.
        m_masterExpressions.emplace_back();
    }
    // Ordering comes last so that FieldOrder can also place the nested field.
    ApplyFieldOrder(m_layout, m_masterExpressions, m_spec.FieldOrder);
}

// The upper-cased tables a confined query may read: the provider's table, its detail table and any
// extra readable tables.
std::set<std::string> TableProvider::AllowedTables() const {
    std::set<std::string> tables{UpperCase(m_spec.Table)};
    if (m_spec.Detail) {
        tables.insert(UpperCase(m_spec.Detail->Table));
    }
    for (const auto& table : m_spec.ReadableTables) {
        tables.insert(UpperCase(table));
    }
    return tables;
}

// An array carries the condition first and the order second; any other value is the condition
// alone and clears the order. Wide strings are converted from UTF-16 to UTF-8 first. The offset
// returns to 0, so the next GetRecords starts from the first row.
Variant TableProvider::DataRequest(const Variant& data) {
    const auto text = [](const Variant& value) {
        if (value.Type() == VarType::WideString) {
            return codepage::Utf16ToUtf8(value.ToWideString());
        }
        return VarToStr(value);
    };
    if (data.IsArray() && data.Length() >= 1) {
        m_condition = Trim(text(data.At(data.LowBound())));
        m_order = data.Length() >= 2 ? Trim(text(data.At(data.LowBound() + 1))) : std::string();
    } else {
        m_condition = Trim(text(data));
        m_order.clear();
    }
    m_offset = 0;
    return Variant();
}

// The client's condition is rewritten for the database's dialect, checked, and wrapped in
// parentheses; the fixed condition is always ANDed on. For the condition "X=1" and the fixed
// condition "Y=2" the result is " WHERE (X=1\n) AND (Y=2)". The newline before the closing
// parenthesis ends any SQL line comment at the end of the client's text.
std::string TableProvider::WhereClause() const {
    std::string where;
    if (!m_condition.empty()) {
        const std::string condition = RewriteDialect(m_condition, m_spec.DBName);
        CheckFragment(condition, FragmentKind::Condition, !m_spec.FixedCondition.empty());
        where = "(" + condition + "\n)";
    }
    if (!m_spec.FixedCondition.empty()) {
        where += (where.empty() ? "" : " AND ") + ("(" + m_spec.FixedCondition + ")");
    }
    return where.empty() ? std::string() : " WHERE " + where;
}

// Without a client order the rows are ordered by the key columns, which keeps LIMIT and OFFSET
// paging stable between requests.
std::string TableProvider::OrderClause() const {
    if (m_order.empty()) {
        return " ORDER BY " + Join(m_spec.Key, ",");
    }
    const std::string order = RewriteDialect(m_order, m_spec.DBName);
    CheckFragment(order, FragmentKind::Order, !m_spec.FixedCondition.empty());
    return " ORDER BY " + order + "\n";
}

// The count form carries the same WHERE clause but no ORDER BY, since ordering does not change a
// count.
std::string TableProvider::SelectSql(bool count) const {
    std::vector<std::string> columns;
    for (const std::string& expression : m_masterExpressions) {
        if (!expression.empty()) {
            columns.push_back(expression);
        }
    }
    std::string sql = "SELECT " + (count ? std::string("COUNT(*)") : Join(columns, ",")) + " FROM " + m_spec.Table +
                      WhereClause();
    if (!count) {
        sql += OrderClause();
    }
    return sql;
}

// The size limit is checked on the client's bytes in its code page, before conversion, and does
// not apply to memos: with a size of 10, a 12-byte value is refused. The value is then converted
// to UTF-8 and back; if the round trip does not give the same bytes, the text cannot be written in
// this code page and is refused.
std::string TableProvider::ToDatabaseText(const Variant& value, const FieldDef& def) const {
    const std::string bytes = VarToStr(value);
    if (def.Size > 0 && def.Type != FieldType::Memo && static_cast<int>(bytes.size()) > def.Size) {
        throw Exception("Field " + def.Name + " takes at most " + std::to_string(def.Size) + " bytes; the value has " +
                        std::to_string(bytes.size()));
    }
    const std::string utf8 = codepage::ToUtf8(bytes, m_spec.CodePage);
    if (codepage::FromUtf8(utf8, m_spec.CodePage) != bytes) {
        throw Exception("Field " + def.Name + " holds text that is not valid in code page " + m_spec.CodePage);
    }
    return utf8;
}

// The layout's type, not the type stored in the row, decides how a value is read; NULL stays Null.
Variant TableProvider::FromDatabase(const Statement& row, int col, const FieldDef& def) const {
    if (row.IsNull(col)) {
        return Variant::Null();
    }
    switch (def.Type) {
    case FieldType::Float:
        return Variant(row.Double(col));
    case FieldType::Integer:
        return Variant(static_cast<long long>(row.Int(col)));
    default:
        return Variant(codepage::FromUtf8(row.Text(col), m_spec.CodePage));
    }
}

// Lets WriteColumn hand on text whose bytes are all below 0x80 without a code-page conversion;
// empty text counts as such text.
bool IsAsciiText(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// col indexes the packet layout and resultCol the query's result, which differ because the nested
// field has no result column. A NULL writes nothing, leaving that column of the row unset.
void TableProvider::WriteColumn(data::PacketWriter& writer, int col, const Statement& row, int resultCol,
                                const FieldDef& def) const {
    if (row.IsNull(resultCol)) {
        return;
    }
    switch (def.Type) {
    case FieldType::Float:
        writer.SetDouble(col, row.Double(resultCol));
        return;
    case FieldType::Integer:
        writer.SetInteger(col, row.Int(resultCol));
        return;
    default: {
        const std::string_view text = row.TextView(resultCol);
        if (IsAsciiText(text)) {
            writer.SetText(col, text);
        } else {
            writer.SetText(col, codepage::FromUtf8(text, m_spec.CodePage));
        }
        return;
    }
    }
}

// Pages through the rows: a count of 0 returns a packet with no rows, and a negative count reads
// everything left. When m_topRow is set it caps the total: with m_topRow 100, offset 90 and a
// count of 50 the limit becomes 10, and past 100 it becomes 0.
std::string TableProvider::GetRecords(int count, bool reset) {
    if (reset) {
        m_offset = 0;
    }
    data::PacketWriter writer(m_layout);
    if (count == 0) {
        return writer.Finish();
    }
    int limit = count;
    if (m_topRow > 0 && (limit < 0 || limit > m_topRow - m_offset)) {
        limit = std::max(0, m_topRow - m_offset);
    }
    // Without a limit there is no window, and the query reads every remaining row.
    const std::string window = limit >= 0 ? " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(m_offset) : "";
    const std::string masterSql = SelectSql(false) + window;

    // The masters and their lines come from one snapshot of the database, so
    // that a save between the two reads cannot mix two versions of a document.
    Database::ReadSnapshot snapshot(m_db);
    // Both reads together keep to the time limit.
    const auto deadline = std::chrono::steady_clock::now() + m_spec.QueryLimit;
    // At least 1 ms, so that a spent deadline still passes a positive limit to the next query.
    const auto remaining = [&] {
        return std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                          deadline - std::chrono::steady_clock::now()));
    };

    // The lines of this packet's masters first, read in one query, so that the
    // masters can then be written straight from their query.
    std::map<std::string, std::unique_ptr<data::PacketWriter>> lines;
    int nested = -1;
    int keyColumn = -1;
    // The result column of each layout column (the nested field has none).
    std::vector<int> resultColumn(m_layout.size(), -1);
    // With a layout of A, LINES (nested), B the result columns are 0, -1, 1.
    for (size_t col = 0, result = 0; col < m_layout.size(); ++col) {
        if (m_layout[col].Type == FieldType::DataSet) {
            nested = static_cast<int>(col);
        } else {
            resultColumn[col] = static_cast<int>(result++);
        }
    }
    if (m_spec.Detail) {
        const DetailSpec& detail = *m_spec.Detail;
        // The master field's result column; the lines are matched to masters by the text of this
        // column.
        keyColumn = resultColumn[static_cast<size_t>(ColumnIndex(m_layout, detail.MasterField))];
        std::string sql = "SELECT " + Join(m_detailExpressions, ",") + " FROM " + detail.Table;
        // Every master of the table: every line. Otherwise the lines of the masters this packet selects.
        const std::string where = WhereClause();
        // The key subquery repeats the master query's WHERE, ORDER BY and window, so it selects
        // the same masters as masterSql. Only when both the condition and the window are empty are
        // all lines read.
        if (!where.empty() || !window.empty()) {
            std::string keys = "SELECT " + m_spec.Table + "." + detail.MasterField + " FROM " + m_spec.Table + where;
            if (!window.empty()) {
                keys += OrderClause() + window;
            }
            sql += " WHERE " + detail.LinkField + " IN (" + keys + ")";
        }
        sql += " ORDER BY " + Join(detail.Key, ",");
        const int link = ColumnIndex(m_detailLayout, detail.LinkField);
        Database::Confined lineQuery(m_db, sql, AllowedTables(), remaining());
        while (lineQuery.Step()) {
            const Statement& row = lineQuery.Query();
            // The detail query selects the detail expressions in layout order, so the link field's
            // layout index is also its result column. Lines are grouped by the text of the link
            // value, which must match the text of the master's key column.
            auto& target = lines[std::string(row.TextView(link))];
            if (!target) {
                target = std::make_unique<data::PacketWriter>(m_detailLayout, true);
            }
            target->AddRow();
            for (size_t col = 0; col < m_detailLayout.size(); ++col) {
                WriteColumn(*target, static_cast<int>(col), row, static_cast<int>(col), m_detailLayout[col]);
            }
        }
    }
    // Runs while the snapshot is held, after the lines are read and before the masters are.
    if (m_betweenReads) {
        m_betweenReads();
    }

    Database::Confined query(m_db, masterSql, AllowedTables(), remaining());
    int rows = 0;
    while (query.Step()) {
        const Statement& row = query.Query();
        writer.AddRow();
        for (size_t col = 0; col < m_layout.size(); ++col) {
            if (resultColumn[col] >= 0) {
                WriteColumn(writer, static_cast<int>(col), row, resultColumn[col], m_layout[col]);
            }
        }
        if (nested >= 0) {
            // A master with no lines in the map gets no nested rows.
            auto found = lines.find(std::string(row.TextView(keyColumn)));
            if (found != lines.end()) {
                writer.TakeLines(nested, *found->second);
            }
        }
        ++rows;
    }
    // The offset advances by the rows actually returned, so a short page leaves it at the end of
    // the data.
    m_offset += rows;
    return writer.Finish();
}

// Counts the rows under the current condition; the window and m_topRow play no part in the count.
int TableProvider::RecordCount() {
    Database::Confined query(m_db, SelectSql(true), AllowedTables(), m_spec.QueryLimit);
    return query.Step() ? static_cast<int>(query.Query().Int(0)) : 0;
}

// For example, with LASTNO 41 and a highest key of 57, next is 58 and is stored back as LASTNO. A
// 6-character key gets "000058"; with a 3-character key, 1000 is refused. The write runs inside
// Apply's transaction, so it is undone with the rest of the save.
std::string TableProvider::NextSeqNo(const FieldDef& keyDef) {
    // The next number after both the counter and the highest number already used.
    Statement read(m_db, "SELECT LASTNO FROM SEQNO WHERE PROGRAM=?");
    read.Bind(1, m_spec.Program);
    const int64_t counted = read.Step() ? read.Int(0) : 0;
    Statement used(m_db, "SELECT MAX(" + m_db.KeyNumber(keyDef.Name) + ") FROM " + m_spec.Table);
    const int64_t highest = used.Step() && !used.IsNull(0) ? used.Int(0) : 0;
    const int64_t next = std::max(counted, highest) + 1;
    Statement write(m_db, "INSERT OR REPLACE INTO SEQNO (PROGRAM, LASTNO) VALUES (?, ?)");
    write.Bind(1, m_spec.Program);
    write.Bind(2, static_cast<long long>(next));
    write.Step();
    std::string number = std::to_string(next);
    if (keyDef.Size > 0 && static_cast<int>(number.size()) > keyDef.Size) {
        throw Exception("The numbers of " + keyDef.Name + " are used up: " + number + " does not fit its " +
                        std::to_string(keyDef.Size) + " characters");
    }
    if (static_cast<int>(number.size()) < keyDef.Size) {
        number.insert(0, static_cast<size_t>(keyDef.Size) - number.size(), '0');
    }
    return number;
}

// masterKey is given only for inserted lines, whose link field it fills. masterDeleted is true for
// lines deleted as part of deleting their document.
void TableProvider::ApplyRow(const std::string& table, const std::vector<std::string>& key,
                             const std::vector<FieldDef>& defs, const data::DeltaRow& row,
                             const std::string* masterKey, bool masterDeleted) {
    using data::UpdateStatus;
    // Stored columns only: the nested field and computed extras are not in the table.
    std::vector<size_t> stored;
    for (size_t col = 0; col < defs.size(); ++col) {
        if (defs[col].Type != FieldType::DataSet && !defs[col].ReadOnly) {
            stored.push_back(col);
        }
    }
    // When the layout has a FLAG column, the row's original FLAG must still be stored for an
    // update or delete to find it.
    const int flag = ColumnIndex(defs, "FLAG");
    // Texts go through ToDatabaseText for its size and code-page checks; empty, null and non-text
    // values bind unchanged.
    const auto bindValue = [&](Statement& statement, int index, const Variant& value, const FieldDef& def) {
        if (value.IsEmptyOrNull() || (def.Type != FieldType::String && def.Type != FieldType::Memo)) {
            statement.Bind(index, value);
        } else {
            statement.Bind(index, ToDatabaseText(value, def));
        }
    };
    // "IS ?" rather than "= ?" so that a NULL key part matches a stored NULL.
    const auto keyWhere = [&]() {
        std::string sql;
        for (size_t i = 0; i < key.size(); ++i) {
            sql += (i ? " AND " : " WHERE ") + key[i] + " IS ?";
        }
        return sql;
    };
    const auto whereKey = [&](std::string& sql) {
        sql += keyWhere();
        if (flag >= 0) {
            sql += " AND FLAG IS ?";
        }
    };
    // Binds the original values the client read, so a row whose key was changed is still found
    // under its old key.
    const auto bindKey = [&](Statement& statement, int first) {
        for (size_t i = 0; i < key.size(); ++i) {
            const int col = ColumnIndex(defs, key[i]);
            bindValue(statement, first + static_cast<int>(i), row.Original[static_cast<size_t>(col)], defs[static_cast<size_t>(col)]);
        }
        if (flag >= 0) {
            statement.Bind(first + static_cast<int>(key.size()), row.Original[static_cast<size_t>(flag)]);
        }
    };
    // Whether the row the client read is still there (with another FLAG, then).
    const auto present = [&]() {
        // Probes by key alone, without FLAG: found means the row has another FLAG now, not found
        // means it is gone.
        Statement& probe = Cached("SELECT 1 FROM " + table + keyWhere());
        for (size_t i = 0; i < key.size(); ++i) {
            const int col = ColumnIndex(defs, key[i]);
            bindValue(probe, static_cast<int>(i) + 1, row.Original[static_cast<size_t>(col)], defs[static_cast<size_t>(col)]);
        }
        const bool found = probe.Step();
        probe.Reset();
        return found;
    };
    const auto refuse = [&](const char* what, bool stillThere) {
        if (stillThere) {
            throw ERowRefused(
                std::string("The record was changed by another user since it was read; it was not ") + what,
                contract::appserver::kChangedByAnotherUser);
        }
        throw ERowRefused(
            std::string("The record was deleted by another user since it was read; it was not ") + what,
            contract::appserver::kDeletedByAnotherUser);
    };

    // The master is told apart by address: only m_layout itself counts as the master layout, never
    // a copy of it.
    const bool master = &defs == &m_layout;
    if (master) {
        // A row whose original value, or changed value, of a fixed field differs from the fixed
        // value (compared as text) lies outside this provider and is refused.
        for (const auto& [name, value] : m_spec.FixedValues) {
            const int col = ColumnIndex(defs, name);
            if (col < 0) {
                continue;
            }
            const auto at = static_cast<size_t>(col);
            const bool foreignOriginal = row.Status != UpdateStatus::Inserted && VarToStr(row.Original[at]) != value;
            const bool foreignChange = row.Status == UpdateStatus::Modified && at < row.Changed.size() &&
                                       row.Changed[at] && VarToStr(row.Current[at]) != value;
            if (foreignOriginal || foreignChange) {
                throw Exception("The record belongs to another " + name + " and cannot be saved here");
            }
        }
    }

    // Inserts take the current values, with fixed values forced in, the master key written into a
    // line's link field, or a new sequence number written into the master's last key column.
    if (row.Status == UpdateStatus::Inserted) {
        std::vector<Variant> values = row.Current;
        if (master) {
            for (const auto& [name, value] : m_spec.FixedValues) {
                if (const int col = ColumnIndex(defs, name); col >= 0) {
                    values[static_cast<size_t>(col)] = value;
                }
            }
        }
        if (masterKey) {
            const int link = ColumnIndex(defs, m_spec.Detail->LinkField);
            values[static_cast<size_t>(link)] = *masterKey;
        } else if (m_isSeq && !key.empty()) {
            const int last = ColumnIndex(defs, key.back());
            m_seqNo = NextSeqNo(defs[static_cast<size_t>(last)]);
            values[static_cast<size_t>(last)] = m_seqNo;
        }
        std::string names;
        std::string marks;
        for (size_t col : stored) {
            names += (names.empty() ? "" : ",") + defs[col].Name;
            marks += marks.empty() ? "?" : ",?";
        }
        // The statement is cached by its SQL text, so inserts with the same stored columns reuse
        // one prepared statement.
        Statement& insert = Cached("INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")");
        int index = 1;
        for (size_t col : stored) {
            bindValue(insert, index++, values[col], defs[col]);
        }
        insert.Step();
        insert.Reset();
    } else if (row.Status == UpdateStatus::Modified) {
        std::string sets;
        std::vector<size_t> changed;
        bool flagMoved = false;
        for (size_t col : stored) {
            if (col < row.Changed.size() && row.Changed[col]) {
                if (static_cast<int>(col) == flag) {
                    // The client's own stamp counts only when it moves the counter.
                    const Variant& before = row.Original[col];
                    const Variant& after = row.Current[col];
                    if (after.IsEmptyOrNull() || (!before.IsEmptyOrNull() && after.ToDouble() == before.ToDouble())) {
                        continue;
                    }
                    flagMoved = true;
                }
                sets += (sets.empty() ? "" : ",") + defs[col].Name + "=?";
                changed.push_back(col);
            }
        }
        // Nothing changed: no statement runs and no check for another user's change is made.
        if (changed.empty()) {
            return;
        }
        // Otherwise FLAG is incremented modulo 1000, so 999 becomes 0 and an empty FLAG becomes 1.
        if (flag >= 0 && !flagMoved) {
            sets += ",FLAG=(CAST(COALESCE(FLAG,0) AS INTEGER)+1)%1000";
        }
        std::string sql = "UPDATE " + table + " SET " + sets;
        whereKey(sql);
        Statement& update = Cached(sql);
        int index = 1;
        for (size_t col : changed) {
            bindValue(update, index++, row.Current[col], defs[col]);
        }
        bindKey(update, index);
        update.Step();
        update.Reset();
        // No row changed means no row has both the original key and the original FLAG; the probe
        // then decides whether it was changed or deleted.
        if (m_db.Changes() == 0) {
            refuse("saved", present());
        }
    } else if (row.Status == UpdateStatus::Deleted) {
        std::string sql = "DELETE FROM " + table;
        whereKey(sql);
        Statement& remove = Cached(sql);
        bindKey(remove, 1);
        remove.Step();
        remove.Reset();
        // The same check as for updates, except that a line already gone with its deleted document
        // is not refused.
        if (m_db.Changes() == 0) {
            const bool stillThere = present();
            // A line of a document deleted in this same apply may be gone
            // already: deleting it has nothing left to do.
            if (!masterDeleted || stillThere) {
                refuse("deleted", stillThere);
            }
        }
    }
}

// Joins the original key values with "||", converting texts as they are bound; for keys "00012"
// and 3 the result is "00012||3", and a null part is empty.
std::string TableProvider::DocumentKey(const data::DeltaRow& row) const {
    std::string key;
    for (size_t i = 0; i < m_spec.Key.size(); ++i) {
        const int col = ColumnIndex(m_layout, m_spec.Key[i]);
        const Variant& value = row.Original[static_cast<size_t>(col)];
        const FieldDef& def = m_layout[static_cast<size_t>(col)];
        key += (i ? "||" : "") + (value.IsEmptyOrNull() ? std::string()
                                  : def.Type == FieldType::String || def.Type == FieldType::Memo
                                      ? ToDatabaseText(value, def)
                                      : VarToStr(value));
    }
    return key;
}

// Statements stay in m_statements for the provider's life. A reused one is reset before it is
// returned, and every caller binds all of its parameters again.
Statement& TableProvider::Cached(const std::string& sql) {
    auto& slot = m_statements[sql];
    if (!slot) {
        slot = std::make_unique<Statement>(m_db, sql);
    } else {
        slot->Reset();
    }
    return *slot;
}

namespace {

// Failures after which the database may have given up the whole transaction.
bool StopsTheApply(const std::exception& error) {
    // The low byte of the extended result code is the primary SQLite code.
    const auto* failure = dynamic_cast<const EDatabaseFailure*>(&error);
    if (!failure) {
        return false;
    }
    switch (failure->Code() & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_NOMEM:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        return true;
    default:
        return false;
    }
}

} // namespace

// Runs the whole delta in one BEGIN IMMEDIATE transaction. Refused rows become errors and the rest
// goes on; if the errors exceed maxErrors (negative means no limit), everything is rolled back.
// With maxErrors 0, a single error rolls back the save. Any exception that escapes rolls back too.
data::ApplyResult TableProvider::Apply(const data::Delta& delta, int maxErrors) {
    using data::UpdateStatus;
    data::ApplyResult result;
    if (m_spec.ReadOnly) {
        throw Exception("The provider of " + m_spec.Table + " does not save changes");
    }
    if (!data::SameLayout(delta.Defs, m_layout)) {
        throw Exception("The delta's fields do not match the provider's fields");
    }
    m_seqNo.clear();
    // -1 when there is no detail, so linesOf then gives no lines.
    const int nestedColumn = m_spec.Detail ? ColumnIndex(m_layout, m_spec.Detail->Nested) : -1;
    const auto linesOf = [&](const data::DeltaRow& row) -> const std::vector<data::DeltaRow>* {
        if (nestedColumn < 0 || row.Lines.empty()) {
            return nullptr;
        }
        // Lines are kept per nested column, in the order of the nested columns (there is one).
        return &row.Lines[0];
    };
    // A failure that SQLite may have answered by dropping the transaction ends the apply.
    const auto guard = [&](const std::exception& error) {
        // Turns a refusal into a failure of the whole save when the error is one that may have
        // ended the transaction or the transaction is already gone; the outer catch then rolls
        // back.
        if (StopsTheApply(error) || !m_db.IsInTransaction()) {
            throw EDatabaseFailure(std::string("The save was stopped and nothing of it was saved: ") + error.what());
        }
    };
    // A statement that fails changes nothing, so a refused row needs no
    // savepoint; only a deleted document, whose lines go before it, takes one.
    m_db.Exec("BEGIN IMMEDIATE");
    try {
        if (AfterBegin) {
            AfterBegin();
        }
        for (const data::DeltaRow& row : delta.Rows) {
            const std::vector<data::DeltaRow>* lines = linesOf(row);
            if (row.Status == UpdateStatus::Deleted) {
                // A deleted document runs under a savepoint, because its lines are deleted before
                // the master, and a refused master must bring those lines back.
                m_db.Exec("SAVEPOINT document");
                try {
                    if (lines) {
                        for (const data::DeltaRow& line : *lines) {
                            // Only deleted lines are applied for a deleted document; its other
                            // lines are ignored.
                            if (line.Status == UpdateStatus::Deleted) {
                                ApplyRow(m_spec.Detail->Table, m_spec.Detail->Key, m_detailLayout, line, nullptr, true);
                            }
                        }
                    }
                    ApplyRow(m_spec.Table, m_spec.Key, m_layout, row, nullptr, false);
                    if (DocumentDeleted) {
                        DocumentDeleted(DocumentKey(row));
                    }
                    m_db.Exec("RELEASE document");
                } catch (const std::exception& error) {
                    guard(error);
                    // Undoes the lines already deleted, then drops the savepoint so the
                    // transaction goes on.
                    m_db.Exec("ROLLBACK TO document");
                    m_db.Exec("RELEASE document");
                    result.Errors.push_back(
                        {"", row.RowId, RefusalCode(error), 0, error.what(), m_spec.Table});
                }
                continue;
            }
            try {
                m_db.Attempt([&] { ApplyRow(m_spec.Table, m_spec.Key, m_layout, row, nullptr, false); });
            } catch (const std::exception& error) {
                guard(error);
                result.Errors.push_back({"", row.RowId, RefusalCode(error), 0, error.what(), m_spec.Table});
                if (row.Status == UpdateStatus::Inserted) {
                    // The number went to a document that was not saved.
                    m_seqNo.clear();
                }
                // Lines of a refused master are not applied either.
                if (lines) {
                    for (const data::DeltaRow& line : *lines) {
                        // Each line that carries a change gets its own error, so the client learns
                        // why it was not saved.
                        if (line.Status != UpdateStatus::Unmodified) {
                            result.Errors.push_back(
                                {m_spec.Detail->Nested, line.RowId, contract::appserver::kMasterRefused,
                                 contract::appserver::kRowRefused, "Not saved: its master record was refused",
                                 m_spec.Detail->Table});
                        }
                    }
                }
                continue;
            }
            if (lines) {
                const int keyCol = ColumnIndex(m_layout, m_spec.Detail->MasterField);
                // Deleted and unmodified rows may carry no current values; the original key is
                // used then.
                const std::vector<Variant>& values = row.Current.empty() ? row.Original : row.Current;
                std::string masterKey = VarToStr(values[static_cast<size_t>(keyCol)]);
                // An inserted master whose last key column is the link field got its number in
                // NextSeqNo, and its inserted lines must link to that number.
                if (row.Status == UpdateStatus::Inserted && m_isSeq && !m_seqNo.empty() &&
                    SameText(m_spec.Key.back(), m_spec.Detail->MasterField)) {
                    masterKey = m_seqNo;
                }
                for (const data::DeltaRow& line : *lines) {
                    try {
                        m_db.Attempt([&] {
                            ApplyRow(m_spec.Detail->Table, m_spec.Detail->Key, m_detailLayout, line,
                                     line.Status == UpdateStatus::Inserted ? &masterKey : nullptr, false);
                        });
                    } catch (const std::exception& error) {
                        guard(error);
                        result.Errors.push_back({m_spec.Detail->Nested, line.RowId, RefusalCode(error), 0,
                                                 error.what(), m_spec.Detail->Table});
                    }
                }
            }
        }
        // For example, with maxErrors 1 and two errors, nothing is saved and RolledBack is set.
        if (maxErrors >= 0 && static_cast<int>(result.Errors.size()) > maxErrors) {
            m_db.Exec("ROLLBACK");
            result.RolledBack = true;
            m_seqNo.clear();
            return result;
        }
        // Empty unless an inserted master was given a sequence number and was not refused.
        result.AssignedNumber = m_seqNo;
        if (BeforeCommit) {
            BeforeCommit(result);
        }
        m_db.Exec("COMMIT");
    } catch (...) {
        // A number handed out by a save that did not happen is no number.
        m_seqNo.clear();
        // A failure may already have ended the transaction, so ROLLBACK runs only while one is
        // open.
        if (m_db.IsInTransaction()) {
            m_db.Exec("ROLLBACK");
        }
        throw;
    }
    return result;
}

} // namespace corvane::server
