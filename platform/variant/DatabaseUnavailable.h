// The failure of an application server that cannot reach its company
// database (a database server down or out of reach). The server's exception
// and the one a client raises for it carry one class name, so that either is
// told to the clerk alike (ui::Application::UserText).
#pragma once

#include "platform/variant/Dispatch.h"

namespace corvane {

inline constexpr char kDatabaseUnavailableClass[] = "EDatabaseUnavailable";

// Raised by a client for a call the server failed so. Nothing was done by the call; it may be made
// again once the database answers. The message is the server's reason.
class EDatabaseUnavailable : public EOleError {
public:
    using EOleError::EOleError;
    const char* ClassName() const override { return kDatabaseUnavailableClass; }
};

} // namespace corvane
