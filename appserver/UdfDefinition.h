// A program's user-defined fields as the administrator defines them, read
// from and written to the places the program windows read them: the label in
// the field dictionary (ADMMD), how a field is filled in the company's layout
// document (USERDEFINE kind FORMAT: the edit edUDFnn, the combo cboUDFnn for
// a fixed list, the line grid's gdBody1/Field), and a derived field in ADMTK/
// ADMTL with its computation in ADMTM (docs/user-defined-fields.md).
//
// Writing the layout document changes only the user-defined fields' own
// properties (DataSource, RefFileID, F2Field, F2FieldID, RefFieldID,
// RefCondID, ControlType, Items, the visibility and the combo's position) of
// the fields that are defined now or were before; every other element, its
// text and its layout stay as they were.
#pragma once

#include "contracts/HostDataContract.h"
#include "contracts/UdfFieldRow.h"
#include "platform/variant/Variant.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corvane::server {

class Database;

using contract::UdfField;
using contract::UdfFieldRow;

// A field of a row as the server checks and keeps it: its texts trimmed, the field and the
// computation's code in capitals, the fixed list without empty lines.
UdfField UdfFieldOfRow(const Variant& row);

// The tables of a program and their columns, from the program catalogue.
struct UdfTables {
    std::string Program;
    std::string Master;
    std::string Detail; // empty without lines
    std::vector<std::string> MasterFields; // the user-defined columns, in order
    std::vector<std::string> DetailFields;
    std::set<std::string> MasterColumns; // every column, upper case
    std::set<std::string> DetailColumns; // with the lines' computed fields of the catalogue
};

// The program's tables; false when the catalogue has no such program.
bool ReadUdfTables(Database& db, const std::string& program, UdfTables& tables);

// The defined fields: master fields first, each part in the order of its columns.
std::vector<UdfField> ReadUdfFields(Database& db, const UdfTables& tables, const std::string& company);

// The names of the columns the lookup that a reference ("INV-MB") names in F2LINK answers, in order;
// empty when F2LINK has no such lookup or the work center has no query for it.
std::vector<std::string> LookupColumns(Database& db, const std::string& reference);

// A lookup that names no field to return gets its first column (the code it looks up).
void DefaultLookupReturns(Database& db, std::vector<UdfField>& fields);

// Empty when `fields` may be stored, else what is wrong (the first fault, naming the field): a field the
// table does not have or that is given twice, a missing label, a lookup F2LINK does not have or that
// returns no field of the name given (or none), a fixed list
// without an item, a related field the table does not have, a computation that does not run under the
// confinement of the programs' SQL (run once with every value empty).
std::string UdfDefinitionProblem(Database& db, const UdfTables& tables, const std::vector<UdfField>& fields,
                                 const std::set<std::string>& readable, const std::string& dbName,
                                 std::chrono::milliseconds limit);

// The layout document with the user-defined fields of `after` in place of those of `before` (an empty
// document is made when there is none); `lookupTables` gives the table of each lookup reference (F2LINK),
// which a lookup's DataSource names. Throws Exception when `layout` is not an XML document.
std::string MergeUdfLayout(const std::string& layout, const std::vector<UdfField>& before,
                           const std::vector<UdfField>& after, const std::string& company,
                           const std::string& program, const std::map<std::string, std::string>& lookupTables);

// Stores `fields` as the program's definition in one transaction: labels, layout, derived fields and
// their computations. The caller has checked them (UdfDefinitionProblem).
void StoreUdfFields(Database& db, const UdfTables& tables, const std::string& company,
                    const std::vector<UdfField>& fields);

} // namespace corvane::server
