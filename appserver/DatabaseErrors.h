// The failures of a company database, on either engine: EDatabaseFailure
// for what the database refused or could not do, EConfinementError for a
// client's SQL that the wall refused or stopped.
#pragma once

#include "platform/sys/Exceptions.h"
#include "platform/variant/DatabaseUnavailable.h"

#include <string>

namespace corvane::server {

class EDatabaseFailure : public Exception {
public:
    using Exception::Exception;
    EDatabaseFailure(const std::string& message, int code) : Exception(message), m_code(code) {}
    const char* ClassName() const override { return "EDatabaseFailure"; }
    // SQLite's (extended) result code of the failure, or on PostgreSQL the one
    // nearest to the SQLSTATE; 0 when it did not come from the database.
    int Code() const { return m_code; }

private:
    int m_code = 0;
};

// A company database that cannot be reached: its server does not answer, or
// the connection to it was lost. The call may be made again once it answers.
class EDatabaseUnreachable : public EDatabaseFailure {
public:
    using EDatabaseFailure::EDatabaseFailure;
    const char* ClassName() const override { return kDatabaseUnavailableClass; }
};

// A client's SQL that is not allowed, or that ran past its time limit.
class EConfinementError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EConfinementError"; }
};

} // namespace corvane::server
