// The approval history of a document, without a window: the reply of the
// host's "GetWDApprove" (an XML text read by plain element extraction, so
// that repeated extraction walks through siblings) turned into the rows of
// the history dialog; the column widths and the text-file lines of that
// dialog; and, for the newer workflow tables, the key parts, statement and
// web-service request that find the page of a document's approval opinion.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One approval: pass, branch, flow role, receive time, approve time, result, receiver code and
// name, approver code and name.
using TApprovalRecord = std::array<std::string, 10>;

struct TApprovalHistory {
    std::string ErrNum; // "0" when the workflow answered
    std::string ErrDis;
    std::vector<TApprovalRecord> Rows;
    bool Failed() const { return ErrNum != "0"; }
};

class TSignoffHistory {
public:
    // The inner text of the first element `name` of `text` (up to the first closing tag after it); the
    // element, tags included, is then cut from `text`. Empty (and `text` unchanged) when there is none.
    static std::string ExtractElement(std::string& text, std::string_view name);
    // The text of an element as it reads: "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;" decoded.
    static std::string XmlText(std::string_view text);
    // Reads the reply of "GetWDApprove"; the texts of the rows and the error are decoded.
    static TApprovalHistory Parse(std::string reply);

    // The history dialog's columns: titles (UTF-8) and initial widths.
    static const std::array<const char*, 11>& ColumnTitles();
    static const std::array<int, 11>& InitialWidths();
    // The width a column takes for its longest text: 8 pixels a character and 5 more, never narrower
    // than it is. Characters are the bytes of the code-page text.
    static int WidenedWidth(int width, std::string_view longestText);
    // A cell of the text file: padded with blanks on the right to round((width - 5) / 8) + 5 characters.
    static std::string PaddedCell(std::string_view text, int width);

    // The key parts of the newer tables: four key values, then the fifth with every further value after
    // "||" (empty parts beyond the keys).
    static std::array<std::string, 5> OpinionKeyParts(const std::vector<std::string>& keyValues);
    static std::string OpinionSql(std::string_view programID, const std::array<std::string, 5>& parts);
    static std::string EndpointSql(std::string_view companyID);
    static std::string OpinionRequest(std::string_view senderIP, std::string_view receiverIP,
                                      std::string_view siteName, std::string_view userID, std::string_view formID,
                                      std::string_view sheetNo);
    // The address a client of this suite names itself with in the request.
    static constexpr std::string_view kSenderAddress = "127.0.0.1";
};

} // namespace corvane
