/*
 * Turns a query scheme into one delimited text and back, and keeps the user's schemes for one
 * program on the application server. Save, Delete and Rename send records of name, user and
 * program to server calls and hand back the server's answer text. Load reloads the saved dataset;
 * Locate and Open read from its current record.
 */
#include "module/query/QBEScheme.h"

#include "contracts/AppServerContract.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/Dispatch.h"

namespace corvane::query {

namespace server = contract::appserver;

// Text that does not read as an integer from 0 to 2147483647 gives 500, e.g. " 20 " gives 20 and
// "-1" or "abc" give 500.
int TopRowsOf(std::string_view text) {
    long long value = 0;
    if (!TryParseInt(Trim(text), value) || value < 0 || value > 2147483647) {
        return 500;
    }
    return static_cast<int>(value);
}

std::string SchemeText(const TQBEScheme& scheme) {
    std::string text = scheme.TopRow + '\x07';
    // Grid page: rows with both field and value empty are dropped; each other row is four
    // CRLF-separated cells closed by code 8.
    if (scheme.Page == pgGrid) {
        for (const TQBERow& row : scheme.Rows) {
            if (row.Field.empty() && row.Value.empty()) {
                continue;
            }
            text += row.Field + "\r\n" + row.Operator + "\r\n" + row.Value + "\r\n" + row.Connector + '\x08';
        }
        return text;
    }
    // Text pages: master text, the order items as item, code 8, tick, code 9, then the body flag
    // and the detail text, with code 3 between the four parts.
    text += scheme.MasterText + '\x03';
    for (const TOrderItem& item : scheme.Order) {
        text += item.Item + '\x08' + (item.Descending ? "1" : "0") + '\x09';
    }
    text += '\x03';
    text += scheme.WithBody ? "1" : "0";
    text += '\x03';
    text += scheme.DetailText;
    return text;
}

bool ParseScheme(int page, std::string_view text, TQBEScheme& scheme) {
    // The scheme is reset first, so on a false return it holds only the page.
    scheme = TQBEScheme{};
    scheme.Page = page;
    const size_t bell = text.find('\x07');
    if (bell == std::string_view::npos || page < pgGrid || page > pgDetail) {
        return false;
    }
    scheme.TopRow = std::string(text.substr(0, bell));
    const std::string_view rest = text.substr(bell + 1);
    if (page == pgGrid) {
        // The text after the last row's code 8 trims to empty and is skipped.
        for (const std::string& part : SplitText(rest, "\x08")) {
            const std::string trimmed = Trim(part);
            if (trimmed.empty()) {
                continue;
            }
            std::vector<std::string> cells = TextLines(trimmed);
            // Rows with fewer than four lines get empty cells, and a value of only blanks becomes
            // empty.
            cells.resize(4);
            if (Trim(cells[2]).empty()) {
                cells[2].clear();
            }
            scheme.Rows.push_back({cells[0], cells[1], cells[2], cells[3]});
        }
        return true;
    }
    const std::vector<std::string> parts = SplitText(rest, "\x03");
    // Fewer than four code-3 parts fail the parse.
    if (parts.size() < 4) {
        return false;
    }
    scheme.MasterText = parts[0];
    // Each item runs to code 8 (an item holds a tab, so code 9 cannot split them), its tick to code 9.
    const std::string& items = parts[1];
    size_t pos = 0;
    while (pos < items.size()) {
        const size_t mark = items.find('\x08', pos);
        // An item without its code 8 fails the whole parse.
        if (mark == std::string::npos) {
            return false;
        }
        // The last tick may lack its closing code 9; it then runs to the end of the text.
        size_t end = items.find('\x09', mark + 1);
        if (end == std::string::npos) {
            end = items.size();
        }
        scheme.Order.push_back(
            {items.substr(pos, mark - pos), items.substr(mark + 1, end - mark - 1) == "1"});
        // Steps past the code 9 to the next item.
        pos = end + 1;
    }
    scheme.WithBody = parts[2] == "1";
    scheme.DetailText = parts[3];
    return true;
}

// ---- store ----

TQBESchemeStore::TQBESchemeStore(Variant appServer, data::ClientDataSet& saved, std::string userID,
                                 std::string programID)
    : m_appServer(std::move(appServer)), m_saved(saved), m_user(std::move(userID)),
      m_program(std::move(programID)) {}

std::string TQBESchemeStore::Save(const std::string& name, const TQBEScheme& scheme, bool replace,
                                  const std::string& today) {
    const Variant record =
        VarArrayOf({Variant(Db(name)), Variant(m_user), Variant(today), Variant(m_program),
                    Variant(Db(SchemeText(scheme))), Variant(scheme.Page), Variant(replace)});
    // Replace is passed to the server along with the record; the call's answer is returned as
    // text.
    return VarToStr(m_appServer.Call(server::InsertConTable, {Arg(record)}));
}

std::string TQBESchemeStore::Delete(const std::string& name) {
    const Variant record = VarArrayOf({Variant(Db(name)), Variant(m_user), Variant(m_program)});
    return VarToStr(m_appServer.Call(server::DeleteConTable, {Arg(record)}));
}

std::string TQBESchemeStore::Rename(const std::string& oldName, const std::string& newName) {
    const Variant from = VarArrayOf({Variant(Db(oldName)), Variant(m_user), Variant(m_program)});
    const Variant to = VarArrayOf({Variant(Db(newName)), Variant(m_user), Variant(m_program)});
    const std::string answer = VarToStr(m_appServer.Call(server::ChangeConName, {Arg(from), Arg(to)}));
    // Only an empty answer reloads the list, so the renamed name is what the dataset shows
    // afterwards.
    if (answer.empty()) {
        Load();
    }
    return answer;
}

std::vector<std::string> TQBESchemeStore::Load() {
    // The user and program are sent in code page 936 before the dataset is reopened to pick up
    // what the server loaded.
    m_appServer.Call(server::LoadTable,
                     {Arg(AnsiVariantToWide(VarArrayOf({Variant(m_user), Variant(m_program)}), "936"))});
    m_saved.Close();
    m_saved.Open();
    std::vector<std::string> names;
    m_dates.clear();
    for (m_saved.First(); !m_saved.Eof(); m_saved.Next()) {
        names.push_back(m_saved.FieldByName("NCONDITION").AsString());
        // Dates are collected in the same order as the names, one per record.
        m_dates.push_back(m_saved.FieldByName("CREATE_DATE").AsString());
    }
    return names;
}

bool TQBESchemeStore::Locate(const std::string& name) {
    // A dataset never opened is loaded first, so a lookup works before any Load.
    if (!m_saved.Active()) {
        Load();
    }
    return m_saved.Locate("NCONDITION;CREATOR;PROGRAMME",
                          VarArrayOf({Variant(Db(name)), Variant(m_user), Variant(m_program)}));
}

bool TQBESchemeStore::Contains(const std::string& name) {
    // A set Exists callback takes precedence over the dataset lookup.
    if (Exists) {
        return Exists(name);
    }
    return Locate(name);
}

bool TQBESchemeStore::Open(const std::string& name, TQBEScheme& scheme) {
    // Locate makes the matching record current, so the page and text below are read from that
    // scheme.
    if (!Locate(name)) {
        return false;
    }
    return ParseScheme(m_saved.FieldByName("ActivePage").AsInteger(),
                       m_saved.FieldByName("VCONDITION").AsString(), scheme);
}

} // namespace corvane::query
