// The company databases that the application servers of this process have
// open, with the number of servers on each; the lookup server made in
// process without a login serves the one database there is.
#pragma once

#include <string>

namespace corvane::server {

void RememberConnectedDatabase(const std::string& path);
void ForgetConnectedDatabase(const std::string& path);
// The one company database the application servers of this process have
// open; empty when there is none, or more than one to choose from.
std::string ConnectedDatabase();

} // namespace corvane::server
