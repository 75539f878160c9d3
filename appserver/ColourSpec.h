// The rows of provider "pvdColor": the colours a program's colour conditions
// give each master and line.
#pragma once

#include "appserver/TableProvider.h"

#include <string>

namespace corvane::server {

// The provider spec of "pvdColor" for a program's master provider: for each
// master row its key and one style text ("bkcolor=N;colorx=N", with
// "bold=Y" and "italic=Y" for a condition that asks for them) per
// colour-managed control of the definition document (section "head"), and
// nested in "qryBodyColor" the same for the lines (section "body"). Rows
// are chosen by the condition and order of the master; nothing is saved.
// A condition that cannot stand as a condition is left out.
ProviderSpec ColourSpec(const ProviderSpec& main, const TableProvider& mainProvider, const std::string& definition);

} // namespace corvane::server
