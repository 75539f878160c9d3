// What a document sends to the workflow, without a window: the field map (the
// fields the workflow shows, read from the program's flow for the document
// type) turned into the field summary, the field map text and the two-row
// matrix; the job data handed to the broker's SendWorkflowJob (14 elements,
// or 16 with the rendered pages, and after them the confirmation date the
// sender chose, which the last approval books with); the names of the page
// images; and the
// statement that finds the document in the workflow queue.
#pragma once

#include "platform/variant/Variant.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A field's value as the summary writes it: "N" for numbers, "C" for everything else.
struct TSignoffFieldValue {
    bool Numeric = false;
    std::string Value;
};

struct TSignoffFieldMap {
    std::string FormCode;     // element 1 of the first row: the workflow's form
    std::string Summary;      // name,N|C,value; ...
    std::string MapText;      // M;field,Nname||D;field,Cname ...
    std::vector<std::string> Names;
    std::vector<std::string> Values;
    // The two-row matrix [names, values] the window returns to its caller.
    Variant Matrix() const;
};

// The pages rendered for a send: all files one after another, and their sizes.
struct TSignoffImages {
    std::string Bytes;
    std::vector<long long> Sizes;
    bool Empty() const { return Sizes.empty(); }
};

struct TSignoffJobInput {
    std::string FormCode;
    std::string KeyCondition;
    std::string Summary;
    int Action = 3;
    std::string PrintProgramID;
    std::string Status;
    std::string KeyString;
    Variant ServerPair; // [server name, program code]
    int Urgency = 1;
    std::string Contact;
    std::string PrintFormat;
    std::string TableText;
    std::string MapText;
    std::optional<TSignoffImages> Images;
    std::string ConfirmDate; // "YYYYMMDD", or empty: the day of the last approval
};

class TSignoffJob {
public:
    // At most this many rows of the field map are read.
    static constexpr int kMaxMappedFields = 15;

    // The field map from the rows of QueryData("ADMMQ", "02", ...): each row names a field (3), its
    // table (4) and the workflow's name for it (5). `valueOf` answers a field of the master (true) or
    // of the lines (false), or nothing when the dataset has no such field; rows of other tables are
    // skipped.
    static TSignoffFieldMap BuildFieldMap(
        const Variant& rows, const std::string& masterTable, const std::string& detailTable,
        const std::function<std::optional<TSignoffFieldValue>(const std::string& field, bool master)>& valueOf);
    // The action code the workflow knows: "0" confirm, "1" cancel the confirmation, "2" void, "3" restore.
    static std::string ActionCode(int action);
    // The tables of the program: M11_TABLE;M11_KEY||D11_TABLE;D11_KEY.
    static std::string TableText(const std::string& masterTable, const std::string& masterKey,
                                 const std::string& detailTable, const std::string& detailKey);
    // The 14 elements (16 with images) of the job, then the confirmation date.
    static Variant JobData(const TSignoffJobInput& in);
    // The key values joined by "||".
    static std::string KeyString(const std::vector<std::string>& values);
    // The base name of the page images: the key string with "||" as "-" and "*" as a blank.
    static std::string ImageBaseName(std::string_view keyString);
    // The statement that answers a row while the document waits in the workflow queue.
    static std::string QueueSql(std::string_view companyID, std::string_view programID, std::string_view keyString);
    // The message a failed rendering shows (UTF-8).
    static constexpr std::string_view kImageFailure =
        "送签生成图片失败，请检查相关设置，\r并把log文件发给研发相关人员进行分析！";
};

} // namespace corvane
