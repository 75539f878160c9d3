/*
 * Flattens a variant into a list of elements. A one-dimensional array gives its elements from the
 * low bound to the high bound.
 */
#include "platform/variant/VarElements.h"

namespace corvane {

std::vector<Variant> VarElements(const Variant& value) {
    std::vector<Variant> out;
    if (value.IsArray() && value.DimCount() == 1) {
        for (int i = value.LowBound(); i <= value.HighBound(); ++i) {
            out.push_back(value.At(i));
        }
    } else if (!value.IsEmptyOrNull()) {
        out.push_back(value);
    }
    return out;
}

std::vector<Variant> VarArrayElements(const Variant& value) {
    return value.IsArray() && value.DimCount() == 1 ? VarElements(value) : std::vector<Variant>();
}

} // namespace corvane
