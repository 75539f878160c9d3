/*
 * Turns query-by-example input into SQL condition and ordering text. SetMasterContext stores the
 * master data set, alias, select list and keys, and rebuilds a catalogue of the visible data
 * fields: their SQL names, types, masks and value lists. It also builds the field pick list.
 * RowToSql and GridToSql resolve each grid row's label through that catalogue, so SetMasterContext
 * must run before them. ConditionLine builds one condition for the text pages from a field name
 * and an operator index. DetailCountQuery and CombinedCondition add detail conditions as a count
 * subquery that is linked through the key lists.
 */
#include "module/query/KtQBE.h"

#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/SysUtils.h"

#include <cstdio>

namespace corvane::query {

using data::DataSet;
using data::Field;
using data::FieldType;

// Each line holds the shown text, a tab and the operator code, and lines are separated by CR LF.
// RowToSql turns the codes LLIKE, RLIKE and ILIKE into like patterns, and IN takes a
// comma-separated list.
const char* const kDefaultOperators =
    "等于\t=\r\n大于或等于\t>=\r\n小于或等于\t<=\r\n大于\t>\r\n小于\t<\r\n不等于\t<>"
    "\r\n起始于\tLLIKE\r\n终止于\tRLIKE\r\n包含\tILIKE\r\n存在于\tIN";
const char* const kConnectors = "AND\r\nOR";

namespace {

// The number-class types of the text pages' condition lines.
bool IsLineNumberType(FieldType type) {
    // A narrower set than TypeClassOf's numbers: Currency, BCD, VarBytes and LargeInt are missing
    // here, so ConditionLine quotes their values as text.
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Bytes:
        return true;
    default:
        return false;
    }
}

// Reads a number and writes it back in the shortest general form; empty when it does not read.
std::string NumberText(std::string_view text) {
    // For example, " 3.50 " reads as 3.5 and comes back as "3.5". Text that does not read as a
    // number gives an empty string, which callers treat as no value.
    double value = 0;
    if (!TryStrToFloat(Trim(text), value)) {
        return {};
    }
    return FloatToStr(value);
}

bool ReadPart(const std::string& text, long long& value) {
    return TryParseInt(Trim(text), value);
}

// The buffer holds 64 characters, which is room for three formatted 64-bit numbers.
std::string Printf3(const char* format, long long a, long long b, long long c) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

} // namespace

// Returns 1 for text types, 0 for number types and -1 for every other type. SetMasterContext
// leaves the -1 types out of the catalogue.
int TypeClassOf(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        return 1;
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::LargeInt:
        return 0;
    default:
        return -1;
    }
}

// Matches only a whole name. The characters on either side must be the start or end of the list, a
// space, a comma, CR or LF. In "QA0011, QA001" the first hit for "QA001" is followed by "1" and is
// rejected, and the second hit matches. A name written after an alias and a dot is not a match.
bool ListedInSelect(std::string_view list, std::string_view name) {
    if (name.empty()) {
        return false;
    }
    const auto bound = [](char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; };
    size_t pos = list.find(name);
    while (pos != std::string_view::npos) {
        const size_t end = pos + name.size();
        if ((pos == 0 || bound(list[pos - 1])) && (end == list.size() || bound(list[end]))) {
            return true;
        }
        pos = list.find(name, pos + 1);
    }
    return false;
}

std::string DateToStored(std::string_view text, int dateFormatType, std::string_view separator) {
    const std::vector<std::string> parts = SplitText(text, separator);
    if (parts.size() != 3) {
        return {};
    }
    long long a = 0;
    long long b = 0;
    long long c = 0;
    // Every part must read as a whole number, or the result is empty.
    if (!ReadPart(parts[0], a) || !ReadPart(parts[1], b) || !ReadPart(parts[2], c)) {
        return {};
    }
    // Type 1 reads year, month, day. Type 2 reads month, day, year. Type 3 reads day, month, year.
    // Types 4 and 5 read year, month, day and add 1911 to the year, so 100 becomes 2011. Month and
    // day are padded to two digits (7 becomes 07), and the year is written as it was read.
    switch (dateFormatType) {
    case 1:
        return Printf3("%lld%.2lld%.2lld", a, b, c);
    case 2:
        return Printf3("%lld%.2lld%.2lld", c, a, b);
    case 3:
        return Printf3("%lld%.2lld%.2lld", c, b, a);
    case 4:
    case 5:
        return Printf3("%lld%.2lld%.2lld", a + 1911, b, c);
    default:
        return {};
    }
}

std::string YearMonthToStored(std::string_view text, int dateFormatType, std::string_view separator) {
    if (dateFormatType < 1 || dateFormatType > 5) {
        return {};
    }
    const std::vector<std::string> parts = SplitText(text, separator);
    if (parts.size() != 2) {
        return {};
    }
    // Types 2 and 3 put the year second. For example, type 4 with "/" turns "100/3" into "201103":
    // 100 + 1911 = 2011, and the month is padded to 03.
    const bool yearFirst = dateFormatType != 2 && dateFormatType != 3;
    long long year = 0;
    long long month = 0;
    if (!ReadPart(parts[yearFirst ? 0 : 1], year) || !ReadPart(parts[yearFirst ? 1 : 0], month) ||
        year <= 0 || month <= 0) {
        return {};
    }
    if (dateFormatType >= 4) {
        year += 1911;
    }
    return ZeroPad(4, year) + ZeroPad(2, month);
}

// ---- TRecordInfoList ----

void TRecordInfoList::Add(std::string fieldName, TRecordInfo info) {
    // Names are not checked for duplicates. FindName and FindLabel return the first match.
    m_items.emplace_back(std::move(fieldName), std::make_unique<TRecordInfo>(std::move(info)));
}

std::string TRecordInfoList::Strings(int index) const {
    return Name(index) + "=" + Info(index).Label;
}

const TRecordInfo* TRecordInfoList::FindLabel(std::string_view label) const {
    // Labels are compared in upper case, so "Name" and "NAME" find the same entry.
    const std::string wanted = UpperCase(label);
    for (const auto& [name, info] : m_items) {
        if (UpperCase(info->Label) == wanted) {
            return info.get();
        }
    }
    return nullptr;
}

const TRecordInfo* TRecordInfoList::FindName(std::string_view fieldName) const {
    for (const auto& [name, info] : m_items) {
        if (SameText(name, fieldName)) {
            return info.get();
        }
    }
    return nullptr;
}

// ---- TQBEModel ----

TQBEModel::TQBEModel() {
    // The built-in list is written in UTF-8 and kept in code page 936, like the field labels.
    SetOperators(codepage::FromUtf8(kDefaultOperators, "936"));
}

void TQBEModel::SetOperators(std::string_view lines) {
    m_operators.clear();
    // Lines without a tab are skipped. The code is trimmed, but the shown text is kept exactly as
    // written, because OperatorCode compares against it.
    for (const std::string& line : TextLines(lines, LastLine::DroppedIfEmpty)) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        m_operators.emplace_back(line.substr(0, tab), Trim(line.substr(tab + 1)));
    }
}

std::string TQBEModel::OperatorCode(std::string_view display) const {
    const std::string text = Trim(display);
    for (const auto& [shown, code] : m_operators) {
        if (shown == text) {
            return code;
        }
    }
    // A text that is not listed is returned trimmed as the code itself, so a typed "=" or "IN"
    // still works.
    return text;
}

// A field name ending in two digits that read as at least 1 (QA001 ends in "01"), or any field
// under the alias ATTACH, is qualified with the alias. Otherwise the first plain occurrence of the
// name in the select list decides. The text between the previous comma and the name, trimmed, is
// the SQL name, so "A.QA001, B.MB002 QB003C" gives "B.MB002" for QB003C. A name that is not found
// gives alias.name, or an empty string when there is no select list.
std::string TQBEModel::SqlNameOf(const Field& field) const {
    const std::string& name = field.FieldName();
    long long number = 0;
    const bool numbered =
        name.size() >= 2 && TryParseInt(name.substr(name.size() - 2), number) && number >= 1;
    if (numbered || SameText(m_masterAlias, "ATTACH")) {
        return m_masterAlias + "." + name;
    }
    const size_t pos = m_masterSelect.find(name);
    if (pos != std::string::npos) {
        std::string before = m_masterSelect.substr(0, pos);
        const size_t comma = before.rfind(',');
        if (comma != std::string::npos) {
            before = before.substr(comma + 1);
        }
        return Trim(before);
    }
    if (m_masterSelect.empty()) {
        return {};
    }
    return m_masterAlias + "." + name;
}

void TQBEModel::SetMasterContext(DataSet* master, std::string_view alias, bool topRowHidden,
                                 std::string_view selectList, std::string_view keyList) {
    m_master = master;
    m_masterAlias = std::string(alias);
    m_topRowHidden = topRowHidden;
    m_masterSelect = std::string(selectList);
    m_masterKeys = std::string(keyList);
    // The catalogue and the pick list are rebuilt on every call. A null master leaves both empty.
    m_catalogue.Clear();
    m_fieldPickList.clear();
    if (!master) {
        return;
    }
    for (int i = 0; i < master->FieldCount(); ++i) {
        const Field& field = master->Fields(i);
        // Fields without an SQL name are skipped as well, so every catalogue entry can be written
        // into SQL.
        if (!field.IsDataField() || !field.Visible() || TypeClassOf(field.DataType()) < 0) {
            continue;
        }
        TRecordInfo info;
        info.SqlName = SqlNameOf(field);
        if (info.SqlName.empty()) {
            continue;
        }
        info.Label = Trim(field.DisplayLabel());
        info.DataType = field.DataType();
        // Presenter is optional. Without it, each field gets the default presentation.
        const TFieldPresentation shown = Presenter ? Presenter(field) : TFieldPresentation{};
        info.MaskKind = shown.Mask;
        // The two stamp fields are treated as dates when the presentation gives them no mask.
        if (info.MaskKind == TMaskKind::None && ListedInSelect("CREATE_DATE,MODI_DATE", field.FieldName())) {
            info.MaskKind = TMaskKind::Date;
        }
        // A check box drops any mask, so its value is never converted as a date.
        if (shown.CheckBox) {
            info.CheckBox = true;
            info.MaskKind = TMaskKind::None;
        } else {
            info.EditMask = info.MaskKind == TMaskKind::Date        ? DateMask
                            : info.MaskKind == TMaskKind::YearMonth ? YearMonthMask
                                                                    : std::string();
        }
        info.ValueList = shown.ValueList;
        if (!m_fieldPickList.empty()) {
            m_fieldPickList += "\r\n";
        }
        // Each pick-list line is the label, a tab and the field name, and lines are separated by
        // CR LF.
        m_fieldPickList += info.Label + "\t" + field.FieldName();
        m_catalogue.Add(field.FieldName(), std::move(info));
    }
}

void TQBEModel::SetDetailContext(DataSet* detail, std::string_view table, std::string_view joins,
                                 std::string_view selectList, std::string_view keyList) {
    m_detail = detail;
    m_detailTable = std::string(table);
    m_detailJoins = std::string(joins);
    m_detailSelect = std::string(selectList);
    m_detailKeys = std::string(keyList);
}

// Each value-list line is the shown text, a tab and the stored value. The first exact match is
// replaced by its stored value, and a value without a match is kept as typed.
std::string TQBEModel::MapValue(const TRecordInfo& info, std::string_view value) const {
    for (const std::string& line : TextLines(info.ValueList, LastLine::DroppedIfEmpty)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos && line.substr(0, tab) == value) {
            return line.substr(tab + 1);
        }
    }
    return std::string(value);
}

std::string TQBEModel::RowToSql(const TQBERow& row) const {
    const std::string label = Trim(row.Field);
    const std::string op = OperatorCode(row.Operator);
    const std::string connector = Trim(row.Connector);
    std::string value = Trim(row.Value);
    // A row missing its label, operator or value gives an empty string, and GridToSql then skips
    // it.
    if (label.empty() || op.empty() || value.empty()) {
        return {};
    }
    const TRecordInfo* info = m_catalogue.FindLabel(label);
    if (!info) {
        return {};
    }
    const std::string lower = LowerCase(op);
    const bool isIn = lower == "in";
    // IN values are mapped one item at a time further down instead.
    if (!isIn) {
        value = MapValue(*info, value);
    }
    // Dates are converted after the value-list mapping. A value that does not read as a date
    // becomes empty, and the row then gives no condition.
    if (info->MaskKind == TMaskKind::Date) {
        value = DateToStored(value, DateFormatType, DateSeparator);
    } else if (info->MaskKind == TMaskKind::YearMonth) {
        value = YearMonthToStored(value, DateFormatType, DateSeparator);
    }
    const int typeClass = TypeClassOf(info->DataType);
    std::string sqlOp = op;
    // Turns the three pattern codes into like and adds the wildcards. ILIKE with "ab" gives the
    // value %ab%. It returns false for any other operator and leaves the operator as it is.
    const auto likeOperator = [&] {
        if (lower == "llike") {
            sqlOp = "like";
            value += "%";
        } else if (lower == "rlike") {
            sqlOp = "like";
            value = "%" + value;
        } else if (lower == "ilike") {
            sqlOp = "like";
            value = "%" + value + "%";
        } else {
            return false;
        }
        return true;
    };
    std::string fragment;
    if (isIn) {
        // Number items are read as numbers, so that the list cannot carry anything but numbers.
        std::string items;
        for (const std::string& part : SplitText(value, ",")) {
            const std::string item = Trim(part);
            std::string text;
            if (typeClass == 0) {
                text = NumberText(item);
                if (text.empty()) {
                    continue;
                }
            } else {
                text = QuotedSql(MapValue(*info, item));
            }
            items += (items.empty() ? "" : ",") + text;
        }
        if (!items.empty()) {
            // The operator keeps the code as the user typed it, and an empty item list gives no
            // condition.
            fragment = info->SqlName + " " + op + " (" + items + ")";
        }
    } else {
        // A number that does not read becomes empty. A pattern on a number is quoted: LLIKE with
        // "12" gives like '12%'.
        if (typeClass == 0) {
            value = NumberText(value);
            if (!value.empty() && likeOperator()) {
                value = QuotedSql(value);
            }
        } else if (!value.empty()) {
            // Text values are always quoted, after any wildcards have been added.
            likeOperator();
            value = QuotedSql(value);
        }
        if (!value.empty()) {
            fragment = info->SqlName + " " + sqlOp + " " + value;
        }
    }
    fragment = Trim(fragment);
    // The connector follows one space, so "B.MB002 = 'x'" with AND becomes "B.MB002 = 'x' AND".
    return fragment.empty() ? std::string() : fragment + " " + connector;
}

// Each row's result is expected to end in a three-character connector. The last three characters
// are split off and the rest is wrapped in parentheses: "X = 'a' AND" becomes " (X = 'a' ) AND".
// The final three characters of the whole text, the last row's connector, are then cut.
std::string TQBEModel::GridToSql(const std::vector<TQBERow>& rows) const {
    std::string text;
    for (const TQBERow& row : rows) {
        const std::string result = RowToSql(row);
        if (result.size() < 3) {
            continue;
        }
        const std::string tail = result.substr(result.size() - 3);
        text += " (" + result.substr(0, result.size() - 3) + ") " + tail;
    }
    if (text.size() >= 3) {
        text.erase(text.size() - 3);
    }
    return text;
}

std::string TQBEModel::ConditionLine(bool detail, std::string_view fieldName, int operatorIndex,
                                     std::string_view value, std::string_view connector,
                                     bool existing) const {
    // Indices 0 to 8 follow the order of kDefaultOperators, minus IN. Indices 6, 7 and 8 build the
    // same patterns as LLIKE, RLIKE and ILIKE.
    static const char* const kOps[] = {"=", ">=", "<=", ">", "<", "<>", "like", "like", "like"};
    if (operatorIndex < 0 || operatorIndex > 8) {
        return {};
    }
    const std::string op = kOps[operatorIndex];
    std::string text(value);
    if (operatorIndex == 6) {
        text += "%";
    } else if (operatorIndex == 7) {
        text = "%" + text;
    } else if (operatorIndex == 8) {
        text = "%" + text + "%";
    }
    DataSet* dataSet = detail ? m_detail : m_master;
    // On the detail side, the table name takes the place of the alias.
    const std::string alias = Trim(detail ? m_detailTable : m_masterAlias);
    const std::string& select = detail ? m_detailSelect : m_masterSelect;
    const std::string name(fieldName);
    const Field* field = dataSet ? dataSet->FindField(name) : nullptr;
    const bool listed = ListedInSelect(select, name);
    const std::string qualified = alias.empty() ? name : alias + "." + name;
    std::string condition;
    // Number fields compare against the bare value. A field listed in the select list is written
    // without its alias.
    if (field && IsLineNumberType(field->DataType())) {
        // A like pattern on a number is compared as text, so it is quoted.
        const std::string shown = operatorIndex >= 6 ? QuotedSql(text) : text;
        condition = "(" + (listed ? name : qualified) + " " + op + " " + shown + ")";
    } else if (listed) {
        condition = "(" + name + " " + op + " " + QuotedSql(text) + ")";
    } else if (SameText(name, "CREATE_DATE") || SameText(name, "MODI_DATE")) {
        // The stamps hold date and time; the date is their first eight characters.
        condition = std::string(SqlType == 0 ? "(SUBSTRING(" : "(SUBSTR(") + qualified + " ,1,8 ) " + op +
                    " " + QuotedSql(text) + ")";
    } else {
        condition = "(" + qualified + " " + op + " " + QuotedSql(text) + ")";
    }
    return existing ? "  " + std::string(connector) + " " + condition : condition;
}

// Builds a count subquery over the detail table. The i-th master key is linked to the i-th detail
// key, and keys beyond the shorter list are ignored. With alias A, table PALQB and keys QA001 and
// QB001, the link is " (A.QA001=PALQB.QB001) and ", followed by the condition in parentheses. A
// non-empty DBName prefixes the table as DBName..table. An empty condition gives an empty string.
std::string TQBEModel::DetailCountQuery(std::string_view detailCondition) const {
    const std::string condition = Trim(detailCondition);
    if (condition.empty()) {
        return {};
    }
    const std::vector<std::string> masterKeys = SplitText(m_masterKeys, ",");
    const std::vector<std::string> detailKeys = SplitText(m_detailKeys, ",");
    const std::string alias = Trim(m_masterAlias);
    const std::string table = Trim(m_detailTable);
    std::string links;
    for (size_t i = 0; i < masterKeys.size() && i < detailKeys.size(); ++i) {
        const std::string masterKey = Trim(masterKeys[i]);
        const std::string detailKey = Trim(detailKeys[i]);
        if (masterKey.empty() || detailKey.empty()) {
            continue;
        }
        links += " (" + (alias.empty() ? "" : alias + ".") + masterKey + "=" +
                 (table.empty() ? "" : table + ".") + detailKey + ")" + " and ";
    }
    const std::string source = DBName.empty() ? m_detailTable : DBName + ".." + m_detailTable;
    return " select count(*) FROM " + source + " " + m_detailTable + m_detailJoins + " where " + links +
           " ( " + condition + " ) ";
}

std::string TQBEModel::CombinedCondition(std::string_view masterCondition,
                                         std::string_view detailCondition) const {
    const std::string master = Trim(masterCondition);
    const std::string count = DetailCountQuery(detailCondition);
    if (count.empty()) {
        return master;
    }
    // Keeps only the masters that have at least one matching detail line. An empty master
    // condition leaves the count test alone.
    return (master.empty() ? std::string() : "(" + master + ")" + " and ") + " (" + count + ") > 0 ";
}

std::string TQBEModel::Ordering(const std::vector<TOrderItem>& items) const {
    std::string text;
    const std::string alias = Trim(m_masterAlias);
    for (const TOrderItem& item : items) {
        // Each item is a shown text, a tab and a field name, and the name is taken after the last
        // tab. An item without a tab is used whole.
        const size_t tab = item.Item.rfind('\t');
        const std::string name = Trim(tab == std::string::npos ? item.Item : item.Item.substr(tab + 1));
        if (name.empty()) {
            continue;
        }
        const bool listed = ListedInSelect(m_masterSelect, name);
        text +=
            (listed || alias.empty() ? name : alias + "." + name) + (item.Descending ? " desc," : " asc,");
    }
    if (!text.empty()) {
        // Removes the comma after the last entry.
        text.pop_back();
    }
    return text;
}

std::string TQBEModel::ResultOrdering(std::string_view built) const {
    // When no ordering was built, the master key list is used as the ordering.
    return Trim(built).empty() ? m_masterKeys : std::string(built);
}

} // namespace corvane::query
