// The fields a program protects from the user: read-only, or hidden, by
// lists "dataset:field,field;dataset:field". The protection is kept, so that
// it is put on the fields again after their dataset opens anew (a dataset
// without declared fields makes new ones from the data). The window protects
// the fields' controls; nothing here needs a window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

namespace data {
class ClientDataSet;
class Field;
} // namespace data

class TFieldProtection {
  public:
    // Protects the listed fields of `dataSets` (read-only, or hidden when not `readOnly`) and
    // keeps the protection; answers the fields protected now. Entries naming no dataset of
    // `dataSets` or no field of it are passed over.
    std::vector<data::Field*> Protect(std::string_view list, bool readOnly,
                                      const std::vector<data::ClientDataSet*>& dataSets);
    // Puts the kept protection on the fields of `dataSets` again.
    void Reapply(const std::vector<data::ClientDataSet*>& dataSets) const;

  private:
    struct Entry {
        std::string DataSet;
        std::string Field;
        bool ReadOnly = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    static void ProtectField(data::Field& field, bool readOnly);

    std::vector<Entry> m_entries;
};

} // namespace corvane
