/*
 * Pure rules behind a maintenance window's command states: Evaluate maps the record state, rights
 * flags and host mask to enabled commands, and ParseExPowerList splits an ExPowerList text into
 * name and flag pairs.
 */
#include "module/windows/CommandRules.h"

#include "platform/sys/SysUtils.h"

namespace corvane {

TCommandStates TCommandRules::Evaluate(const TCommandInputs& in) {
    // Edit, Delete, Print and Navigate need a record to browse; Add and Query only need no edit in
    // progress, so they stay available on an empty dataset.
    const bool browsing = !in.Editing && in.HasRecords;
    const TRightsFlags& f = in.Flags;
    TCommandStates out;
    out.Add = !in.Editing && f.CanAdd && (in.Rights & rights_bit::Add);
    out.Query = !in.Editing && f.CanQuery && (in.Rights & rights_bit::Query);
    out.Edit = browsing && f.CanEdit && (in.Rights & rights_bit::Edit);
    out.Delete = browsing && f.CanDelete && (in.Rights & rights_bit::Delete);
    out.Print = browsing && f.CanPrint && (in.Rights & rights_bit::Print);
    out.Navigate = browsing;
    out.Exit = !in.Editing;
    out.ViewItemVisible = !in.IsEmpty && in.HasPickerFields;
    return out;
}

std::vector<std::pair<std::string, bool>> TCommandRules::ParseExPowerList(std::string_view list) {
    std::vector<std::pair<std::string, bool>> entries;
    size_t start = 0;
    // The <= visits the last entry after the final ';' as well; e.g. "a=Y;b" gives {a, true} and
    // skips "b", which has no '='.
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        const std::string_view entry = list.substr(start, end - start);
        const size_t equals = entry.find('=');
        if (equals != std::string_view::npos) {
            std::string name = Trim(entry.substr(0, equals));
            if (!name.empty()) {
                entries.emplace_back(std::move(name), Trim(entry.substr(equals + 1)) == "Y");
            }
        }
        start = end + 1;
    }
    return entries;
}

} // namespace corvane
