// The network encoding of a variant: a tag byte per value, arrays with their
// bounds and nested elements. Reading checks every count against the bytes
// that back it, so hostile input fails before it costs memory.
#pragma once

#include "platform/variant/Variant.h"

#include <string>
#include <string_view>

namespace corvane::data {

// Writes and reads one variant (arrays nested); dispatch objects cannot be sent.
void PutVariantTree(std::string& out, const Variant& value);
Variant ReadVariantTree(std::string_view bytes, size_t& pos);

} // namespace corvane::data
