// Com_F2Window, the host's lookup and picker windows: a catalogued lookup
// (F2GetData) filtered by the user's limits, the date picker, the phrase
// list, the character picker and the calculator. What they show comes from
// Pickers: the work center shows real windows, tests put their own answers in.
#pragma once

#include "workcenter/CompanySession.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::host {

// What the lookup windows and pickers show; the work center shows real
// windows, tests may put their own answers in.
// What a lookup window shows: texts in UTF-8; it opens filtered by the search text.
struct LookupRequest {
    std::string Title;
    std::vector<std::string> Columns;
    std::vector<std::vector<std::string>> Rows;
    bool Multiple = false;
    std::string Search;
};

struct Pickers {
    // Rows picked in a lookup window (array of row arrays), or Empty on cancel.
    std::function<Variant(const LookupRequest& request)> PickRows;
    std::function<std::string(const std::string& date)> PickDate;
    std::function<bool(std::vector<std::string>& phrases, std::string& picked)> PickPhrase;
    std::function<std::string(int kind)> PickCharacter;
    // The calculator: the expression to start from; false when cancelled.
    std::function<bool(std::string& expression)> Calculate;
};

class F2Window : public DispatchObject {
public:
    F2Window(std::shared_ptr<Session> session, std::shared_ptr<Pickers> pickers);

private:
    std::shared_ptr<Session> m_session;
    std::shared_ptr<Pickers> m_pickers;
};

} // namespace corvane::host
