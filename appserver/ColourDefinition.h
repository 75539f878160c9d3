// What a colour definition document must be before the server stores it for a
// program (table ADMNH), so that the windows that read it and the colour rows
// made from it work: an XML document "colormanager" whose components name a
// control, whose colours are whole numbers and whose conditions the server
// can run where it puts them (the master table for "head", the line table for
// "body"), under the same confinement as every client condition.
#pragma once

#include <chrono>
#include <set>
#include <string>

namespace corvane::server {

class Database;

// Where a program's colour conditions run.
struct ColourTables {
    std::string Master;
    std::string Detail; // empty for a program without lines
    // Every table a condition may read (the provider's own and its lookup tables).
    std::set<std::string> Readable;
};

// Empty when `document` may be stored, else what is wrong with it (the first
// fault found, naming the component or condition; for a condition the server
// refuses, the server's reason). An empty document is fine: it removes the
// program's colours.
std::string ColourDefinitionProblem(Database& db, const std::string& document, const ColourTables& tables,
                                    const std::string& dbName, std::chrono::milliseconds limit);

} // namespace corvane::server
