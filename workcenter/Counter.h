// Com_Counter, the host's counter functions: the programs' SQL through the
// server (SimpleSql, TransactionSql), numbering, user settings, phrases,
// parameters and the XML answers some programs ask for.
#pragma once

#include "workcenter/CompanySession.h"

#include <memory>
#include <string>

namespace corvane::host {

class Counter : public DispatchObject {
public:
    explicit Counter(std::shared_ptr<Session> session);

private:
    Variant GetCounter(const std::string& function, const Variant& params);
    std::shared_ptr<Session> m_session;
};

} // namespace corvane::host
