// The query-by-example model behind the query window: the field catalogue
// built from a program's master dataset, the operators and connectors of the
// condition grid, and the literal SQL it produces — a WHERE fragment (without
// the word "where") and an ORDER BY list (without "order by").
//
// Values are never bound as parameters: the grid turns every value into SQL
// text (quoted with inner quotes doubled for text fields, read as a number
// for number fields, parsed by the user's date order for date fields) and the
// free condition texts travel as typed. The application server's confinement
// of condition fragments is what keeps a hostile text from doing harm.
#pragma once

#include "platform/dataset/DataSet.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::query {

// The operator table (UTF-8): lines of display text, a tab and the operator code. The model holds
// it in code page 936 until the translated table is set.
extern const char* const kDefaultOperators;
// The connectors of the grid's fourth column.
extern const char* const kConnectors;

// 1 for text types, 0 for number types, -1 for a type that is never offered.
int TypeClassOf(data::FieldType type);

enum class TMaskKind { None, Date, YearMonth };

// How the program window shows a field, asked for each offered field while the catalogue is built.
struct TFieldPresentation {
    // Shown through the data module's date handlers, or its year-month handlers.
    TMaskKind Mask = TMaskKind::None;
    // Edited with a check box on the program window.
    bool CheckBox = false;
    // Lines of display text, tab, stored value of the combo editor bound to the field.
    std::string ValueList;
};
using TFieldPresenter = std::function<TFieldPresentation(const data::Field& field)>;

struct TRecordInfo {
    std::string Label;
    std::string SqlName;
    std::string ValueList;
    std::string EditMask;
    TMaskKind MaskKind = TMaskKind::None;
    bool CheckBox = false;
    data::FieldType DataType = data::FieldType::String;
};

// Entries "field name=label", each owning its TRecordInfo, in the order of the dataset's fields.
class TRecordInfoList {
  public:
    void Clear() { m_items.clear(); }
    void Add(std::string fieldName, TRecordInfo info);
    int Count() const { return static_cast<int>(m_items.size()); }
    const std::string& Name(int index) const { return m_items[index].first; }
    const TRecordInfo& Info(int index) const { return *m_items[index].second; }
    // "name=label" of an entry.
    std::string Strings(int index) const;
    // The entry whose label is the given one (compared upper-cased), or null.
    const TRecordInfo* FindLabel(std::string_view label) const;
    const TRecordInfo* FindName(std::string_view fieldName) const;

  private:
    std::vector<std::pair<std::string, std::unique_ptr<TRecordInfo>>> m_items;
};

// One row of the condition grid.
struct TQBERow {
    std::string Field;    // the field label
    std::string Operator; // display text (or a code typed as is)
    std::string Value;
    std::string Connector;
};

// One chosen order field: the list item ("label", tab, field name) and its tick (descending).
struct TOrderItem {
    std::string Item;
    bool Descending = false;
};

// Whether Name stands in List as a whole word: bounded by the list's ends, a blank, a comma, CR or LF.
bool ListedInSelect(std::string_view list, std::string_view name);
// A date typed in the user's date order (the data module's DateFormatType: 1 year-month-day,
// 2 month-day-year, 3 day-month-year, 4 and 5 year-month-day with the year counted from 1912)
// as eight digits; empty when a part is not a number or the order is unknown.
std::string DateToStored(std::string_view text, int dateFormatType, std::string_view separator);
// A year-month as its stored six digits by the same order; empty when it does not read.
std::string YearMonthToStored(std::string_view text, int dateFormatType, std::string_view separator);

class TQBEModel {
  public:
    TQBEModel();

    // ---- settings of the program window ----
    // 0: the top-row panel is shown and dates in stamps are cut with SUBSTRING.
    int SqlType = 0;
    int DateFormatType = 1;
    std::string DateSeparator = "/";
    std::string DateMask;
    std::string YearMonthMask;
    // The company database name of the broker; written before ".." in the detail count query.
    std::string DBName;
    TFieldPresenter Presenter;
    // Lines "display\tcode"; the translated text of C_Operators when there is one.
    void SetOperators(std::string_view lines);
    const std::vector<std::pair<std::string, std::string>>& Operators() const { return m_operators; }

    // ---- context ----
    void SetMasterContext(data::DataSet* master, std::string_view alias, bool topRowHidden,
                          std::string_view selectList, std::string_view keyList);
    void SetDetailContext(data::DataSet* detail, std::string_view table, std::string_view joins,
                          std::string_view selectList, std::string_view keyList);
    bool HasDetail() const { return m_detail != nullptr; }
    bool TopRowHidden() const { return m_topRowHidden; }
    const std::string& MasterAlias() const { return m_masterAlias; }
    const std::string& MasterKeyList() const { return m_masterKeys; }
    const std::string& DetailTable() const { return m_detailTable; }
    data::DataSet* Master() const { return m_master; }
    data::DataSet* Detail() const { return m_detail; }

    const TRecordInfoList& Catalogue() const { return m_catalogue; }
    // The pick list of the grid's field column: "label\tfield name" lines.
    const std::string& FieldPickList() const { return m_fieldPickList; }

    // ---- the condition grid ----
    // The operator code of a display text; the text itself when it is not in the table.
    std::string OperatorCode(std::string_view display) const;
    // One row: fragment, blank, connector; empty when the row says nothing.
    std::string RowToSql(const TQBERow& row) const;
    // The data rows joined by their connectors, the last connector removed.
    std::string GridToSql(const std::vector<TQBERow>& rows) const;

    // ---- the text pages ----
    // One condition line of the master (detail false) or detail text page: the field chosen by name, the
    // operator by its index in the nine operators. Existing tells whether the memo has lines already.
    std::string ConditionLine(bool detail, std::string_view fieldName, int operatorIndex,
                              std::string_view value, std::string_view connector, bool existing) const;
    // The existence test of the detail condition on the master; empty when the detail condition is.
    std::string DetailCountQuery(std::string_view detailCondition) const;
    // Master and detail condition as one condition (the master's own when the detail one is empty).
    std::string CombinedCondition(std::string_view masterCondition, std::string_view detailCondition) const;
    // The ORDER BY list of the chosen order fields.
    std::string Ordering(const std::vector<TOrderItem>& items) const;
    // The ordering the dialog hands back: the built one, else the master key list.
    std::string ResultOrdering(std::string_view built) const;

  private:
    std::string SqlNameOf(const data::Field& field) const;
    std::string MapValue(const TRecordInfo& info, std::string_view value) const;

    std::vector<std::pair<std::string, std::string>> m_operators;
    data::DataSet* m_master = nullptr;
    data::DataSet* m_detail = nullptr;
    std::string m_masterAlias;
    std::string m_masterSelect;
    std::string m_masterKeys;
    bool m_topRowHidden = false;
    std::string m_detailTable;
    std::string m_detailJoins;
    std::string m_detailSelect;
    std::string m_detailKeys;
    TRecordInfoList m_catalogue;
    std::string m_fieldPickList;
};

} // namespace corvane::query
