// TdmDouble, continued: the sides of a document another user saved first
// (what this user read, what this user has now, what the server holds now)
// as the merge sees them, and the merged document written back.
#include "module/data/DoubleCD.h"

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/DataSetErrors.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <map>

namespace corvane {

using data::DataSet;
using data::DataSetState;
using data::Field;
using data::FieldType;
using data::RowStore;

namespace {

std::vector<std::string> KeyList(std::string_view list) {
    std::vector<std::string> names;
    // Entries are trimmed, cut at their first space, and blank ones dropped, so "DOC_NO, ,LINE_NO
    // desc" gives DOC_NO and LINE_NO.
    for (std::string entry : SplitList(list, ',')) {
        entry = Trim(entry);
        if (const size_t space = entry.find(' '); space != std::string::npos) {
            entry.resize(space);
        }
        if (!entry.empty()) {
            names.push_back(entry);
        }
    }
    return names;
}

bool Listed(const std::vector<std::string>& names, std::string_view name) {
    for (const std::string& listed : names) {
        // Names compare without regard to case.
        if (SameText(listed, name)) {
            return true;
        }
    }
    return false;
}

// The columns of fields in a store (-1 for a field the store lacks).
std::vector<int> ColumnsOf(const RowStore& store, const std::vector<Field*>& fields) {
    std::vector<int> columns;
    columns.reserve(fields.size());
    for (const Field* field : fields) {
        columns.push_back(store.ColumnOf(field->FieldName()));
    }
    return columns;
}

std::vector<Variant> ValuesOf(const RowStore& store, uint32_t row, const std::vector<int>& columns,
                              bool asRead) {
    std::vector<Variant> values;
    values.reserve(columns.size());
    // As-read values come from the row's original values when the store keeps them, and otherwise
    // from its current values; a column of -1 reads as null in either case.
    if (asRead && store.HasOriginal(row)) {
        const std::vector<Variant> original = store.OriginalValues(row);
        for (int col : columns) {
            values.push_back(col >= 0 ? original[static_cast<size_t>(col)] : Variant::Null());
        }
        return values;
    }
    for (int col : columns) {
        values.push_back(col >= 0 ? store.Get(row, col) : Variant::Null());
    }
    return values;
}

std::string LineKey(const std::vector<Variant>& values, const std::vector<int>& keyAt) {
    std::string key;
    for (size_t i = 0; i < keyAt.size(); ++i) {
        // Key parts are trimmed texts joined by tabs: values {"X", " 0003 "} with keyAt {1} give
        // "0003", and a key field outside the merged fields adds an empty part.
        key += (i ? "\t" : "") +
               (keyAt[i] >= 0 ? Trim(VarToStr(values[static_cast<size_t>(keyAt[i])])) : std::string());
    }
    return key;
}

// The lines of a master row in a store as they stand, into `now` (a line this user deleted is not there),
// and, when `asRead` is given, as this user read them: a line nobody changed here is read once and
// marked as read in `now`, the version as read holding only the lines this user changed or deleted.
void ReadLines(const RowStore& store, uint32_t master, int nestedCol, const std::vector<int>& lineCols,
               const std::vector<int>& keyAt, TDocumentImage* asRead, TDocumentImage& now) {
    // A master without a nested store contributes no lines.
    const RowStore* lines = store.Nested(nestedCol);
    if (!lines) {
        return;
    }
    const std::vector<uint32_t>& rows = store.Lines(master, nestedCol);
    now.Lines.reserve(rows.size());
    for (uint32_t line : rows) {
        // Removed lines are skipped on both sides.
        if (lines->IsRemoved(line)) {
            continue;
        }
        const data::UpdateStatus status = lines->Status(line);
        // Only modified or deleted lines go into the as-read image, with their original values;
        // inserted and unchanged lines do not.
        if (asRead && (status == data::UpdateStatus::Modified || status == data::UpdateStatus::Deleted)) {
            TDocumentImage::Line read;
            read.Values = ValuesOf(*lines, line, lineCols, true);
            read.Key = LineKey(read.Values, keyAt);
            asRead->Lines.push_back(std::move(read));
        }
        // Deleted lines stay out of the current image, and an unchanged line is flagged SameAsRead
        // only while an as-read image is being built.
        if (status != data::UpdateStatus::Deleted) {
            TDocumentImage::Line current;
            current.Values = ValuesOf(*lines, line, lineCols, false);
            current.Key = LineKey(current.Values, keyAt);
            current.SameAsRead = asRead && status == data::UpdateStatus::Unmodified;
            now.Lines.push_back(std::move(current));
        }
    }
}

// Writes a value into a field past its read-only flag.
void Write(Field& field, const Variant& value) {
    const bool readOnly = field.ReadOnly();
    field.SetReadOnly(false);
    const ScopeExit restore([&] { field.SetReadOnly(readOnly); });
    // An empty variant is written as null, and the read-only flag comes back even if SetValue
    // throws.
    field.SetValue(value.IsEmpty() ? Variant::Null() : value);
}

} // namespace

std::vector<Field*> TdmDouble::MergedMasterFields() const {
    std::vector<Field*> fields;
    for (int i = 0; i < cdsMain.FieldCount(); ++i) {
        Field& field = cdsMain.Fields(i);
        // The nested lines field, the stamp fields and MultiSelectField are left out, as are
        // fields that are not data fields.
        if (field.IsDataField() && field.DataType() != FieldType::DataSet &&
            !IsStampField(field.FieldName()) && &field != MultiSelectField) {
            fields.push_back(&field);
        }
    }
    return fields;
}

std::vector<Field*> TdmDouble::MergedLineFields() const {
    std::vector<Field*> fields;
    const std::vector<std::string> masterKey = KeyList(MasterKey);
    std::vector<std::string> repeated = KeyList(BodyKey);
    // Only the leading line key entries, as many as the master key has, repeat the master's key
    // and are left out.
    repeated.resize(std::min(repeated.size(), masterKey.size()));
    for (int i = 0; i < cdsBody1.FieldCount(); ++i) {
        Field& field = cdsBody1.Fields(i);
        if (field.IsDataField() && field.DataType() != FieldType::DataSet &&
            !IsStampField(field.FieldName()) && !Listed(repeated, field.FieldName())) {
            fields.push_back(&field);
        }
    }
    return fields;
}

std::vector<std::string> TdmDouble::LineKeyFields() const {
    std::vector<std::string> key = KeyList(BodyKey);
    const size_t repeated = std::min(key.size(), KeyList(MasterKey).size());
    // BodyKey "DOC_NO,LINE_NO" and MasterKey "DOC_NO" leave {"LINE_NO"}; a line key no longer than
    // the master key leaves nothing.
    key.erase(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(repeated));
    return key;
}

int TdmDouble::RenumberedLineField(int* width) const {
    const std::vector<std::string> key = LineKeyFields();
    // Renumbering applies only while auto-numbering is on and the single line key field is the
    // auto-number field.
    if (!BodyAutoNumber || BodyAutoNumberField.empty() || key.size() != 1 ||
        !SameText(key[0], BodyAutoNumberField)) {
        return -1;
    }
    const std::vector<Field*> fields = MergedLineFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (SameText(fields[i]->FieldName(), BodyAutoNumberField)) {
            // A field size of 0 or less still gives a width of 1.
            if (width) {
                *width = std::max(fields[i]->Size(), 1);
            }
            // The answer is an index into MergedLineFields, the order the merged line values use.
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<int> TdmDouble::LineKeyPositions(const std::vector<Field*>& lineFields) const {
    std::vector<int> keyAt;
    for (const std::string& name : LineKeyFields()) {
        int at = -1;
        for (size_t i = 0; i < lineFields.size(); ++i) {
            if (SameText(lineFields[i]->FieldName(), name)) {
                // The loop does not stop at a match, so a name found twice among the line fields
                // takes its last position.
                at = static_cast<int>(i);
            }
        }
        keyAt.push_back(at);
    }
    return keyAt;
}

void TdmDouble::DocumentImages(TDocumentImage& asRead, TDocumentImage& now) const {
    // Both images are reset first; no store, no master row or no nested lines field answers two
    // images that do not exist.
    asRead = TDocumentImage();
    now = TDocumentImage();
    const Field* nested = cdsBody1.DataSetField();
    RowStore* store = cdsMain.Store();
    if (!store || cdsMain.IsEmpty() || !nested) {
        asRead.Exists = false;
        now.Exists = false;
        return;
    }
    const uint32_t row = cdsMain.CurrentRow();
    const std::vector<Field*> masterFields = MergedMasterFields();
    // As read, the master comes from the store's original values; now, it comes from the fields
    // themselves.
    asRead.Master = ValuesOf(*store, row, ColumnsOf(*store, masterFields), true);
    // The edit buffer, when a change is pending, is this user's too.
    for (const Field* field : masterFields) {
        now.Master.push_back(field->Value());
    }
    const int nestedCol = store->ColumnOf(nested->FieldName());
    const RowStore* lines = store->Nested(nestedCol);
    // With no nested store both images keep only the master.
    if (!lines) {
        return;
    }
    const std::vector<Field*> lineFields = MergedLineFields();
    // Line columns are looked up in the nested store, while the key positions index the merged
    // line fields.
    ReadLines(*store, row, nestedCol, ColumnsOf(*lines, lineFields), LineKeyPositions(lineFields), &asRead,
              now);
}

TDocumentImage TdmDouble::SavedDocumentImage(const std::string& keyCondition) {
    TDocumentImage image;
    const auto& connection = cdsMain.RemoteServer();
    // Without a remote server this throws instead of answering an image.
    if (!connection) {
        throw data::EDatabaseError("The document cannot be read again: the list has no server to ask");
    }
    // The provider answers one request at a time: the rows the list still lacks come first, so that it
    // does not ask for its next packet under the key condition below.
    FetchRemaining(cdsMain);
    const std::string provider = cdsMain.ProviderName();
    // The key condition is sent as a wide variant converted from code page 936, with an empty
    // second parameter.
    connection->DataRequest(
        provider, VarArrayOf({AnsiVariantToWide(Variant(keyCondition), "936"), Variant(std::string())}));
    const std::string packet = connection->GetRecords(provider, -1, true);
    data::PacketReader reader(packet);
    // The answer is read into a standalone store, so cdsMain's rows and position stay as they are.
    RowStore store(reader.Defs());
    const std::vector<uint32_t> rows = reader.ReadInto(store);
    // No row under the condition answers an image with Exists false.
    if (rows.empty()) {
        image.Exists = false;
        return image;
    }
    const std::vector<Field*> masterFields = MergedMasterFields();
    // Only the first row found is taken, and its current values stand for the saved document.
    image.Master = ValuesOf(store, rows.front(), ColumnsOf(store, masterFields), false);
    const Field* nested = cdsBody1.DataSetField();
    const int nestedCol = nested ? store.ColumnOf(nested->FieldName()) : -1;
    // Without a nested lines column the saved image carries the master alone.
    if (nestedCol < 0 || !store.Nested(nestedCol)) {
        return image;
    }
    const std::vector<Field*> lineFields = MergedLineFields();
    ReadLines(store, rows.front(), nestedCol, ColumnsOf(*store.Nested(nestedCol), lineFields),
              LineKeyPositions(lineFields), nullptr, image);
    return image;
}

void TdmDouble::WriteDocumentImage(const TDocumentImage& merged) {
    const std::vector<Field*> masterFields = MergedMasterFields();
    // The master enters edit only when browsing; an insert or edit in progress is kept.
    if (cdsMain.State() == DataSetState::Browse) {
        cdsMain.Edit();
    }
    for (size_t i = 0; i < masterFields.size() && i < merged.Master.size(); ++i) {
        // Only values that SameMergeValue finds different are written, so unchanged fields are not
        // touched.
        if (!SameMergeValue(masterFields[i]->Value(), merged.Master[i])) {
            Write(*masterFields[i], merged.Master[i]);
        }
    }
    const std::vector<Field*> lineFields = MergedLineFields();
    std::vector<Field*> keyFields;
    for (const std::string& name : LineKeyFields()) {
        keyFields.push_back(cdsBody1.FindField(name));
    }
    // Built as LineKey builds it, from trimmed texts joined by tabs, so keys from the images and
    // from the current line compare alike.
    const auto keyOfCurrent = [&] {
        std::string key;
        for (size_t i = 0; i < keyFields.size(); ++i) {
            key += (i ? "\t" : "") + (keyFields[i] ? Trim(VarToStr(keyFields[i]->Value())) : std::string());
        }
        return key;
    };
    std::map<std::string, const TDocumentImage::Line*> wanted;
    for (const TDocumentImage::Line& line : merged.Lines) {
        // emplace keeps the first merged line of a key; a later line with the same key is not
        // matched in the walk.
        wanted.emplace(line.Key, &line);
    }
    // A line enters edit only at its first differing value, so an identical existing line is
    // neither edited nor posted.
    const auto writeLine = [&](const TDocumentImage::Line& line) {
        for (size_t i = 0; i < lineFields.size() && i < line.Values.size(); ++i) {
            if (!SameMergeValue(lineFields[i]->Value(), line.Values[i])) {
                if (cdsBody1.State() == DataSetState::Browse) {
                    cdsBody1.Edit();
                }
                Write(*lineFields[i], line.Values[i]);
            }
        }
        if (cdsBody1.IsEditing()) {
            cdsBody1.Post();
        }
    };

    // The lines the document keeps take their values; the ones it dropped go.
    std::vector<data::Bookmark> dropped;
    // present records which merged keys matched an existing line, so those lines are not appended
    // again below.
    std::map<std::string, bool> present;
    cdsBody1.First();
    while (!cdsBody1.Eof()) {
        const std::string key = keyOfCurrent();
        const auto found = wanted.find(key);
        if (found == wanted.end()) {
            // Dropped lines are only bookmarked during the walk; deleting them inside it would
            // move the cursor under the loop.
            dropped.push_back(cdsBody1.GetBookmark());
        } else {
            present[key] = true;
            writeLine(*found->second);
        }
        cdsBody1.Next();
    }
    for (const data::Bookmark& bookmark : dropped) {
        // A bookmark that has become invalid since the walk is skipped.
        if (cdsBody1.BookmarkValid(bookmark)) {
            cdsBody1.GotoBookmark(bookmark);
            cdsBody1.Delete();
        }
    }
    // Then its new lines, in the merged order.
    for (const TDocumentImage::Line& line : merged.Lines) {
        if (present.count(line.Key)) {
            continue;
        }
        // Each merged line whose key matched no existing line is appended, including every line
        // sharing such a key.
        cdsBody1.Append();
        writeLine(line);
    }
    // The lines end on their first row.
    cdsBody1.First();
}

} // namespace corvane
