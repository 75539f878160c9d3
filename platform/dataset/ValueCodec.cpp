/*
 * Encodes single field values and whole rows into a byte string and reads them back with bounds
 * checks. The writers append to a caller's string in these forms: integers as zigzag varints,
 * float and date types as 8 raw bytes, texts as a varint length followed by their bytes, and a row
 * as a null bitmap (one bit per column, rounded up to whole bytes) followed by the non-null values
 * in column order. ByteReader walks a string_view with a cursor. Each of its reads checks the
 * bytes left and throws EPacketError through Fail, naming the cursor position. The same type
 * switch appears in the writers and in Value, SkipValue and StoreValue, so a type added to one
 * must be added to all.
 */
#include "platform/dataset/ValueCodec.h"

#include <cstring>

namespace corvane::data::codec {
namespace {

// Sets the bit for column `col` in the bitmap that starts at `bitmapAt` in `out`: bit col%8 of
// byte col/8, so column 9 sets bit 1 of the second byte.
void SetBit(std::string& out, size_t bitmapAt, size_t col) {
    out[bitmapAt + col / 8] = static_cast<char>(out[bitmapAt + col / 8] | (1 << (col % 8)));
}

// Reads the same bit layout that SetBit writes; a set bit means the column has no encoded value.
bool BitSet(std::string_view bitmap, size_t col) { return (static_cast<uint8_t>(bitmap[col / 8]) >> (col % 8)) & 1; }

} // namespace

// Writes seven bits per byte, low bits first, with the high bit set while more bytes follow. 300
// becomes 0xAC 0x02. A value of 0 still writes one byte, because the loop body runs once.
void PutVarint(std::string& out, uint64_t value) {
    do {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        out.push_back(static_cast<char>(value ? byte | 0x80 : byte));
    } while (value);
}

// Zigzag encoding maps small magnitudes of either sign to small varints: 0→0, -1→1, 1→2, -2→3. For
// negative values, value >> 63 is all ones and flips the shifted bits.
void PutSigned(std::string& out, int64_t value) {
    PutVarint(out, (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63));
}

// The length comes first, so a reader can take exactly the text's bytes; an empty text is the
// single byte 0.
void PutText(std::string& out, std::string_view text) {
    PutVarint(out, text.size());
    out.append(text);
}

// Converts a variant to the wire form of the field type. The output must match what PutStoreValue
// writes for the same type, so that ByteReader can read either.
void PutVariant(std::string& out, FieldType type, const Variant& value) {
    switch (type) {
    case FieldType::Boolean:
        out.push_back(value.ToBool() ? 1 : 0);
        return;
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        PutSigned(out, value.ToInt64());
        return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        const double d = IsDateTimeType(type) ? value.ToDate() : value.ToDouble();
        char bytes[8];
        std::memcpy(bytes, &d, 8);
        out.append(bytes, 8);
        return;
    }
    case FieldType::WideString: {
        const std::u16string text = value.ToWideString();
        // Wide text is sent as its raw UTF-16 code units, two bytes each, so the length prefix
        // counts bytes, not characters.
        PutText(out, std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
        return;
    }
    // Every other type, including any without a case here, is written as narrow text.
    default:
        PutText(out, value.ToString());
        return;
    }
}

// Reads the value straight from the store instead of building a variant. The caller must have
// ruled out null first, as PutRowImage does.
void PutStoreValue(std::string& out, const RowStore& store, uint32_t row, int col) {
    const FieldType type = store.Defs()[static_cast<size_t>(col)].Type;
    const uint8_t* slot = FixedWidth(type) ? store.FixedSlot(row, col) : nullptr;
    switch (type) {
    case FieldType::Boolean:
        out.push_back(static_cast<char>(slot[0]));
        return;
    case FieldType::SmallInt:
        PutSigned(out, LoadFixed<int16_t>(slot));
        return;
    case FieldType::Word:
        // Word is unsigned in the store but takes the same zigzag path, so 65535 is written as the
        // varint of 131070.
        PutSigned(out, LoadFixed<uint16_t>(slot));
        return;
    case FieldType::Integer:
    case FieldType::AutoInc:
        PutSigned(out, LoadFixed<int32_t>(slot));
        return;
    case FieldType::LargeInt:
        PutSigned(out, LoadFixed<int64_t>(slot));
        return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // The 8 stored bytes are copied as they are, with no conversion.
        out.append(reinterpret_cast<const char*>(slot), 8);
        return;
    default:
        PutText(out, store.GetBytes(row, col));
        return;
    }
}

void PutRowImage(std::string& out, const RowStore& store, uint32_t row) {
    const auto& defs = store.Defs();
    // The bitmap's position is remembered before the zeros are appended, so its bits can be set
    // while the values are appended after it.
    const size_t bitmapAt = out.size();
    out.append((defs.size() + 7) / 8, '\0');
    for (size_t col = 0; col < defs.size(); ++col) {
        const int c = static_cast<int>(col);
        // Nested data set columns are always marked null: their contents never travel in a row
        // image.
        if (defs[col].Type == FieldType::DataSet || store.IsNull(row, c)) {
            SetBit(out, bitmapAt, col);
        } else {
            PutStoreValue(out, store, row, c);
        }
    }
}

// When given, `only` must have at least defs.size() entries. If `values` is shorter than defs, the
// trailing columns are left null.
void PutValues(std::string& out, const std::vector<FieldDef>& defs, const std::vector<Variant>& values,
               const std::vector<bool>* only) {
    const size_t bitmapAt = out.size();
    out.append((defs.size() + 7) / 8, '\0');
    for (size_t col = 0; col < defs.size(); ++col) {
        const bool skipped = defs[col].Type == FieldType::DataSet || (only && !(*only)[col]);
        const Variant* value = col < values.size() ? &values[col] : nullptr;
        // Empty and Null variants alike become null bits, so a reader cannot tell them apart;
        // ByteReader::Values returns Null for both.
        if (skipped || !value || value->IsEmptyOrNull()) {
            SetBit(out, bitmapAt, col);
        } else {
            PutVariant(out, defs[col].Type, *value);
        }
    }
}

// Decodes one image without calling End, so bytes after the row are not reported.
std::vector<Variant> ReadRowImage(std::string_view image, const std::vector<FieldDef>& defs) {
    ByteReader in(image);
    return in.Values(defs);
}

// ---- ByteReader ----

void ByteReader::Fail(const std::string& what) const {
    // The position given is where the cursor stood when the check failed; for Take, that is the
    // start of the short read.
    throw EPacketError("Malformed data packet: " + what + " at byte " + std::to_string(m_pos));
}

uint8_t ByteReader::Byte() {
    if (Left() < 1) {
        Fail("the packet ends early");
    }
    return static_cast<uint8_t>(m_bytes[m_pos++]);
}

// Checks the bytes left before advancing, so a huge count fails instead of reading past the view.
// The returned view points into the reader's bytes and lives only as long as they do.
std::string_view ByteReader::Take(uint64_t count) {
    if (Left() < count) {
        Fail("the packet ends early");
    }
    std::string_view part = m_bytes.substr(m_pos, static_cast<size_t>(count));
    m_pos += static_cast<size_t>(count);
    return part;
}

// Accepts at most ten bytes (shifts 0 to 63); a tenth byte that still has its continuation bit set
// fails.
uint64_t ByteReader::Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const uint8_t byte = Byte();
        value |= static_cast<uint64_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            return value;
        }
    }
    Fail("a number is too long");
}

int64_t ByteReader::Signed() {
    const uint64_t raw = Varint();
    // Undoes PutSigned's zigzag. ~(raw & 1) + 1 is 0 for an even raw and all ones for an odd one,
    // so raw 3 gives 1 ^ ~0 = -2.
    return static_cast<int64_t>((raw >> 1) ^ (~(raw & 1) + 1));
}

uint64_t ByteReader::Count(size_t minBytes, const char* what) {
    const uint64_t count = Varint();
    // Bounds the count by the bytes left divided by the minimum size per item: with 10 bytes left
    // and 4 bytes per item, a count of 3 already fails. A minBytes of 0 is treated as 1.
    if (count > Left() / std::max<size_t>(1, minBytes)) {
        Fail(std::string("the ") + what + " count " + std::to_string(count) + " exceeds the packet");
    }
    return count;
}

double ByteReader::Double() {
    double d;
    std::memcpy(&d, Take(8).data(), 8);
    return d;
}

int64_t ByteReader::Integer(FieldType type, std::string_view name) {
    const int64_t value = Signed();
    // The range is checked before any narrowing, so an out-of-range number raises an error naming
    // the field instead of being truncated.
    if (!IntegerFits(type, value)) {
        Fail(IntegerRangeMessage(type, value, name.empty() ? std::string_view("?") : name));
    }
    return value;
}

Variant ByteReader::Value(FieldType type, std::string_view name) {
    switch (type) {
    case FieldType::Boolean:
        return Variant(Byte() != 0);
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        // Every integer type becomes a 64-bit variant, whatever its field width.
        return Variant(static_cast<long long>(Integer(type, name)));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return Variant(Double());
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // Date fields become date variants and the others plain doubles, from the same 8-byte
        // form.
        return Variant::FromDate(Double());
    case FieldType::WideString: {
        const std::string_view bytes = Text();
        // An odd byte count cannot hold whole UTF-16 units, so it is rejected rather than padded.
        if (bytes.size() % 2) {
            Fail("a wide text has an odd number of bytes");
        }
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), bytes.size());
        return Variant(std::move(text));
    }
    default:
        return Variant(std::string(Text()));
    }
}

// Advances over one value with the same length checks as Value and returns its exact encoded
// bytes; integers are not range-checked here.
std::string_view ByteReader::SkipValue(FieldType type) {
    const size_t start = m_pos;
    switch (type) {
    case FieldType::Boolean:
        Byte();
        break;
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::LargeInt:
        Varint();
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        Take(8);
        break;
    default:
        Text();
        break;
    }
    return m_bytes.substr(start, m_pos - start);
}

void ByteReader::StoreValue(RowStore& store, uint32_t row, int col, FieldType type) {
    switch (type) {
    case FieldType::Boolean: {
        const uint8_t b = Byte() ? 1 : 0;
        store.SetFixed(row, col, &b);
        return;
    }
    case FieldType::SmallInt: {
        const auto v = static_cast<int16_t>(Integer(type, store.Defs()[static_cast<size_t>(col)].Name));
        store.SetFixed(row, col, &v);
        return;
    }
    case FieldType::Word: {
        const auto v = static_cast<uint16_t>(Integer(type, store.Defs()[static_cast<size_t>(col)].Name));
        store.SetFixed(row, col, &v);
        return;
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        const auto v = static_cast<int32_t>(Integer(type, store.Defs()[static_cast<size_t>(col)].Name));
        store.SetFixed(row, col, &v);
        return;
    }
    // LargeInt skips the range check in Integer, since it is stored as a full int64_t.
    case FieldType::LargeInt: {
        const int64_t v = Signed();
        store.SetFixed(row, col, &v);
        return;
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        // Take has already checked that 8 bytes exist, so SetFixed always gets a full 8 bytes.
        store.SetFixed(row, col, Take(8).data());
        return;
    case FieldType::WideString: {
        const std::string_view bytes = Text();
        if (bytes.size() % 2) {
            Fail("a wide text has an odd number of bytes");
        }
        store.SetBytes(row, col, bytes);
        return;
    }
    default:
        store.SetBytes(row, col, Text());
        return;
    }
}

std::vector<Variant> ByteReader::Values(const std::vector<FieldDef>& defs) {
    // Reads the bitmap first. Its length follows from the column count alone, so writer and reader
    // must agree on defs.
    const std::string_view bitmap = Take((defs.size() + 7) / 8);
    // Columns start as Null, so a set bit leaves Null in place.
    std::vector<Variant> values(defs.size(), Variant::Null());
    for (size_t col = 0; col < defs.size(); ++col) {
        if (defs[col].Type == FieldType::DataSet) {
            // Nested columns come back as Empty, not Null, and consume no bytes whatever their bit
            // says.
            values[col] = Variant();
        } else if (!BitSet(bitmap, col)) {
            values[col] = Value(defs[col].Type, defs[col].Name);
        }
    }
    return values;
}

// Called after the last expected item to reject trailing bytes.
void ByteReader::End() {
    if (Left() != 0) {
        Fail(std::to_string(Left()) + " bytes follow the end of the packet");
    }
}

} // namespace corvane::data::codec
