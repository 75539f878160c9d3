// Saved query schemes (查询方案): the scheme text that holds one page of the
// query window, and the scheme store of a user and program on the
// application server (save, list, rename, delete) read back through the data
// module's cdsSaveCondition.
//
// The scheme text of the grid page is the row limit, code 7, then each row
// that has a field or a value as its four cells joined by CR LF and followed
// by code 8. The text pages give the row limit, code 7, the master text,
// code 3, each order item followed by code 8, its tick ("1"/"0") and code 9,
// then code 3, the detail flag, code 3 and the detail text.
#pragma once

#include "module/query/KtQBE.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/variant/Variant.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::query {

// The row limit of a text: its number, 500 when it is not one.
int TopRowsOf(std::string_view text);

enum TQBEPage { pgGrid = 0, pgMaster = 1, pgDetail = 2 };

struct TQBEScheme {
    int Page = pgGrid;
    std::string TopRow = "500";
    std::vector<TQBERow> Rows;
    std::string MasterText;
    std::vector<TOrderItem> Order;
    bool WithBody = false;
    std::string DetailText;
};

std::string SchemeText(const TQBEScheme& scheme);
// Reads a scheme text stored for a page; false (with the parts read so far) when it does not read.
bool ParseScheme(int page, std::string_view text, TQBEScheme& scheme);

// The schemes of one user and program.
class TQBESchemeStore {
  public:
    TQBESchemeStore(Variant appServer, data::ClientDataSet& saved, std::string userID, std::string programID);

    // Text for the database code page (identity unless set).
    std::function<std::string(std::string_view)> ToDatabase;
    // Whether a scheme of the name is stored already (the host's key check); by the list when unset.
    std::function<bool(const std::string& name)> Exists;

    // Saves a scheme under a name; the server's answer, empty on success.
    std::string Save(const std::string& name, const TQBEScheme& scheme, bool replace,
                     const std::string& today);
    // Deletes a scheme; the server's answer, empty on success.
    std::string Delete(const std::string& name);
    // Renames a scheme; empty on success, else the server's answer. Keeps cdsSaveCondition in step.
    std::string Rename(const std::string& oldName, const std::string& newName);
    // Reopens cdsSaveCondition with the user's schemes; their names in order.
    std::vector<std::string> Load();
    // The creation dates ("YYYYMMDD") of the schemes of the last Load, in the same order.
    const std::vector<std::string>& Dates() const { return m_dates; }
    // Locates a scheme by name and reads it; false when there is none or it does not read.
    bool Open(const std::string& name, TQBEScheme& scheme);
    bool Contains(const std::string& name);

  private:
    std::string Db(std::string_view text) const { return ToDatabase ? ToDatabase(text) : std::string(text); }
    bool Locate(const std::string& name);

    Variant m_appServer;
    data::ClientDataSet& m_saved;
    std::string m_user;
    std::string m_program;
    std::vector<std::string> m_dates;
};

} // namespace corvane::query
