/*
 * Counts, under one mutex, how many servers hold each database path open. Remembering adds one,
 * forgetting takes one away and drops the path at zero, and ConnectedDatabase gives the path only
 * while exactly one distinct path is held.
 */
#include "appserver/ConnectedDatabases.h"

#include <map>
#include <mutex>

namespace corvane::server {
namespace {

// The databases with their number of servers.
std::mutex g_connectedLock;
std::map<std::string, int> g_connectedDatabases;

} // namespace

void RememberConnectedDatabase(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_connectedLock);
    ++g_connectedDatabases[path];
}

void ForgetConnectedDatabase(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_connectedLock);
    auto found = g_connectedDatabases.find(path);
    // Forgetting a path that was never remembered does nothing, so no count ever goes below one
    // while it is in the map.
    if (found != g_connectedDatabases.end() && --found->second <= 0) {
        g_connectedDatabases.erase(found);
    }
}

std::string ConnectedDatabase() {
    std::lock_guard<std::mutex> lock(g_connectedLock);
    return g_connectedDatabases.size() == 1 ? g_connectedDatabases.begin()->first : std::string();
}

} // namespace corvane::server
