// The condition that opens another program from a linked grid cell: one
// link definition of the ADMMR table (source fields S1/S2, target fields
// T1/T2, separator X) and the record's values V1/V2 give the target
// program's condition, or nothing when the values are blank.
#pragma once

#include <optional>
#include <string>

namespace corvane {

struct TLinkDefinition {
    std::string SourceField1, SourceField2; // MR004, MR005
    std::string TargetProgram;              // MR006
    std::string TargetField1, TargetField2; // MR007, MR008
    std::string Separator;                  // MR009 (trimmed)
};

// `sqlType` 0 is the server dialect with "+" concatenation, 1 the one with "||".
std::optional<std::string> BuildLinkCondition(const TLinkDefinition& link, const std::string& value1,
                                              const std::string& value2, int sqlType);

} // namespace corvane
