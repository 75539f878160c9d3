// Com_Validator, the host's key checks: a program asks whether a code exists
// in a catalogued table (CheckValue) or for its rows (QueryData), limited by
// the user's basic-data limits (BaseLimited), and for the next number of a
// key (QueryMaxSeq).
#pragma once

#include "workcenter/CompanySession.h"

#include <memory>
#include <string>

namespace corvane::host {

class Validator : public DispatchObject {
public:
    explicit Validator(std::shared_ptr<Session> session);
    std::string BaseLimited;

private:
    // A check answers its first row; a query (allRows) all rows.
    bool Check(Args& args, bool allRows);
    std::shared_ptr<Session> m_session;
};

} // namespace corvane::host
