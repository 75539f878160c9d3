/*
 * Serialises a variant, including nested arrays, into a tagged byte form and reads it back.
 * PutVariantAt writes one tag byte and then the payload, using the codec's varint, zigzag and
 * length-prefixed text helpers. An array writes its dimension count, each dimension's low bound
 * and count, and then all its elements recursively. ReadVariantAt mirrors this through a
 * ByteReader, so any shortfall throws EPacketError. Both directions stop at a nesting depth of
 * kMaxDepth.
 */
#include "platform/dataset/VariantTree.h"

#include "platform/dataset/ValueCodec.h"
#include "platform/variant/Dispatch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace corvane::data {
namespace {

using codec::ByteReader;
using codec::PutSigned;
using codec::PutText;
using codec::PutVarint;

// The depth limit for nested arrays on both sides; it bounds the recursion when input nests arrays
// inside arrays.
constexpr int kMaxDepth = 32;

// The tag values are part of the wire format: reordering them, or inserting one before tArray,
// changes what each byte means to the other side.
enum Tag : uint8_t { tEmpty, tNull, tBool, tInt, tInt64, tDouble, tDate, tString, tWide, tArray };

void PutVariantAt(std::string& out, const Variant& value, int depth) {
    if (depth > kMaxDepth) {
        throw EOleError("A value nests arrays too deeply to be sent");
    }
    switch (value.Type()) {
    case VarType::Empty:
        out.push_back(static_cast<char>(tEmpty));
        return;
    case VarType::Null:
        out.push_back(static_cast<char>(tNull));
        return;
    case VarType::Boolean:
        out.push_back(static_cast<char>(tBool));
        out.push_back(value.ToBool() ? 1 : 0);
        return;
    case VarType::Integer:
        out.push_back(static_cast<char>(tInt));
        // Integer variants are zigzag-encoded exactly like Int64 ones and differ only in their
        // tag.
        PutSigned(out, value.ToInt());
        return;
    case VarType::Int64:
        out.push_back(static_cast<char>(tInt64));
        PutSigned(out, value.ToInt64());
        return;
    case VarType::Double:
    case VarType::Date: {
        // Doubles and dates share the 8-byte payload and are told apart only by the tag.
        out.push_back(static_cast<char>(value.Type() == VarType::Double ? tDouble : tDate));
        const double d = value.ToDouble();
        char bytes[8];
        std::memcpy(bytes, &d, 8);
        out.append(bytes, 8);
        return;
    }
    case VarType::String:
        out.push_back(static_cast<char>(tString));
        PutText(out, value.ToString());
        return;
    case VarType::WideString: {
        out.push_back(static_cast<char>(tWide));
        const std::u16string text = value.ToWideString();
        PutText(out, std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
        return;
    }
    case VarType::Array: {
        const VarArray& array = value.Array();
        out.push_back(static_cast<char>(tArray));
        // The dimension count is a single byte; the reader accepts only 1 or 2.
        out.push_back(static_cast<char>(array.DimCount()));
        for (const auto& bound : array.Bounds()) {
            PutSigned(out, bound.Low);
            PutVarint(out, static_cast<uint64_t>(bound.Count));
        }
        // Elements follow in the order Elements() yields them, which is the order in which the
        // reader fills a fresh array.
        for (const Variant& element : array.Elements()) {
            PutVariantAt(out, element, depth + 1);
        }
        return;
    }
    case VarType::Dispatch:
        // Dispatch values hold object references that have no byte form, so they fail the whole
        // write.
        throw EOleError("An automation object cannot be sent over the network");
    }
}

Variant ReadVariantAt(ByteReader& in, int depth) {
    if (depth > kMaxDepth) {
        in.Fail("a value nests arrays too deeply");
    }
    // Any tag byte past tArray falls to the default case and fails.
    switch (in.Byte()) {
    case tEmpty:
        return Variant();
    case tNull:
        return Variant::Null();
    case tBool:
        return Variant(in.Byte() != 0);
    case tInt:
        return Variant(static_cast<long long>(in.Signed()));
    case tInt64:
        return Variant::FromInt64(in.Signed());
    case tDouble:
        return Variant(in.Double());
    case tDate:
        return Variant::FromDate(in.Double());
    case tString:
        return Variant(std::string(in.Text()));
    case tWide: {
        const std::string_view bytes = in.Text();
        if (bytes.size() % 2) {
            in.Fail("a wide text has an odd number of bytes");
        }
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), bytes.size());
        return Variant(std::move(text));
    }
    case tArray: {
        const uint8_t dims = in.Byte();
        if (dims != 1 && dims != 2) {
            in.Fail("an array has " + std::to_string(dims) + " dimensions");
        }
        int64_t low[2] = {0, 0};
        uint64_t count[2] = {0, 0};
        for (uint8_t d = 0; d < dims; ++d) {
            low[d] = in.Signed();
            // Count(1, ...) rejects a dimension larger than the bytes left, since every element
            // takes at least its tag byte.
            count[d] = in.Count(1, "array element");
            // Bounds are kept within half the int range, so low + count - 1 below cannot overflow
            // int.
            if (low[d] < INT32_MIN / 2 || low[d] > INT32_MAX / 2 || count[d] > INT32_MAX / 2) {
                in.Fail("array bounds out of range");
            }
        }
        // The product is also checked against the bytes left: a 100 by 100 array needs at least
        // 10000 bytes, one tag per element.
        const uint64_t total = dims == 1 ? count[0] : count[0] * count[1];
        if (total > in.Left()) {
            in.Fail("the array holds more elements than the frame");
        }
        // Elements are made as they are read, so a count that the bytes do
        // not back costs nothing before the reader fails.
        std::vector<Variant> elements;
        // The reserve is capped at 4096, so a large but valid total grows the vector as elements
        // arrive.
        elements.reserve(static_cast<size_t>(std::min<uint64_t>(total, 4096)));
        for (uint64_t i = 0; i < total; ++i) {
            elements.push_back(ReadVariantAt(in, depth + 1));
        }
        // The upper bound is low + count - 1, so a count of 0 gives an upper bound below the lower
        // one, e.g. 0..-1.
        VarArray array = dims == 1 ? VarArray(static_cast<int>(low[0]), static_cast<int>(low[0] + count[0]) - 1)
                                   : VarArray(static_cast<int>(low[0]), static_cast<int>(low[0] + count[0]) - 1,
                                              static_cast<int>(low[1]), static_cast<int>(low[1] + count[1]) - 1);
        size_t next = 0;
        // Relies on the new array having exactly `total` slots, in the same order the writer
        // produced them.
        for (Variant& element : array.Elements()) {
            element = std::move(elements[next++]);
        }
        return Variant(std::move(array));
    }
    default:
        in.Fail("unknown value tag");
    }
}

} // namespace

void PutVariantTree(std::string& out, const Variant& value) { PutVariantAt(out, value, 0); }

// Reads from `pos` and moves it past the value, so several values can be read from one buffer in
// turn; if the read throws, pos is left unchanged.
Variant ReadVariantTree(std::string_view bytes, size_t& pos) {
    ByteReader in(bytes);
    in.Seek(pos);
    Variant value = ReadVariantAt(in, 0);
    pos = in.Pos();
    return value;
}

} // namespace corvane::data
