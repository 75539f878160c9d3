// The elements of a late-bound argument that may hold one value or a
// one-dimensional array of them, as the host's and the server's services take
// their lists.
#pragma once

#include "platform/variant/Variant.h"

#include <vector>

namespace corvane {

// The elements of a one-dimensional array in order; any other value that is not
// Empty or Null is its own single element; Empty and Null give none.
std::vector<Variant> VarElements(const Variant& value);
// The elements of a one-dimensional array in order; any other value gives none.
std::vector<Variant> VarArrayElements(const Variant& value);

} // namespace corvane
