/*
 * Reads, checks and stores the user-defined fields of a program: which UDF columns its master and
 * line tables have, their labels, and how each field is filled (lookup, fixed list, derived
 * computation or plain text). ReadUdfTables takes the tables from PROGCAT and their columns from
 * the database. ReadUdfFields rebuilds each field from three sources: labels in ADMMD, derived
 * definitions in ADMTK, ADMTL and ADMTM, and the company's shared layout XML in USERDEFINE.
 * UdfDefinitionProblem answers the first thing wrong with a proposed list. StoreUdfFields rereads
 * the stored state inside one transaction, merges the layout through MergeUdfLayout, and then
 * rewrites labels and derived definitions. The layout is edited in place with pugixml, and
 * SetProperty changes only the values that differ.
 */
#include "appserver/UdfDefinition.h"

#include "appserver/HostData.h"

#include "appserver/Database.h"
#include "appserver/Statement.h"
#include "appserver/UdfComputation.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/VarElements.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <utility>

namespace corvane::server {

namespace {

using contract::UdfColumn;
using contract::UdfKind;

// The properties of a user-defined control or column that say how it is filled.
const char* const kLookupProperties[] = {"DataSource", "RefFileID", "F2Field", "F2FieldID", "RefFieldID", "RefCondID"};

// The combos of the user-defined page exist for the text fields UDF01 to UDF12.
constexpr int kLastComboField = 12;

// The name must be "UDF" in any case followed by at least two characters, all of them digits:
// "udf03" counts, while "UDF1" and "UDF0A" do not.
bool IsUdfName(const std::string& name) {
    return name.size() >= 5 && SameText(name.substr(0, 3), "UDF") &&
           std::all_of(name.begin() + 3, name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// "UDF07" gives 7 and a name that does not count gives 0; the number orders the columns and bounds
// the fixed-list fields.
int UdfNumber(const std::string& field) {
    return IsUdfName(field) ? std::atoi(field.c_str() + 3) : 0;
}

// Characters, not bytes, of a UTF-8 text.
size_t Characters(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a three-byte
    // character counts once against the label limits.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    // getline keeps empty parts between separators but yields no trailing one: "a;;b;" gives {"a",
    // "", "b"}, and an empty text gives no parts.
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// The items of a fixed list: one a line, line ends as "\n", empty lines left out.
std::string NormalisedItems(const std::string& items) {
    std::string out;
    for (std::string line : Split(items, '\n')) {
        // The CR is stripped so that CRLF items equal LF ones: "A\r\n\r\nB" gives "A\nB". Only
        // blankness is tested with Trim, so leading spaces of an item stay.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!Trim(line).empty()) {
            out += (out.empty() ? "" : "\n") + line;
        }
    }
    return out;
}

std::vector<std::string> UdfColumnsOf(const std::vector<ColumnInfo>& columns) {
    std::vector<std::string> names;
    for (const ColumnInfo& column : columns) {
        if (IsUdfName(column.Name)) {
            names.push_back(UpperCase(column.Name));
        }
    }
    // The sort uses the number, not the text: UDF99 comes before UDF100, which a plain text sort
    // would reverse.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return UdfNumber(a) < UdfNumber(b);
    });
    return names;
}

// ---- the layout document ----

constexpr unsigned kLayoutParse =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_ws_pcdata;

// The ID is compared without case, and the first match wins; a null node is returned when there is
// none or when the parent itself is null.
pugi::xml_node Named(pugi::xml_node parent, const char* element, const std::string& id) {
    for (pugi::xml_node node : parent.children(element)) {
        if (SameText(node.attribute("ID").value(), id)) {
            return node;
        }
    }
    return {};
}

// A missing element is appended at the end of the parent, carrying only its ID.
pugi::xml_node NamedOrNew(pugi::xml_node parent, const char* element, const std::string& id) {
    pugi::xml_node node = Named(parent, element, id);
    if (!node) {
        node = parent.append_child(element);
        node.append_attribute("ID") = id.c_str();
    }
    return node;
}

// A missing node and a missing property both give "", so callers that must tell an absent property
// from an empty one use HasProperty.
std::string Property(pugi::xml_node node, const char* name) {
    return node ? std::string(node.child(name).child_value()) : std::string();
}

bool HasProperty(pugi::xml_node node, const char* name) {
    return node && node.child(name);
}

// Sets a property (an empty value removes it); a property that has the value already is left alone.
void SetProperty(pugi::xml_node node, const char* name, const std::string& value) {
    // An empty value deletes the child element, since an empty value cannot be stored as a
    // property.
    pugi::xml_node property = node.child(name);
    if (value.empty()) {
        if (property) {
            node.remove_child(property);
        }
        return;
    }
    if (!property) {
        property = node.append_child(name);
    }
    // Rewriting an equal value is skipped, so an unchanged control keeps its text node untouched.
    if (property.child_value() != value) {
        property.text().set(value.c_str());
    }
}

void SetVisible(pugi::xml_node node, bool visible) {
    const std::string now = Property(node, "DCVisible");
    // An absent or empty DCVisible counts as shown, and so do "Y", "True" in any case and "-1".
    const bool shown = now.empty() || now == "Y" || SameText(now, "True") || now == "-1";
    // Showing a control that has no DCVisible leaves it without one, because absent already means
    // shown.
    if (!HasProperty(node, "DCVisible") && visible) {
        return;
    }
    // Reaching here with no property means hiding, so "N" is written; a present value that already
    // agrees, such as "-1", is kept rather than turned into "Y".
    if (shown != visible || !HasProperty(node, "DCVisible")) {
        SetProperty(node, "DCVisible", visible ? "Y" : "N");
    }
}

void ClearLookup(pugi::xml_node node) {
    // All six properties are cleared, DataSource included, which undoes any lookup.
    for (const char* name : kLookupProperties) {
        SetProperty(node, name, "");
    }
}

// The designed position of a master field's edit, where a fixed list's combo takes its place.
std::string DesignedLeft(int number) {
    // UDF01 to UDF08 sit at 86 and UDF09 to UDF16 at 336: for number 12, 86 + (11 / 8) * 250 =
    // 336.
    return std::to_string(86 + ((number - 1) / 8) * 250);
}

// Components and Lines stay null nodes when the root lacks them, and Loaded is false for a blank
// text.
struct ParsedLayout {
    pugi::xml_document Doc;
    bool Loaded = false;
    pugi::xml_node Components;
    pugi::xml_node Lines;
};

void ParseLayout(const std::string& text, ParsedLayout& layout) {
    // Loaded is cleared first, so a blank text or a throw never leaves an earlier load marked as
    // current.
    layout.Loaded = false;
    if (Trim(text).empty()) {
        return;
    }
    const pugi::xml_parse_result parsed = layout.Doc.load_buffer(text.data(), text.size(), kLayoutParse,
                                                                 pugi::encoding_utf8);
    if (!parsed) {
        // The pugixml reason and the byte offset go into the message, which reaches the caller
        // when a layout does not parse.
        throw Exception(std::string("The layout document does not load: ") + parsed.description() + " at offset " +
                        std::to_string(parsed.offset));
    }
    layout.Loaded = true;
    const pugi::xml_node root = layout.Doc.document_element();
    layout.Components = root.child("Components");
    // The line grid's columns are the Field children of gdBody1, and the master's controls are the
    // Component children of Components.
    layout.Lines = root.child("gdBody1");
}

std::string PrintLayout(const pugi::xml_document& doc) {
    // The top nodes (declaration, comments, root) one a line, the rest as it was read.
    std::ostringstream out;
    bool first = true;
    for (pugi::xml_node node : doc.children()) {
        if (!first) {
            out << "\n";
        }
        first = false;
        // The parse keeps whitespace text nodes, and format_raw adds no indentation, so everything
        // below the top nodes prints as it was read; each top node is printed on its own line.
        node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    }
    return out.str();
}

// Both the side (lines or master) and the name must match, the name without case. The pointer
// points into `fields` and is valid only while that vector stays unchanged.
const UdfField* Find(const std::vector<UdfField>& fields, bool lines, const std::string& name) {
    for (const UdfField& field : fields) {
        if (field.Lines == lines && SameText(field.Field, name)) {
            return &field;
        }
    }
    return nullptr;
}

// A null field means the field is no longer defined. The edit "ed" + name is created when it is
// missing, and the combo "cbo" + name is created only for a fixed list.
void WriteMasterField(pugi::xml_node components, const UdfField* field, const std::string& name,
                      const std::string& lookupTable) {
    const int number = UdfNumber(name);
    pugi::xml_node edit = NamedOrNew(components, "Component", "ed" + name);
    pugi::xml_node combo = Named(components, "Component", "cbo" + name);
    const bool list = field && field->Kind == UdfKind::FixedList;
    // A combo left over from a former fixed list loses its Items and its Left; Left is the value
    // the fixed-list branch sets to move the combo into the edit's place.
    if (!list && combo) {
        SetProperty(combo, "Items", "");
        SetProperty(combo, "Left", "");
    }
    if (!field) {
        ClearLookup(edit);
        SetVisible(edit, false);
        return;
    }
    switch (field->Kind) {
    case UdfKind::Phrase: {
        const std::string source = Property(edit, "DataSource");
        SetProperty(edit, "RefFileID", "");
        SetProperty(edit, "F2Field", "");
        SetProperty(edit, "F2FieldID", "");
        SetProperty(edit, "RefFieldID", "");
        SetProperty(edit, "RefCondID", "");
        // A DataSource that names some other source becomes "Custom", and a missing one is added.
        // One that is already "Custom" in any case, or present but blank, is left as it is.
        if (!Trim(source).empty() && !SameText(Trim(source), "Custom")) {
            SetProperty(edit, "DataSource", "Custom");
        } else if (!HasProperty(edit, "DataSource")) {
            SetProperty(edit, "DataSource", "Custom");
        }
        SetVisible(edit, true);
        break;
    }
    case UdfKind::Lookup:
        // lookupTable is chosen by the caller; empty lookup values remove their properties through
        // SetProperty.
        SetProperty(edit, "DataSource", lookupTable);
        SetProperty(edit, "RefFileID", field->RefFileID);
        SetProperty(edit, "F2Field", field->F2Field);
        SetProperty(edit, "F2FieldID", field->F2FieldID);
        SetProperty(edit, "RefFieldID", field->RefFieldID);
        SetProperty(edit, "RefCondID", field->RefCondID);
        SetVisible(edit, true);
        break;
    case UdfKind::Derived:
        ClearLookup(edit);
        SetVisible(edit, true);
        break;
    case UdfKind::FixedList: {
        ClearLookup(edit);
        SetVisible(edit, false);
        combo = NamedOrNew(components, "Component", "cbo" + name);
        // The combo takes the edit's place (it waits out of sight otherwise).
        const std::string left = Property(edit, "Left");
        SetProperty(combo, "Left", left.empty() ? DesignedLeft(number) : left);
        for (const char* place : {"Top", "Parent"}) {
            if (HasProperty(edit, place)) {
                SetProperty(combo, place, Property(edit, place));
            }
        }
        // The items are written in the "\n"-joined form that NormalisedItems gives.
        SetProperty(combo, "Items", NormalisedItems(field->Items));
        SetVisible(combo, true);
        break;
    }
    }
}

void WriteLineField(pugi::xml_node lines, const UdfField* field, const std::string& name,
                    const std::string& lookupTable) {
    // A line field is a Field element under gdBody1, keyed by the field's name.
    pugi::xml_node column = NamedOrNew(lines, "Field", name);
    // Any field that is not a fixed list loses the combo's ControlType and Items that a former
    // fixed list left.
    if (!field || field->Kind != UdfKind::FixedList) {
        SetProperty(column, "ControlType", "");
        SetProperty(column, "Items", "");
    }
    if (!field) {
        ClearLookup(column);
        SetVisible(column, false);
        return;
    }
    // Any defined line field is shown by writing "Y" directly, unlike the master, where a missing
    // DCVisible is left missing.
    SetProperty(column, "DCVisible", "Y");
    switch (field->Kind) {
    case UdfKind::Phrase: {
        const std::string source = Trim(Property(column, "DataSource"));
        // Unlike the master edit, a missing DataSource is not added here.
        if (!source.empty() && !SameText(source, "Custom")) {
            SetProperty(column, "DataSource", "Custom");
        }
        for (const char* name : {"RefFileID", "F2Field", "F2FieldID", "RefFieldID", "RefCondID"}) {
            SetProperty(column, name, "");
        }
        break;
    }
    case UdfKind::Lookup:
        SetProperty(column, "DataSource", lookupTable);
        SetProperty(column, "RefFileID", field->RefFileID);
        SetProperty(column, "F2Field", field->F2Field);
        SetProperty(column, "F2FieldID", field->F2FieldID);
        SetProperty(column, "RefFieldID", field->RefFieldID);
        SetProperty(column, "RefCondID", field->RefCondID);
        break;
    case UdfKind::Derived:
        ClearLookup(column);
        break;
    case UdfKind::FixedList:
        ClearLookup(column);
        SetProperty(column, "ControlType", "Combo");
        SetProperty(column, "Items", NormalisedItems(field->Items));
        break;
    }
}

// The lookup F2LINK has for a reference ("INV-MB"): its table and its kind; empty when there is none.
std::pair<std::string, std::string> LookupLink(Database& db, const std::string& reference) {
    // The reference is split at its first dash: "INV-MB" reads LK002 "INV" and LK003 "MB". Without
    // a dash, LK003 is matched against "".
    const size_t dash = reference.find('-');
    const std::string first = Trim(reference.substr(0, dash));
    const std::string second = dash == std::string::npos ? std::string() : Trim(reference.substr(dash + 1));
    Statement read(db, "SELECT LK004, LK005 FROM F2LINK WHERE LK001='1' AND LK002=? AND LK003=?");
    read.Bind(1, first);
    read.Bind(2, second);
    // Only rows with LK001 '1' are read, and the first row found wins; no row gives two empty
    // texts.
    return read.Step() ? std::pair{Trim(read.Text(0)), Trim(read.Text(1))} : std::pair<std::string, std::string>{};
}

std::string LookupTable(Database& db, const std::string& reference) { return LookupLink(db, reference).first; }

} // namespace

std::vector<std::string> LookupColumns(Database& db, const std::string& reference) {
    const auto [table, kind] = LookupLink(db, reference);
    const auto& catalogue = HostLookupQueries();
    // The key is the upper-cased table, "/" and the kind, as in "INVMB/MB"; the columns are those
    // that query selects.
    const auto found = catalogue.find(UpperCase(table) + "/" + kind);
    // The result is empty when F2LINK has no row for the reference or when the host has no query
    // under that key.
    return table.empty() || found == catalogue.end() ? std::vector<std::string>() : SelectedColumns(found->second);
}

void DefaultLookupReturns(Database& db, std::vector<UdfField>& fields) {
    for (UdfField& field : fields) {
        // Only an empty F2FieldID is filled, with the first column the lookup selects; when the
        // lookup selects nothing, it stays empty.
        if (field.Kind == UdfKind::Lookup && field.F2FieldID.empty()) {
            const std::vector<std::string> columns = LookupColumns(db, field.RefFileID);
            if (!columns.empty()) {
                field.F2FieldID = columns.front();
            }
        }
    }
}

namespace {

std::string Where(const UdfField& field) {
    return "Field " + field.Field + (field.Lines ? " of the lines: " : " of the master: ");
}

std::string RelatedProblem(const UdfTables& tables, const UdfField& field) {
    // Each entry is TABLE.FIELD followed by a kind letter: "INVMB.MB002C" names column MB002 of
    // INVMB as text.
    for (const std::string& raw : Split(field.RelatedFields, ';')) {
        const std::string entry = Trim(raw);
        if (entry.empty()) {
            continue;
        }
        const size_t dot = entry.find('.');
        const std::string table = UpperCase(Trim(entry.substr(0, dot)));
        const std::string name = dot == std::string::npos ? std::string() : UpperCase(Trim(entry.substr(dot + 1)));
        if (SameText(table, "OTHER")) {
            // A value the copy of a document brings along by name.
            continue;
        }
        // An entry without a dot gets an empty name and stops here.
        if (name.size() < 2) {
            return "the related field " + entry + " is not written TABLE.FIELD with its kind letter (C or N)";
        }
        const char kind = name.back();
        const std::string column = name.substr(0, name.size() - 1);
        if (kind != 'C' && kind != 'N') {
            return "the related field " + entry + " does not end in its kind letter (C text, N number)";
        }
        const bool master = SameText(table, tables.Master);
        // The line table is accepted only for a line field; a master field may relate only to the
        // master table.
        const bool detail = field.Lines && !tables.Detail.empty() && SameText(table, tables.Detail);
        if (!master && !detail) {
            return "the related field " + entry + " names the table " + table + ", which the " +
                   (field.Lines ? "document" : "master") + " does not have";
        }
        const std::set<std::string>& columns = master ? tables.MasterColumns : tables.DetailColumns;
        // The column set includes the D_EXTRA fields that ReadUdfTables added to DetailColumns.
        if (!columns.count(column)) {
            return "the related field " + entry + " names " + column + ", which the table " + table +
                   " does not have";
        }
    }
    return {};
}

std::string RelatedCount(const std::string& related) {
    int count = 0;
    for (const std::string& entry : Split(related, ';')) {
        // Blank entries are not counted: "A.XC;;B.YN;" gives "2", which UdfDefinitionProblem turns
        // back into a number with atoi.
        count += Trim(entry).empty() ? 0 : 1;
    }
    return std::to_string(count);
}

} // namespace

UdfField UdfFieldOfRow(const Variant& row) {
    UdfField field = contract::UdfFieldOfRow(row);
    // Field and Code are upper-cased here because the checks and the stores below compare them
    // exactly.
    field.Field = UpperCase(Trim(field.Field));
    for (std::string* text : {&field.Label, &field.EnglishLabel, &field.RefFileID, &field.F2Field, &field.F2FieldID,
                              &field.RefFieldID, &field.RefCondID, &field.RelatedFields, &field.ComputationName,
                              &field.ComputationSql}) {
        *text = Trim(*text);
    }
    field.Items = NormalisedItems(field.Items);
    field.Code = UpperCase(Trim(field.Code));
    return field;
}

bool ReadUdfTables(Database& db, const std::string& program, UdfTables& tables) {
    // Everything is reset first, so a false answer leaves only Program set.
    tables = UdfTables();
    tables.Program = UpperCase(Trim(program));
    Statement catalogue(db, "SELECT M_TABLE, D_TABLE, D_EXTRA FROM PROGCAT WHERE PROGRAM=?");
    catalogue.Bind(1, tables.Program);
    // A blank program, or one that PROGCAT does not have, answers false.
    if (tables.Program.empty() || !catalogue.Step()) {
        return false;
    }
    tables.Master = UpperCase(Trim(catalogue.Text(0)));
    tables.Detail = UpperCase(Trim(catalogue.Text(1)));
    const std::string extras = catalogue.Text(2);
    const std::set<std::string> present = db.TableNames();
    const auto columnsOf = [&](const std::string& table, std::vector<std::string>& udf, std::set<std::string>& all) {
        // A table that is named but absent from the database keeps empty field and column lists.
        if (table.empty() || !present.count(table)) {
            return;
        }
        const std::vector<ColumnInfo> columns = db.TableColumns(table);
        udf = UdfColumnsOf(columns);
        for (const ColumnInfo& column : columns) {
            // Every column is kept upper-cased, not only the UDF ones, so that related fields and
            // lookup condition fields can be checked against all of them.
            all.insert(UpperCase(column.Name));
        }
    };
    columnsOf(tables.Master, tables.MasterFields, tables.MasterColumns);
    columnsOf(tables.Detail, tables.DetailFields, tables.DetailColumns);
    // The lines' computed fields ("NB002C=VARCHAR(10)=(SELECT ...)") are fields of the line dataset too.
    for (const std::string& extra : Split(extras, ';')) {
        // The name is the text before the first "=": "NB002C=VARCHAR(10)=(SELECT ...)" gives
        // NB002C. These names count only when the program has a line table, whether or not that
        // table exists.
        const std::string name = UpperCase(Trim(extra.substr(0, extra.find('='))));
        if (!name.empty() && !tables.Detail.empty()) {
            tables.DetailColumns.insert(name);
        }
    }
    return true;
}

std::vector<UdfField> ReadUdfFields(Database& db, const UdfTables& tables, const std::string& company) {
    struct Label {
        std::string Chinese, English;
    };
    std::map<std::pair<std::string, std::string>, Label> labels;
    {
        Statement read(db, "SELECT MD001, MD002, MD003, MD004 FROM ADMMD WHERE MD001=? OR MD001=?");
        read.Bind(1, tables.Master);
        // Without a line table, the master is bound twice, so only master labels are read.
        read.Bind(2, tables.Detail.empty() ? tables.Master : tables.Detail);
        while (read.Step()) {
            labels[{UpperCase(Trim(read.Text(0))), UpperCase(Trim(read.Text(1)))}] = {read.Text(2), read.Text(3)};
        }
    }
    struct Derived {
        std::string Related, Code, Name, Sql;
    };
    // The key is (line field, field name), and TL005 "Z01D" marks a line field. Only active sets
    // (TK003 'Y') and active definitions (TL010 'Y') are read.
    std::map<std::pair<bool, std::string>, Derived> derived;
    {
        Statement read(db, "SELECT TL005, TL006, TL012, TL013, TM002, TM003 FROM ADMTK JOIN ADMTL ON TK001 = TL001 "
                           "AND TL010 = 'Y' LEFT JOIN ADMTM ON TM001 = TL013 WHERE TK003 = 'Y' AND TL003 = ? "
                           "AND TL005 IN ('Z01', 'Z01D') ORDER BY TL011");
        read.Bind(1, tables.Program);
        while (read.Step()) {
            // emplace does not overwrite, so when a field is defined twice, the definition with
            // the lowest TL011 wins. The LEFT JOIN leaves the name and SQL empty when ADMTM has no
            // row for the code.
            derived.emplace(std::pair{read.Text(0) == "Z01D", UpperCase(Trim(read.Text(1)))},
                            Derived{read.Text(2), read.Text(3), read.Text(4), read.Text(5)});
        }
    }
    ParsedLayout layout;
    {
        // Only the company's shared layout is read: the row whose USER_ID is empty.
        Statement read(db, "SELECT CONTENT FROM USERDEFINE WHERE COMPANY=? AND USER_ID='' AND PROGRAM=? AND KIND='FORMAT'");
        read.Bind(1, company);
        read.Bind(2, tables.Program);
        if (read.Step()) {
            try {
                ParseLayout(read.Text(0), layout);
            } catch (const Exception&) {
                // A layout that does not load defines no control; saving says why it cannot be kept.
                layout.Loaded = false;
            }
        }
    }
    std::vector<UdfField> fields;
    // Master fields come first, then line fields, each in the column order that UdfColumnsOf
    // gives.
    for (const bool lines : {false, true}) {
        const std::string& table = lines ? tables.Detail : tables.Master;
        for (const std::string& name : lines ? tables.DetailFields : tables.MasterFields) {
            UdfField field;
            field.Lines = lines;
            field.Field = name;
            const auto label = labels.find({table, name});
            const auto definition = derived.find({lines, name});
            pugi::xml_node control = layout.Loaded ? (lines ? Named(layout.Lines, "Field", name)
                                                            : Named(layout.Components, "Component", "ed" + name))
                                                   : pugi::xml_node();
            pugi::xml_node combo = layout.Loaded && !lines ? Named(layout.Components, "Component", "cbo" + name)
                                                           : pugi::xml_node();
            const std::string source = Trim(Property(control, "DataSource"));
            const std::string items =
                lines ? (Trim(Property(control, "ControlType")) == "Combo" ? Property(control, "Items") : std::string())
                      : Property(combo, "Items");
            // A UDF column with no label, no derived definition, no data source and no list items
            // is not reported as defined.
            if (label == labels.end() && definition == derived.end() && source.empty() && Trim(items).empty()) {
                continue;
            }
            if (label != labels.end()) {
                field.Label = label->second.Chinese;
                field.EnglishLabel = label->second.English;
            }
            // The kind is chosen in this order: a derived definition, then list items, then a data
            // source other than "Custom". A "Custom" source sets no lookup.
            if (definition != derived.end()) {
                field.Kind = UdfKind::Derived;
                field.RelatedFields = definition->second.Related;
                field.Code = definition->second.Code;
                field.ComputationName = definition->second.Name;
                field.ComputationSql = definition->second.Sql;
            } else if (!NormalisedItems(items).empty()) {
                field.Kind = UdfKind::FixedList;
                field.Items = NormalisedItems(items);
            } else if (!source.empty() && !SameText(source, "Custom")) {
                field.Kind = UdfKind::Lookup;
                field.RefFileID = Trim(Property(control, "RefFileID"));
                field.F2Field = Trim(Property(control, "F2Field"));
                field.F2FieldID = Trim(Property(control, "F2FieldID"));
                field.RefFieldID = Trim(Property(control, "RefFieldID"));
                field.RefCondID = Trim(Property(control, "RefCondID"));
            }
            fields.push_back(std::move(field));
        }
    }
    return fields;
}

std::string UdfDefinitionProblem(Database& db, const UdfTables& tables, const std::vector<UdfField>& fields,
                                 const std::set<std::string>& readable, const std::string& dbName,
                                 std::chrono::milliseconds limit) {
    // The map holds code to SQL, so two fields may share a computation code only when they give
    // the same SQL text.
    std::map<std::string, std::string> computations;
    for (size_t i = 0; i < fields.size(); ++i) {
        const UdfField& field = fields[i];
        const std::string where = Where(field);
        if (field.Lines && tables.Detail.empty()) {
            return "Program " + tables.Program + " has no lines for the field " + field.Field;
        }
        const std::vector<std::string>& names = field.Lines ? tables.DetailFields : tables.MasterFields;
        // The field must be an existing UDF column of its own table, compared exactly, as
        // UdfFieldOfRow upper-cases it.
        if (std::find(names.begin(), names.end(), field.Field) == names.end()) {
            return where + "the table " + (field.Lines ? tables.Detail : tables.Master) +
                   " has no such user-defined field";
        }
        // Each field is compared with all earlier ones, so the first problem is reported on the
        // second definition of a field.
        for (size_t j = 0; j < i; ++j) {
            if (fields[j].Lines == field.Lines && fields[j].Field == field.Field) {
                return where + "the field is defined twice";
            }
        }
        if (field.Label.empty()) {
            return where + "the field has no label";
        }
        // Limits count characters, not bytes, so a 40-character Chinese label passes even though
        // it takes about 120 bytes.
        if (Characters(field.Label) > 40 || Characters(field.EnglishLabel) > 60) {
            return where + "the label is longer than 40 characters (the English label 60)";
        }
        switch (field.Kind) {
        case UdfKind::Phrase:
            break;
        case UdfKind::Lookup: {
            // An empty RefFileID, or a reference that F2LINK does not have, is refused before any
            // host query is looked up.
            if (field.RefFileID.empty() || LookupTable(db, field.RefFileID).empty()) {
                return where + "there is no lookup " + (field.RefFileID.empty() ? "(none given)" : field.RefFileID) +
                       " (F2LINK)";
            }
            // The field keeps what the lookup returns: without a returned field it would keep every
            // column of the picked row joined ("P-1001,Chair,Standard" for an item code).
            const std::vector<std::string> returned = LookupColumns(db, field.RefFileID);
            if (returned.empty()) {
                return where + "the lookup " + field.RefFileID + " is not one the work center can open";
            }
            if (Trim(field.F2FieldID).empty()) {
                return where + "the lookup does not name the field it returns (F2FieldID, such as " +
                       returned.front() + ")";
            }
            // F2FieldID may list several columns separated by commas, and each one must be among
            // those the lookup selects.
            for (const std::string& raw : Split(field.F2FieldID, ',')) {
                const std::string name = UpperCase(Trim(raw));
                if (std::find(returned.begin(), returned.end(), name) == returned.end()) {
                    return where + "the lookup " + field.RefFileID + " returns no field " + name;
                }
            }
            const std::set<std::string>& columns = field.Lines ? tables.DetailColumns : tables.MasterColumns;
            for (const std::string& raw : Split(field.RefCondID, ',')) {
                const std::string name = UpperCase(Trim(raw));
                // Condition fields are checked against all the columns of the field's own table,
                // D_EXTRA fields included for lines.
                if (!name.empty() && !columns.count(name)) {
                    return where + "the lookup's condition field " + name + " is not a field of " +
                           (field.Lines ? tables.Detail : tables.Master);
                }
            }
            break;
        }
        case UdfKind::FixedList:
            // Only master fixed lists are limited to UDF01 to UDF12, because the master's combos
            // exist only for those; line fields of any number may be lists.
            if (!field.Lines && (UdfNumber(field.Field) < 1 || UdfNumber(field.Field) > kLastComboField)) {
                return where + "a fixed list needs a text field UDF01 to UDF12 of the master";
            }
            if (NormalisedItems(field.Items).empty()) {
                return where + "the fixed list has no item";
            }
            break;
        case UdfKind::Derived: {
            if (field.Code.empty() || Characters(field.Code) > 10) {
                return where + "the computation's code is empty or longer than 10 characters";
            }
            if (const std::string problem = RelatedProblem(tables, field); !problem.empty()) {
                return where + problem;
            }
            const auto same = computations.find(field.Code);
            if (same != computations.end() && same->second != field.ComputationSql) {
                return where + "the computation " + field.Code + " is given two different SQL texts";
            }
            computations[field.Code] = field.ComputationSql;
            try {
                const int highest = UdfHighestValue(UdfComputationSql(field.ComputationSql));
                // "?3" with two related fields is refused, because ?3 would always be bound to
                // NULL.
                if (highest > std::atoi(RelatedCount(field.RelatedFields).c_str())) {
                    return where + "the computation " + field.Code + " uses ?" + std::to_string(highest) +
                           " but the field names " + RelatedCount(field.RelatedFields) + " related fields";
                }
                // Once with every value empty: what does not compile or leaves the wall fails here.
                RunUdfComputation(db, field.ComputationSql, {}, readable, dbName, limit);
            } catch (const std::exception& error) {
                return where + "the computation " + field.Code + " is refused: " + error.what();
            }
            break;
        }
        default:
            return where + "the way the field is filled is not known";
        }
    }
    return {};
}

std::string MergeUdfLayout(const std::string& layout, const std::vector<UdfField>& before,
                           const std::vector<UdfField>& after, const std::string& company,
                           const std::string& program, const std::map<std::string, std::string>& lookupTables) {
    ParsedLayout parsed;
    ParseLayout(layout, parsed);
    // A blank layout with no fields to write is returned unchanged; a layout that does not parse
    // throws out of ParseLayout above.
    if (!parsed.Loaded) {
        if (after.empty()) {
            return layout;
        }
        // A blank layout with fields starts from a skeleton whose root holds the company, the
        // program and an empty Components.
        const std::string empty = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<MT_User CompanyID=\"" + company +
                                  "\" ProgID=\"" + program + "\"><Components></Components></MT_User>";
        ParseLayout(empty, parsed);
    }
    pugi::xml_node root = parsed.Doc.document_element();
    const auto lookupTable = [&](const UdfField* field) {
        if (!field || field->Kind != UdfKind::Lookup) {
            return std::string();
        }
        const auto found = lookupTables.find(field->RefFileID);
        // Any name but empty or "Custom" makes an F2 lookup; the lookup's table says which.
        return found != lookupTables.end() && !found->second.empty() ? found->second : std::string("F2LINK");
    };
    bool master = false;
    for (const std::vector<UdfField>* side : {&before, &after}) {
        for (const UdfField& one : *side) {
            const UdfField* now = Find(after, one.Lines, one.Field);
            // The first pass writes the fields that are no longer defined, with a null field,
            // which hides them and clears their lookup. The second pass writes every field of
            // `after`, so a field kept in both sides is written only once.
            if (side == &after || !now) {
                if (one.Lines) {
                    if (!parsed.Lines) {
                        // A missing line grid is appended, and a missing Components is prepended
                        // as the root's first child.
                        parsed.Lines = root.append_child("gdBody1");
                    }
                    WriteLineField(parsed.Lines, now, one.Field, lookupTable(now));
                } else {
                    if (!parsed.Components) {
                        parsed.Components = root.prepend_child("Components");
                    }
                    WriteMasterField(parsed.Components, now, one.Field, lookupTable(now));
                    // `master` records whether any master field is still defined, which decides
                    // the page below.
                    master = master || now;
                }
            }
        }
    }
    // The page is only ever shown here; with no master field left, its DCVisible stays as it was.
    if (master) {
        // The user-defined page is shown when it has a field.
        pugi::xml_node page = NamedOrNew(parsed.Components, "Component", "tbsUDF");
        SetProperty(page, "DCVisible", "Y");
    }
    return PrintLayout(parsed.Doc);
}

void StoreUdfFields(Database& db, const UdfTables& tables, const std::string& company,
                    const std::vector<UdfField>& fields) {
    db.InTransaction([&] {
        // What is stored now is read in the transaction, so that a save made meanwhile is not undone.
        const std::vector<UdfField> before = ReadUdfFields(db, tables, company);
        std::map<std::string, std::string> lookupTables;
        for (const UdfField& field : fields) {
            if (field.Kind == UdfKind::Lookup) {
                // Each lookup's table is resolved once here and handed to the merge, which does
                // not read the database.
                lookupTables[field.RefFileID] = LookupTable(db, field.RefFileID);
            }
        }
        std::string layout;
        {
            Statement read(db, "SELECT CONTENT FROM USERDEFINE WHERE COMPANY=? AND USER_ID='' AND PROGRAM=? AND "
                               "KIND='FORMAT'");
            read.Bind(1, company);
            read.Bind(2, tables.Program);
            layout = read.Step() ? read.Text(0) : std::string();
        }
        const std::string merged = MergeUdfLayout(layout, before, fields, company, tables.Program, lookupTables);
        // The row is replaced, delete then insert, only when the printed layout differs from the
        // stored text.
        if (merged != layout) {
            Statement remove(db, "DELETE FROM USERDEFINE WHERE COMPANY=? AND USER_ID='' AND PROGRAM=? AND KIND='FORMAT'");
            remove.Bind(1, company);
            remove.Bind(2, tables.Program);
            remove.Step();
            Statement insert(db, "INSERT INTO USERDEFINE (COMPANY, USER_ID, PROGRAM, KIND, CONTENT) "
                                 "VALUES (?, '', ?, 'FORMAT', ?)");
            insert.Bind(1, company);
            insert.Bind(2, tables.Program);
            insert.Bind(3, merged);
            insert.Step();
        }
        // Labels: a field no longer defined loses its label; a new one goes after the table's others.
        for (const UdfField& old : before) {
            // A label is deleted only for a field that was defined and is now gone; labels of
            // columns never defined are not touched.
            if (!Find(fields, old.Lines, old.Field)) {
                Statement remove(db, "DELETE FROM ADMMD WHERE MD001=? AND MD002=?");
                remove.Bind(1, old.Lines ? tables.Detail : tables.Master);
                remove.Bind(2, old.Field);
                remove.Step();
            }
        }
        for (const UdfField& field : fields) {
            const std::string table = field.Lines ? tables.Detail : tables.Master;
            Statement exists(db, "SELECT COUNT(*) FROM ADMMD WHERE MD001=? AND MD002=?");
            exists.Bind(1, table);
            exists.Bind(2, field.Field);
            exists.Step();
            if (exists.Int(0) > 0) {
                Statement update(db, "UPDATE ADMMD SET MD003=?, MD004=? WHERE MD001=? AND MD002=?");
                update.Bind(1, field.Label);
                update.Bind(2, field.EnglishLabel);
                update.Bind(3, table);
                update.Bind(4, field.Field);
                update.Step();
            } else {
                Statement insert(db, "INSERT INTO ADMMD (MD001, MD002, MD003, MD004, MD005) VALUES (?, ?, ?, ?, "
                                     "(SELECT COALESCE(MAX(MD005), 0) + 1 FROM ADMMD WHERE MD001=?))");
                insert.Bind(1, table);
                insert.Bind(2, field.Field);
                insert.Bind(3, field.Label);
                insert.Bind(4, field.EnglishLabel);
                insert.Bind(5, table);
                insert.Step();
            }
        }
        // Derived fields: the program's definitions in use are written again, in the set that holds them.
        std::string set;
        {
            // The set is the lowest active set that already holds a definition for the program,
            // else the lowest active set whose TK002 is the program.
            Statement find(db, "SELECT TL001 FROM ADMTK JOIN ADMTL ON TK001 = TL001 WHERE TK003 = 'Y' AND TL003 = ? "
                               "ORDER BY TL001");
            find.Bind(1, tables.Program);
            if (find.Step()) {
                set = find.Text(0);
            }
        }
        if (set.empty()) {
            Statement find(db, "SELECT TK001 FROM ADMTK WHERE TK002 = ? AND TK003 = 'Y' ORDER BY TK001");
            find.Bind(1, tables.Program);
            if (find.Step()) {
                set = find.Text(0);
            }
        }
        {
            // Every active derived or plain definition of the program in any active set is
            // deleted, not only those in `set`, and the derived fields are then written again into
            // `set`.
            Statement remove(db, "DELETE FROM ADMTL WHERE TL003 = ? AND TL005 IN ('Z01', 'Z01D') AND TL010 = 'Y' "
                                 "AND TL001 IN (SELECT TK001 FROM ADMTK WHERE TK003 = 'Y')");
            remove.Bind(1, tables.Program);
            remove.Step();
        }
        int order = 0;
        for (const UdfField& field : fields) {
            if (field.Kind != UdfKind::Derived) {
                continue;
            }
            // With no set yet, one named after the program is created, but only when a derived
            // field is to be written.
            if (set.empty()) {
                set = tables.Program;
                Statement add(db, "INSERT INTO ADMTK (TK001, TK002, TK003) VALUES (?, ?, 'Y')");
                add.Bind(1, set);
                add.Bind(2, tables.Program);
                add.Step();
            }
            ++order;
            Statement insert(db, "INSERT INTO ADMTL (TL001, TL002, TL003, TL004, TL005, TL006, TL010, TL011, TL012, "
                                 "TL013) VALUES (?, ?, ?, ?, ?, ?, 'Y', ?, ?, ?)");
            insert.Bind(1, set);
            // Order counts from 1 in the order of `fields`, stored as text in TL002 and as a
            // number in TL011, which is the order ReadUdfFields reads them in.
            insert.Bind(2, std::to_string(order));
            insert.Bind(3, tables.Program);
            insert.Bind(4, field.Label);
            insert.Bind(5, field.Lines ? "Z01D" : "Z01");
            insert.Bind(6, field.Field);
            insert.Bind(7, order);
            insert.Bind(8, field.RelatedFields);
            insert.Bind(9, field.Code);
            insert.Step();
            // The code's ADMTM row is replaced; a code shared by several fields is written once
            // per field, with the same SQL when UdfDefinitionProblem passed.
            Statement remove(db, "DELETE FROM ADMTM WHERE TM001 = ?");
            remove.Bind(1, field.Code);
            remove.Step();
            Statement computation(db, "INSERT INTO ADMTM (TM001, TM002, TM003) VALUES (?, ?, ?)");
            computation.Bind(1, field.Code);
            computation.Bind(2, field.ComputationName);
            computation.Bind(3, field.ComputationSql);
            computation.Step();
        }
    });
}

} // namespace corvane::server
