// The enabling of the record commands of a maintenance window, worked out
// from the record state, the user's rights flags, the host's call mask
// (Rights bits 0 add, 1 edit, 2 query, 3 delete, 4 print) and the program's
// ExPowerList, without a window, so that every combination can be checked
// on its own. The window copies the answer onto its buttons and menu items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane {

// The rights flags a window derives from PowerRights (and, with record-level
// rights, from the creator of the current record).
struct TRightsFlags {
    bool CanAdd = false;
    bool CanQuery = false;
    bool CanEdit = false;
    bool CanDelete = false;
    bool CanConfirm = false;
    bool CanUnconfirm = false;
    bool CanPrint = false;
    bool CanSend = false;
    bool CanInvalidate = false;
    bool GroupAFull = false;
    bool GroupAReadOnly = false;
    bool GroupBFull = false;
    bool GroupBReadOnly = false;
};

// Bits of the host's call mask (Rights).
namespace rights_bit {
inline constexpr uint16_t Add = 1u << 0;
inline constexpr uint16_t Edit = 1u << 1;
inline constexpr uint16_t Query = 1u << 2;
inline constexpr uint16_t Delete = 1u << 3;
inline constexpr uint16_t Print = 1u << 4;
inline constexpr uint16_t Confirm = 1u << 5;
inline constexpr uint16_t Unconfirm = 1u << 6;
inline constexpr uint16_t Invalidate = 1u << 7;
} // namespace rights_bit

struct TCommandInputs {
    // cdsMain is in edit or insert state.
    bool Editing = false;
    // cdsMain is open and not both at its beginning and its end.
    bool HasRecords = false;
    // cdsMain holds no record.
    bool IsEmpty = true;
    bool HasPickerFields = false;
    TRightsFlags Flags;
    uint16_t Rights = 0xFFFF;
};

struct TCommandStates {
    bool Add = false;
    bool Query = false;
    bool Edit = false;
    bool Delete = false;
    bool Print = false;
    bool Navigate = false;
    bool Exit = false;
    bool ViewItemVisible = false;
};

class TCommandRules {
  public:
    static TCommandStates Evaluate(const TCommandInputs& in);
    // The Name=Value entries of an ExPowerList ("btnAdd=N;miAdd=N"), in order;
    // the value is true for "Y". Entries without a name or "=" are skipped.
    static std::vector<std::pair<std::string, bool>> ParseExPowerList(std::string_view list);
};

} // namespace corvane
