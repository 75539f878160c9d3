/*
 * Turns a document's values into what a sign-off send carries. BuildFieldMap walks the flow's
 * field rows, asks the caller's `valueOf` for each field and builds the summary, the map text and
 * the parallel name and value lists that Matrix packs. JobData then lays out the job array from a
 * TSignoffJobInput, which the caller fills with the results of ActionCode, TableText, KeyString
 * and the field map. ImageBaseName and QueueSql derive a file name and a queue lookup from that
 * same key string. Every function but Matrix is static, and none keeps state between calls.
 */
#include "module/windows/SignoffJob.h"

#include "platform/sys/SysUtils.h"

namespace corvane {

// Names and Values are only pushed together in BuildFieldMap, so both rows of the matrix have the
// same length and column i pairs a field with its value.
Variant TSignoffFieldMap::Matrix() const {
    std::vector<Variant> names(Names.begin(), Names.end());
    std::vector<Variant> values(Values.begin(), Values.end());
    return VarArrayOf({VarArrayOf(names), VarArrayOf(values)});
}

TSignoffFieldMap TSignoffJob::BuildFieldMap(
    const Variant& rows, const std::string& masterTable, const std::string& detailTable,
    const std::function<std::optional<TSignoffFieldValue>(const std::string& field, bool master)>& valueOf) {
    TSignoffFieldMap map;
    if (!rows.IsArray()) {
        return map;
    }
    // Reads element `index` counted from the row's low bound, trimmed; a row that is not an array,
    // or is too short, gives an empty text, and an empty field skips the row below.
    const auto text = [](const Variant& row, int index) {
        return row.IsArray() && row.Length() > index ? Trim(VarToStr(row.At(row.LowBound() + index))) : std::string();
    };
    if (rows.Length() > 0) {
        // The form code comes from the first row even when that row maps no field.
        map.FormCode = text(rows.At(rows.LowBound()), 1);
    }
    // The cap counts rows read, not fields mapped: bounds 0..20 give last = min(20, 0 + 15 - 1) =
    // 14, so rows 0..14 are read, and skipped rows use up the cap too.
    const int last = std::min(rows.HighBound(), rows.LowBound() + kMaxMappedFields - 1);
    for (int r = rows.LowBound(); r <= last; ++r) {
        const Variant& row = rows.At(r);
        const std::string field = text(row, 3);
        const std::string table = text(row, 4);
        const std::string name = text(row, 5);
        if (field.empty()) {
            continue;
        }
        const bool master = SameText(table, masterTable);
        if (!master && !SameText(table, detailTable)) {
            continue;
        }
        // Master rows ask with true and detail rows with false; a field the dataset lacks leaves
        // no trace in any of the four outputs.
        const std::optional<TSignoffFieldValue> value = valueOf(field, master);
        if (!value) {
            continue;
        }
        const std::string kind = value->Numeric ? "N" : "C";
        map.Summary += name + "," + kind + "," + value->Value + ";";
        // There is no comma between the kind and the name: a numeric master field TA001 named Qty,
        // then a text detail field TB002 named Name, give "M;TA001,NQty||D;TB002,CName", while
        // Summary becomes "Qty,N,<v>;Name,C,<v>;".
        map.MapText += (map.MapText.empty() ? "" : "||") + std::string(master ? "M;" : "D;") + field + "," + kind + name;
        map.Names.push_back(field);
        map.Values.push_back(value->Value);
    }
    return map;
}

// The window's action numbers map in reverse: 3 gives "0", 2 gives "1", 1 gives "2", and 0 or any
// other number gives "3".
std::string TSignoffJob::ActionCode(int action) {
    switch (action) {
    case 3:
        return "0";
    case 2:
        return "1";
    case 1:
        return "2";
    default:
        return "3";
    }
}

std::string TSignoffJob::TableText(const std::string& masterTable, const std::string& masterKey,
                                   const std::string& detailTable, const std::string& detailKey) {
    return masterTable + ";" + masterKey + "||" + detailTable + ";" + detailKey;
}

Variant TSignoffJob::JobData(const TSignoffJobInput& in) {
    // Twelve fixed elements come first. Elements 7 and 8 are the server pair, with "" for each
    // part the pair lacks. With the two image elements and the two text elements this makes 14 or
    // 16, and the date follows.
    std::vector<Variant> data{Variant(in.FormCode),
                              Variant(in.KeyCondition),
                              Variant(in.Summary),
                              Variant(ActionCode(in.Action)),
                              Variant(in.PrintProgramID),
                              Variant(in.Status),
                              Variant(in.KeyString),
                              in.ServerPair.IsArray() && in.ServerPair.Length() > 0 ? in.ServerPair.At(in.ServerPair.LowBound())
                                                                                    : Variant(""),
                              in.ServerPair.IsArray() && in.ServerPair.Length() > 1
                                  ? in.ServerPair.At(in.ServerPair.LowBound() + 1)
                                  : Variant(""),
                              Variant(in.Urgency),
                              Variant(in.Contact),
                              Variant(in.PrintFormat)};
    // An Images value that is present but holds no sizes still adds both elements, the second one
    // as "". Sizes {120, 4096} are written as "120;4096".
    if (in.Images) {
        std::string sizes;
        for (const long long size : in.Images->Sizes) {
            sizes += (sizes.empty() ? "" : ";") + std::to_string(size);
        }
        data.emplace_back(in.Images->Bytes);
        data.emplace_back(sizes);
    }
    data.emplace_back(in.TableText);
    data.emplace_back(in.MapText);
    data.emplace_back(in.ConfirmDate);
    return VarArrayOf(data);
}

// {"A", "B"} gives "A||B"; an empty list gives "".
std::string TSignoffJob::KeyString(const std::vector<std::string>& values) {
    std::string key;
    for (size_t i = 0; i < values.size(); ++i) {
        key += (i ? "||" : "") + values[i];
    }
    return key;
}

std::string TSignoffJob::ImageBaseName(std::string_view keyString) {
    std::string name;
    for (size_t i = 0; i < keyString.size(); ++i) {
        // At the last character compare sees a one-character substring, so a lone trailing "|" is
        // copied as it is. "A||B*C" becomes "A-B C"; the ++i skips the second bar.
        if (keyString.compare(i, 2, "||") == 0) {
            name += '-';
            ++i;
        } else {
            name += keyString[i] == '*' ? ' ' : keyString[i];
        }
    }
    return name;
}

std::string TSignoffJob::QueueSql(std::string_view companyID, std::string_view programID, std::string_view keyString) {
    // TOP 1 answers at most one row, so the caller only tests whether any row comes back.
    return "select TOP 1 1 AS REC from WDJOBQUE(nolock) where WD001='" + std::string(companyID) + "' and WD002='" +
           std::string(programID) + "' and WD003='" + std::string(keyString) + "' ";
}

} // namespace corvane
