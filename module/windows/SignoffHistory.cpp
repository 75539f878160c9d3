/*
 * Parses an approval-history XML reply into table rows, sizes those rows for display, and builds
 * the SQL and request text for approval opinions. Parse cuts elements out with ExtractElement,
 * which removes each one it returns, so repeated calls on the same buffer walk sibling elements in
 * order. XmlText then decodes the five standard entities. The titles, initial widths, WidenedWidth
 * and PaddedCell size eleven display columns. OpinionKeyParts folds a key into the five parts that
 * OpinionSql compares against.
 */
#include "module/windows/SignoffHistory.h"

#include "platform/sys/SysUtils.h"

#include <cmath>
#include <utility>

namespace corvane {

// Returns the inner text of the first <name>...</name> and erases the whole element, tags
// included. A missing opening or closing tag returns empty and leaves text unchanged. The first
// closing tag after the opening one ends the element, so nested same-name elements are not paired,
// and an opening tag with attributes is not found.
std::string TSignoffHistory::ExtractElement(std::string& text, std::string_view name) {
    const std::string open = "<" + std::string(name) + ">";
    const std::string close = "</" + std::string(name) + ">";
    const size_t start = text.find(open);
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = text.find(close, start + open.size());
    if (end == std::string::npos) {
        return {};
    }
    std::string inner = text.substr(start + open.size(), end - start - open.size());
    text.erase(start, end + close.size() - start);
    return inner;
}

std::string TSignoffHistory::XmlText(std::string_view text) {
    // The five entities every XML writer uses for markup characters; no byte of them can be the second
    // byte of a double-byte character, so the code-page text is decoded byte by byte.
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    // Example: "a&lt;b&amp;x;" gives "a<b&x;"; an '&' that starts no known entity, as in "&nbsp;",
    // is copied as is.
    for (size_t at = 0; at < text.size();) {
        bool decoded = false;
        if (text[at] == '&') {
            for (const auto& [entity, plain] : kEntities) {
                if (text.compare(at, entity.size(), entity) == 0) {
                    out += plain;
                    at += entity.size();
                    decoded = true;
                    break;
                }
            }
        }
        if (!decoded) {
            out += text[at++];
        }
    }
    return out;
}

TApprovalHistory TSignoffHistory::Parse(std::string reply) {
    TApprovalHistory history;
    std::string retVal = ExtractElement(reply, "RetVal");
    std::string approveInfo = ExtractElement(retVal, "ApproveInfo");
    std::string retInfo = ExtractElement(retVal, "RetInfo");
    history.ErrNum = Trim(ExtractElement(retInfo, "ErrNum"));
    history.ErrDis = XmlText(ExtractElement(retInfo, "ErrDis"));
    // ErrNum is trimmed and ErrDis decoded first; when history.Failed() is true the history
    // returns with no rows.
    if (history.Failed()) {
        return history;
    }
    std::string passes = ExtractElement(approveInfo, "PassNoInfoList");
    // Each pass removes one PassNoInfo from the buffer, so the loop moves through the passes in
    // document order.
    while (passes.find("<PassNoInfo>") != std::string::npos) {
        std::string pass = ExtractElement(passes, "PassNoInfo");
        const std::string passNo = ExtractElement(pass, "PassNo");
        std::string branches = ExtractElement(pass, "BranchInfoList");
        while (branches.find("<BranchInfo>") != std::string::npos) {
            std::string branch = ExtractElement(branches, "BranchInfo");
            const std::string branchNo = ExtractElement(branch, "BranchNo");
            const std::string role = XmlText(ExtractElement(branch, "FlowRole"));
            // As many approvals as the branch names receivers.
            size_t count = 0;
            // Receivers are counted from RecPersonId opening tags before any of them is extracted.
            for (size_t at = branch.find("<RecPersonId>"); at != std::string::npos;
                 at = branch.find("<RecPersonId>", at + 1)) {
                ++count;
            }
            // Each iteration takes the next occurrence of each of the seven elements, so the i-th
            // record gets the i-th RecTime, ApproveTime and so on. Once an element runs out, its
            // later cells are empty.
            for (size_t i = 0; i < count; ++i) {
                TApprovalRecord record{passNo, branchNo, role};
                // Cells 0 to 2 hold pass, branch and role from the initializer, and the seven
                // elements fill cells 3 to 9.
                size_t column = 3;
                for (const char* element : {"RecTime", "ApproveTime", "ApproveRet", "RecPersonId", "RecPersonName",
                                            "ApprovePersonId", "ApprovePersonName"}) {
                    record[column++] = XmlText(ExtractElement(branch, element));
                }
                history.Rows.push_back(record);
            }
        }
    }
    return history;
}

const std::array<const char*, 11>& TSignoffHistory::ColumnTitles() {
    static const std::array<const char*, 11> titles{"序号",     "关号",   "支号",       "流程角色", "要求时间", "签核时间",
                                                    "签核状态", "收件者编号", "收件者", "签核者编号", "签核者"};
    return titles;
}

const std::array<int, 11>& TSignoffHistory::InitialWidths() {
    static const std::array<int, 11> widths{37, 37, 37, 69, 69, 69, 69, 85, 53, 85, 53};
    return widths;
}

int TSignoffHistory::WidenedWidth(int width, std::string_view longestText) {
    // A column grows to 8 units per byte plus 5: a 10-byte text needs 85, so 69 becomes 85 and 85
    // stays.
    return std::max(width, static_cast<int>(longestText.size()) * 8 + 5);
}

std::string TSignoffHistory::PaddedCell(std::string_view text, int width) {
    // Example: width 85 gives lround(80 / 8.0) + 5 = 15 characters. Shorter text is padded with
    // spaces; longer text is returned whole.
    const long characters = std::lround((width - 5) / 8.0) + 5;
    std::string cell(text);
    if (static_cast<long>(cell.size()) < characters) {
        cell.append(static_cast<size_t>(characters) - cell.size(), ' ');
    }
    return cell;
}

// The first four values pass through, and any beyond are joined with "||" into the fifth:
// {a,b,c,d,e,f} gives "e||f". With fewer than five values, the remaining parts stay empty.
std::array<std::string, 5> TSignoffHistory::OpinionKeyParts(const std::vector<std::string>& keyValues) {
    std::array<std::string, 5> parts;
    for (size_t i = 0; i < keyValues.size(); ++i) {
        if (i < 4) {
            parts[i] = keyValues[i];
        } else {
            parts[4] += (i > 4 ? "||" : "") + keyValues[i];
        }
    }
    return parts;
}

std::string TSignoffHistory::OpinionSql(std::string_view programID, const std::array<std::string, 5>& parts) {
    // Each key value and the program ID goes through QuotedSql before it is joined into the query.
    return " SELECT ME007 FROM $$WDSME WHERE ME001 = " + QuotedSql(programID) + " AND ME002 = " + QuotedSql(parts[0]) +
           " AND ME003 = " + QuotedSql(parts[1]) + " AND ME004 = " + QuotedSql(parts[2]) +
           " AND ME005 = " + QuotedSql(parts[3]) + " AND ME006 = " + QuotedSql(parts[4]);
}

std::string TSignoffHistory::EndpointSql(std::string_view companyID) {
    return " SELECT MB008, MB009, MB010, MB011 FROM KTCMB WHERE MB001 = " + QuotedSql(companyID);
}

// Builds the GetApproveOpinion request: logon info (sender and receiver, site, user, fixed system
// ID), then the target form and sheet. Arguments are inserted as given, with no entity encoding.
std::string TSignoffHistory::OpinionRequest(std::string_view senderIP, std::string_view receiverIP,
                                            std::string_view siteName, std::string_view userID,
                                            std::string_view formID, std::string_view sheetNo) {
    std::string request = "<Request><RequestMethod>GetApproveOpinion</RequestMethod><LogOnInfo><SenderIP>";
    request += std::string(senderIP) + "</SenderIP><ReceiverIP>" + std::string(receiverIP) + "</ReceiverIP>";
    request += "<WDSiteName>" + std::string(siteName) + "</WDSiteName>";
    request += "<WDLogonID>" + std::string(userID) + "</WDLogonID>";
    request += "<SystemID>Zenfor</SystemID >";
    request += "</LogOnInfo>";
    request += "<RequestContent><ContentText><Form><TargetFormID>" + std::string(formID) + "</TargetFormID>";
    request += "<TargetSheetNo>" + std::string(sheetNo) + "</TargetSheetNo>";
    request += "</Form></ContentText></RequestContent></Request>";
    return request;
}

} // namespace corvane
