// Links from grid cells to other programs: the fields of a program that
// link (MR004, MR005 of its ADMMR rows), the definition a cell follows, and
// the condition that opens the target program: one link definition (source
// fields S1/S2, target fields T1/T2, separator X) and the record's values
// V1/V2 give the target program's condition, or nothing when the values are
// blank.
#pragma once

#include "platform/variant/Variant.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane {

namespace data {
class DataSet;
} // namespace data

// The link fields of a program, upper case. A name is looked for as a whole name (Links) or, as
// the link hint and the Ctrl+click do, anywhere in the list (Mentions).
class TLinkFields {
  public:
    void Clear() { m_names.clear(); }
    bool Empty() const { return m_names.empty(); }
    // Adds a name, trimmed and upper case; a blank one or one the list mentions already is left out.
    void Add(const std::string& name);
    bool Links(const std::string& fieldName) const;
    bool Mentions(const std::string& fieldName) const;

  private:
    std::vector<std::string> m_names;
};

struct TLinkDefinition {
    std::string SourceField1, SourceField2; // MR004, MR005
    std::string TargetProgram;              // MR006
    std::string TargetField1, TargetField2; // MR007, MR008
    std::string Separator;                  // MR009 (trimmed)
};

// The definition a cell follows among the program's ADMMR rows for its field (each row MR002 to
// MR011 in order): the first, or, when the first names a selector field (MR003), the row whose
// MR010 is that field's value in `dataSet`. Nothing when no row matches.
std::optional<TLinkDefinition> ChooseLink(const std::vector<Variant>& rows, const data::DataSet& dataSet);

// `sqlType` 0 is the server dialect with "+" concatenation, 1 the one with "||".
std::optional<std::string> BuildLinkCondition(const TLinkDefinition& link, const std::string& value1,
                                              const std::string& value2, int sqlType);

} // namespace corvane
