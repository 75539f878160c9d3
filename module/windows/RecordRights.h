// The rights flags of a maintenance window from the user's PowerRights:
// the flags every record shares, and, when element 31 (record-level rights)
// is present, the edit, delete, confirm, unconfirm and invalidate flags of
// the current record from its creator and the creator's group.
#pragma once

#include "module/windows/CommandRules.h"
#include "module/windows/PowerRights.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TRecordRights {
  public:
    // Applies the record-independent elements; without element 31 also the
    // own-record elements (38..41, 45); with it, the five record flags keep
    // their values.
    static void Refresh(const TPowerRights& rights, TRightsFlags& flags);
    // With element 31: the five record flags for a record made by `creator`
    // in group `group`, seen by `userID` whose groups are `groupList`
    // (quoted names, 'G' or "G"). Without element 31 nothing changes.
    static void ForRecord(const TPowerRights& rights, std::string_view creator, std::string_view group,
                          std::string_view userID, std::string_view groupList, TRightsFlags& flags);
};

// RequiredFields lists: "dataset:f1,f2;dataset2:f3". Merging rebuilds the
// list from `list` alone: a repeated dataset section (without case) moves to
// the end with its old fields followed by the new ones; blank and repeated
// fields are dropped.
std::string NormaliseRequiredFields(std::string_view list);
// The fields of the section of `dataSetName` (without case), in order.
std::vector<std::string> RequiredFieldsOf(std::string_view list, std::string_view dataSetName);

} // namespace corvane
