/*
 * Holds a dataset's rows column by column. Each column keeps a null bit per row and one of three
 * stores: fixed-width slots, length-prefixed bytes in a heap, or per-row lists of rows in a nested
 * RowStore. Rows are only appended; MarkRemoved flags and empties a row but keeps its number.
 * Values go in through Set, which checks and converts them, and come out through Get. Heap writes
 * count replaced bytes as garbage and compact the heap when it is mostly dead. Up to four hash
 * indexes over 8-bit text columns are built on first look-up and kept current by each write to an
 * indexed column.
 */
#include "platform/dataset/RowStore.h"

#include "platform/dataset/ValueCodec.h"
#include "platform/sys/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

namespace corvane::data {

// One column: a null bit per row and either fixed-width slots, or offsets into
// a heap of length-prefixed byte strings, or the line lists of nested rows.
struct RowStore::Column {
    FieldType Type;
    // Bytes per row from FixedWidth; 0 means the values live in Heap or, for a DataSet column, in
    // Lines.
    int Width = 0;
    // Bit row % 64 of word row / 64 is set while the row's value is null.
    std::vector<uint64_t> Nulls;
    std::vector<uint8_t> Fixed;
    // Per row, the heap offset of the value's length prefix; meaningful only while the row is not
    // null.
    std::vector<uint32_t> Offsets;
    std::vector<char> Heap;
    // Heap bytes no row refers to any more (replaced or cleared values).
    size_t Garbage = 0;
    // Per row of this store, the row numbers in NestedStore of its lines, in order.
    std::vector<std::vector<uint32_t>> Lines;
    std::unique_ptr<RowStore> NestedStore;
};

namespace {

// Writes a length in 7-bit groups, lowest first, with the high bit set on every byte but the last:
// 300 becomes 0xAC 0x02.
void AppendLength(std::vector<char>& heap, size_t length) {
    do {
        uint8_t byte = length & 0x7F;
        length >>= 7;
        heap.push_back(static_cast<char>(length ? byte | 0x80 : byte));
    } while (length);
}

// The number of bytes AppendLength writes: up to 127 takes 1, 128 to 16383 take 2.
size_t LengthBytes(size_t length) {
    size_t bytes = 1;
    while (length >= 0x80) {
        length >>= 7;
        ++bytes;
    }
    return bytes;
}

// Reads a prefix written by AppendLength and answers a view of the bytes after it; the view points
// into the heap, so growth or compaction of the heap invalidates it.
std::string_view ReadLengthPrefixed(const std::vector<char>& heap, uint32_t offset) {
    size_t length = 0;
    int shift = 0;
    size_t pos = offset;
    while (true) {
        const auto byte = static_cast<uint8_t>(heap[pos++]);
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) {
            break;
        }
        shift += 7;
    }
    return std::string_view(heap.data() + pos, length);
}

// Mixes one column's text hash into a row's.
uint64_t MixHash(uint64_t seed, std::string_view text) {
    // The seed is shifted into each step, so the same texts in another column order give another
    // hash.
    const uint64_t value = std::hash<std::string_view>{}(text);
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// At most this many sets of columns are indexed at once; a further set replaces the oldest.
constexpr size_t kMostTextIndexes = 4;

} // namespace

// Rows by the hash of their texts in a set of columns. A row sits in the bucket of its hash, at
// Place[row] in it, so that moving it to another bucket when a text changes costs the same
// however many rows share the bucket (every new row starts in the one of empty texts).
struct RowStore::TextIndex {
    // The columns hashed, in the order given to RowsWithTexts; an index serves a look-up only when
    // that order is the same.
    std::vector<int> Cols;
    // Per row, the hash it is filed under, so Drop finds its bucket without rehashing the texts.
    std::vector<uint64_t> Hash;
    std::vector<uint32_t> Place;
    std::unordered_map<uint64_t, std::vector<uint32_t>> Buckets;

    void Add(uint32_t row, uint64_t hash) {
        std::vector<uint32_t>& bucket = Buckets[hash];
        Hash[row] = hash;
        Place[row] = static_cast<uint32_t>(bucket.size());
        bucket.push_back(row);
    }
    // Removes by moving the bucket's last row into the freed place: with bucket [3, 8, 5],
    // dropping 3 leaves [5, 8] and sets Place[5] to 0; an emptied bucket is erased.
    void Drop(uint32_t row) {
        const auto found = Buckets.find(Hash[row]);
        std::vector<uint32_t>& bucket = found->second;
        const uint32_t place = Place[row];
        bucket[place] = bucket.back();
        Place[bucket[place]] = place;
        bucket.pop_back();
        if (bucket.empty()) {
            Buckets.erase(found);
        }
    }
};

// A DataSet column gets its own store built from the definition's nested fields; Width stays 0 for
// it and for texts and bytes.
RowStore::RowStore(std::vector<FieldDef> defs) : m_defs(std::move(defs)) {
    for (const FieldDef& def : m_defs) {
        auto column = std::make_unique<Column>();
        column->Type = def.Type;
        column->Width = FixedWidth(def.Type);
        if (def.Type == FieldType::DataSet) {
            column->NestedStore = std::make_unique<RowStore>(def.Nested);
        }
        m_columns.push_back(std::move(column));
    }
}

RowStore::~RowStore() = default;

int RowStore::ColumnOf(std::string_view name) const {
    for (size_t i = 0; i < m_defs.size(); ++i) {
        // The first column SameText matches wins; -1 when none does.
        if (SameText(m_defs[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

uint32_t RowStore::NewRow(uint32_t parent) { return NewRows(1, parent); }

uint32_t RowStore::NewRows(uint32_t count, uint32_t parent) {
    const uint32_t first = RowCount();
    // Stopping one short of kNoRow keeps kNoRow free to mean no row.
    if (static_cast<uint64_t>(first) + count >= kNoRow) {
        throw Exception("The dataset cannot hold more rows");
    }
    const size_t total = static_cast<size_t>(first) + count;
    for (auto& column : m_columns) {
        // New rows start null: their bits are set in whole words.
        column->Nulls.resize((total + 63) / 64, ~0ULL);
        if (column->Width) {
            column->Fixed.resize(total * static_cast<size_t>(column->Width));
        } else if (column->NestedStore) {
            column->Lines.resize(total);
        } else {
            column->Offsets.resize(total, 0);
        }
    }
    m_status.resize(total, UpdateStatus::Unmodified);
    m_removed.resize(total, false);
    m_parent.resize(total, parent);
    for (const auto& index : m_textIndexes) {
        index->Hash.resize(total);
        index->Place.resize(total);
        // All new rows are null, so one hash, the hash of empty texts taken from the first new
        // row, serves them all.
        const uint64_t empty = TextHash(*index, first);
        for (uint32_t row = first; row < total; ++row) {
            index->Add(row, empty);
        }
    }
    return first;
}

void RowStore::Reserve(uint32_t rows, size_t bytes) {
    // bytes is added to the heap capacity of every text column, not shared among them.
    const size_t total = static_cast<size_t>(RowCount()) + rows;
    for (auto& column : m_columns) {
        column->Nulls.reserve((total + 63) / 64);
        if (column->Width) {
            column->Fixed.reserve(total * static_cast<size_t>(column->Width));
        } else if (column->NestedStore) {
            column->Lines.reserve(total);
        } else {
            column->Offsets.reserve(total);
            column->Heap.reserve(column->Heap.size() + bytes);
        }
    }
    m_status.reserve(total);
    m_removed.reserve(total);
    m_parent.reserve(total);
}

void RowStore::ShrinkToFit() {
    for (auto& column : m_columns) {
        column->Nulls.shrink_to_fit();
        column->Fixed.shrink_to_fit();
        column->Offsets.shrink_to_fit();
        column->Heap.shrink_to_fit();
        column->Lines.shrink_to_fit();
    }
    m_status.shrink_to_fit();
    m_removed.shrink_to_fit();
    m_parent.shrink_to_fit();
}

bool RowStore::IsNull(uint32_t row, int col) const {
    CORVANE_ASSERT(row < RowCount(), "a row past the row store's rows");
    const Column& column = Col(col);
    if (column.NestedStore) {
        return false;
    }
    return (column.Nulls[row / 64] >> (row % 64)) & 1;
}

void RowStore::SetNull(uint32_t row, int col) {
    Column& column = Col(col);
    if (column.NestedStore) {
        return;
    }
    // A heap value made null leaves its prefix and bytes behind as garbage; the heap is not
    // compacted here.
    if (!column.Width && !IsNull(row, col)) {
        const size_t length = ReadLengthPrefixed(column.Heap, column.Offsets[row]).size();
        column.Garbage += LengthBytes(length) + length;
    }
    column.Nulls[row / 64] |= 1ULL << (row % 64);
    Reindex(row, col);
}

// Rewrites a text heap with only the values rows refer to, once most of it is garbage.
void RowStore::CompactHeap(int col) {
    Column& column = Col(col);
    // Compacts only when at least 4096 bytes are garbage and they make at least half the heap:
    // 5000 of 8000 compacts, 5000 of 12000 does not.
    if (column.Garbage < 4096 || column.Garbage * 2 < column.Heap.size()) {
        return;
    }
    std::vector<char> heap;
    heap.reserve(column.Heap.size() - column.Garbage);
    // Non-null values are copied in row order into the new heap, each with a fresh prefix and
    // offset.
    for (uint32_t row = 0; row < RowCount(); ++row) {
        if (IsNull(row, col)) {
            continue;
        }
        const std::string_view bytes = ReadLengthPrefixed(column.Heap, column.Offsets[row]);
        column.Offsets[row] = static_cast<uint32_t>(heap.size());
        AppendLength(heap, bytes.size());
        heap.insert(heap.end(), bytes.begin(), bytes.end());
    }
    column.Heap = std::move(heap);
    column.Garbage = 0;
}

std::string_view RowStore::GetBytes(uint32_t row, int col) const {
    const Column& column = Col(col);
    // Null values and fixed-width and nested columns all answer an empty view, the same as an
    // empty text.
    if (IsNull(row, col) || column.Width || column.NestedStore) {
        return {};
    }
    return ReadLengthPrefixed(column.Heap, column.Offsets[row]);
}

void RowStore::SetBytes(uint32_t row, int col, std::string_view bytes) {
    WriteBytes(row, col, bytes);
    Reindex(row, col);
}

void RowStore::WriteBytes(uint32_t row, int col, std::string_view bytes) {
    Column& column = Col(col);
    std::string copy;
    // Bytes that point into this heap are copied first, since the in-place write may overlap them
    // and the append may reallocate the heap.
    if (!bytes.empty() && bytes.data() >= column.Heap.data() && bytes.data() < column.Heap.data() + column.Heap.size()) {
        // A value of this very heap: the heap may move or be rewritten below.
        copy.assign(bytes);
        bytes = copy;
    }
    if (!IsNull(row, col)) {
        // The old value's place is reused when the new one fits in it.
        const uint32_t offset = column.Offsets[row];
        const size_t oldLength = ReadLengthPrefixed(column.Heap, offset).size();
        const size_t oldSize = LengthBytes(oldLength) + oldLength;
        const size_t newSize = LengthBytes(bytes.size()) + bytes.size();
        // Example: replacing a 10-byte text (1 + 10 bytes) by a 4-byte one writes 1 + 4 bytes at
        // the old offset and adds 6 to Garbage. A longer value is appended instead, and the whole
        // old value becomes garbage.
        if (newSize <= oldSize) {
            std::vector<char> prefix;
            AppendLength(prefix, bytes.size());
            std::memcpy(column.Heap.data() + offset, prefix.data(), prefix.size());
            if (!bytes.empty()) {
                std::memmove(column.Heap.data() + offset + prefix.size(), bytes.data(), bytes.size());
            }
            column.Garbage += oldSize - newSize;
            CompactHeap(col);
            return;
        }
        column.Garbage += oldSize;
    }
    // The 10 spare bytes cover the longest length prefix, so every offset fits in 32 bits.
    if (column.Heap.size() + bytes.size() + 10 > 0xFFFFFFFFu) {
        throw Exception("The text of column " + m_defs[static_cast<size_t>(col)].Name + " exceeds 4 GB");
    }
    column.Offsets[row] = static_cast<uint32_t>(column.Heap.size());
    AppendLength(column.Heap, bytes.size());
    column.Heap.insert(column.Heap.end(), bytes.begin(), bytes.end());
    // Only the append path clears the null bit; a value written in place was already non-null.
    column.Nulls[row / 64] &= ~(1ULL << (row % 64));
    CompactHeap(col);
}

const uint8_t* RowStore::FixedSlot(uint32_t row, int col) const {
    const Column& column = Col(col);
    return column.Fixed.data() + static_cast<size_t>(row) * static_cast<size_t>(column.Width);
}

// Copies exactly Width bytes, so the caller must pass a value of the column's width; fixed columns
// are never indexed, so no Reindex follows.
void RowStore::SetFixed(uint32_t row, int col, const void* bytes) {
    Column& column = Col(col);
    std::memcpy(column.Fixed.data() + static_cast<size_t>(row) * static_cast<size_t>(column.Width), bytes,
                static_cast<size_t>(column.Width));
    column.Nulls[row / 64] &= ~(1ULL << (row % 64));
}

Variant RowStore::Get(uint32_t row, int col) const {
    const Column& column = Col(col);
    if (column.NestedStore || IsNull(row, col)) {
        // A nested column answers an empty Variant, not Null, so it can be told from a null value.
        return column.NestedStore ? Variant() : Variant::Null();
    }
    const uint8_t* slot = column.Width ? FixedSlot(row, col) : nullptr;
    switch (column.Type) {
    case FieldType::Boolean:
        return Variant(slot[0] != 0);
    case FieldType::SmallInt:
        return Variant(static_cast<int>(LoadFixed<int16_t>(slot)));
    case FieldType::Word:
        return Variant(static_cast<int>(LoadFixed<uint16_t>(slot)));
    case FieldType::Integer:
    case FieldType::AutoInc:
        return Variant(static_cast<int>(LoadFixed<int32_t>(slot)));
    case FieldType::LargeInt:
        return Variant::FromInt64(LoadFixed<int64_t>(slot));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return Variant(LoadFixed<double>(slot));
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return Variant::FromDate(LoadFixed<double>(slot));
    case FieldType::WideString: {
        const std::string_view bytes = GetBytes(row, col);
        // The bytes are UTF-16 code units as Set wrote them; an odd byte count is rounded down.
        std::u16string text(bytes.size() / 2, u'\0');
        std::memcpy(text.data(), bytes.data(), text.size() * 2);
        return Variant(std::move(text));
    }
    default:
        return Variant(std::string(GetBytes(row, col)));
    }
}

bool RowStore::Holds(uint32_t row, int col, const Variant& value) const {
    const Column& column = Col(col);
    // A text column is compared where it lies: Get would copy the text first. Get reads every
    // variable-width column but a wide string as 8-bit text, and a null as Null.
    if (!column.NestedStore && !column.Width && column.Type != FieldType::WideString) {
        if (IsNull(row, col)) {
            // A value that is not 8-bit text never matches a non-null text column, even when it
            // would convert to the same text.
            return value.IsNull();
        }
        const std::string* text = value.TextIf();
        return text && *text == GetBytes(row, col);
    }
    return Get(row, col) == value;
}

void RowStore::Set(uint32_t row, int col, const Variant& value) {
    CORVANE_ASSERT(row < RowCount(), "a row past the row store's rows");
    Column& column = Col(col);
    if (column.NestedStore) {
        return;
    }
    // For a row whose original is kept, this marks the column as written, even when the value is
    // unchanged.
    if (auto it = m_originals.find(row); it != m_originals.end()) {
        it->second.Written[static_cast<size_t>(col)] = true;
    }
    // Empty and null both store null, before any type conversion.
    if (value.IsEmptyOrNull()) {
        SetNull(row, col);
        return;
    }
    switch (column.Type) {
    case FieldType::Boolean: {
        const uint8_t b = value.ToBool() ? 1 : 0;
        SetFixed(row, col, &b);
        return;
    }
    case FieldType::SmallInt:
    case FieldType::Word:
    case FieldType::Integer:
    case FieldType::AutoInc: {
        const int64_t v = value.ToInt64();
        // The range is checked before narrowing: 70000 into a Word column throws EConvertError
        // instead of wrapping.
        if (!IntegerFits(column.Type, v)) {
            throw EConvertError(IntegerRangeMessage(column.Type, v, m_defs[static_cast<size_t>(col)].Name));
        }
        if (column.Type == FieldType::SmallInt) {
            const auto s = static_cast<int16_t>(v);
            SetFixed(row, col, &s);
        } else if (column.Type == FieldType::Word) {
            const auto w = static_cast<uint16_t>(v);
            SetFixed(row, col, &w);
        } else {
            const auto i = static_cast<int32_t>(v);
            SetFixed(row, col, &i);
        }
        return;
    }
    case FieldType::LargeInt: {
        const int64_t v = value.ToInt64();
        SetFixed(row, col, &v);
        return;
    }
    case FieldType::Float:
    case FieldType::Currency:
    // Currency and BCD are stored as doubles, like Float.
    case FieldType::BCD: {
        const double v = value.ToDouble();
        SetFixed(row, col, &v);
        return;
    }
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        // Date and time values are stored as the double ToDate answers.
        const double v = value.ToDate();
        SetFixed(row, col, &v);
        return;
    }
    case FieldType::WideString: {
        const std::u16string text = value.ToWideString();
        SetBytes(row, col, std::string_view(reinterpret_cast<const char*>(text.data()), text.size() * 2));
        return;
    }
    default:
        SetBytes(row, col, value.ToString());
        return;
    }
}

RowStore* RowStore::Nested(int col) const { return Col(col).NestedStore.get(); }

// Answers a reference into the column's per-row lists; adding rows can reallocate them and
// invalidate it.
std::vector<uint32_t>& RowStore::Lines(uint32_t row, int col) { return Col(col).Lines[row]; }

const std::vector<uint32_t>& RowStore::Lines(uint32_t row, int col) const { return Col(col).Lines[row]; }

void RowStore::SetStatus(uint32_t row, UpdateStatus status) { m_status[row] = status; }

// Recursively removes the lines of every nested column and nulls each other column, turning its
// heap bytes into garbage; the row keeps its number and status.
void RowStore::MarkRemoved(uint32_t row) {
    m_removed[row] = true;
    m_originals.erase(row);
    m_changeSeq.erase(row);
    for (size_t col = 0; col < m_columns.size(); ++col) {
        Column& column = *m_columns[col];
        if (column.NestedStore) {
            for (uint32_t line : column.Lines[row]) {
                column.NestedStore->MarkRemoved(line);
            }
            column.Lines[row].clear();
        } else {
            SetNull(row, static_cast<int>(col));
        }
    }
}

std::vector<Variant> RowStore::OriginalValues(uint32_t row) const {
    auto it = m_originals.find(row);
    // Without a kept original, the row's current values serve as its originals.
    return it == m_originals.end() ? RowValues(row) : codec::ReadRowImage(it->second.Image, m_defs);
}

std::string_view RowStore::OriginalImage(uint32_t row) const {
    auto it = m_originals.find(row);
    return it == m_originals.end() ? std::string_view() : std::string_view(it->second.Image);
}

void RowStore::SetOriginalImage(uint32_t row, std::string image) {
    // Every column is marked as written, unlike KeepOriginal, which marks none.
    m_originals[row] = {std::move(image), std::vector<bool>(m_defs.size(), true)};
}

const RowStore::OriginalRow* RowStore::FindOriginal(uint32_t row) const {
    auto it = m_originals.find(row);
    return it == m_originals.end() ? nullptr : &it->second;
}

void RowStore::KeepOriginal(uint32_t row) {
    // Only the first call for a row takes an image, so later calls keep the values from before the
    // row's first change.
    if (!m_originals.count(row)) {
        std::string image;
        codec::PutRowImage(image, *this, row);
        m_originals.emplace(row, OriginalRow{std::move(image), std::vector<bool>(m_defs.size(), false)});
    }
}

void RowStore::DropOriginal(uint32_t row) { m_originals.erase(row); }

uint64_t RowStore::ChangeSeq(uint32_t row) const {
    auto it = m_changeSeq.find(row);
    return it == m_changeSeq.end() ? 0 : it->second;
}

void RowStore::TouchChangeSeq(uint32_t row) {
    // The first touch of a row gets the next number and later touches keep it, so ChangeSeq orders
    // rows by their first change, with 0 for untouched rows.
    if (!m_changeSeq.count(row)) {
        m_changeSeq.emplace(row, m_nextSeq++);
    }
}

std::vector<Variant> RowStore::RowValues(uint32_t row) const {
    std::vector<Variant> values;
    values.reserve(m_columns.size());
    for (int col = 0; col < ColumnCount(); ++col) {
        values.push_back(Get(row, col));
    }
    return values;
}

void RowStore::SetRowValues(uint32_t row, const std::vector<Variant>& values) {
    // Extra values are ignored, and columns without a value keep theirs.
    for (int col = 0; col < ColumnCount() && static_cast<size_t>(col) < values.size(); ++col) {
        Set(row, col, values[static_cast<size_t>(col)]);
    }
}

bool RowStore::IsByteText(int col) const {
    const Column& column = Col(col);
    return !column.NestedStore && !column.Width && column.Type != FieldType::WideString;
}

uint64_t RowStore::TextHash(const TextIndex& index, uint32_t row) const {
    uint64_t hash = 0;
    for (int col : index.Cols) {
        hash = MixHash(hash, GetBytes(row, col));
    }
    return hash;
}

void RowStore::Reindex(uint32_t row, int col) const {
    // col < 0 rehashes the row in every index; otherwise m_indexedColumns first rules out
    // unindexed columns, and only indexes over that column are touched.
    if (m_textIndexes.empty() || (col >= 0 && !m_indexedColumns[static_cast<size_t>(col)])) {
        return;
    }
    for (const auto& index : m_textIndexes) {
        if (col >= 0 && std::find(index->Cols.begin(), index->Cols.end(), col) == index->Cols.end()) {
            continue;
        }
        const uint64_t hash = TextHash(*index, row);
        // A row moves between buckets only when its hash changed.
        if (hash != index->Hash[row]) {
            index->Drop(row);
            index->Add(row, hash);
        }
    }
}

const std::vector<uint32_t>& RowStore::RowsWithTexts(const std::vector<int>& cols,
                                                     const std::vector<std::string_view>& texts) const {
    static const std::vector<uint32_t> kNone;
    CORVANE_ASSERT(cols.size() == texts.size(), "a text for each column of the look-up");
    // An index is found only by the same columns in the same order. A new index is built over all
    // rows, the oldest is dropped when four exist, and m_indexedColumns is rebuilt from the
    // indexes left.
    auto found = std::find_if(m_textIndexes.begin(), m_textIndexes.end(),
                              [&](const auto& index) { return index->Cols == cols; });
    if (found == m_textIndexes.end()) {
        CORVANE_ASSERT(std::all_of(cols.begin(), cols.end(), [this](int col) { return IsByteText(col); }),
                       "a text look-up over a column that holds no 8-bit texts");
        if (m_textIndexes.size() == kMostTextIndexes) {
            m_textIndexes.erase(m_textIndexes.begin());
        }
        auto index = std::make_unique<TextIndex>();
        index->Cols = cols;
        index->Hash.resize(RowCount());
        index->Place.resize(RowCount());
        for (uint32_t row = 0; row < RowCount(); ++row) {
            index->Add(row, TextHash(*index, row));
        }
        m_textIndexes.push_back(std::move(index));
        m_indexedColumns.assign(m_columns.size(), false);
        for (const auto& each : m_textIndexes) {
            for (int col : each->Cols) {
                m_indexedColumns[static_cast<size_t>(col)] = true;
            }
        }
        found = std::prev(m_textIndexes.end());
    }
    uint64_t hash = 0;
    for (std::string_view text : texts) {
        hash = MixHash(hash, text);
    }
    const auto bucket = (*found)->Buckets.find(hash);
    // The bucket holds the rows whose texts hash alike, which can include rows with other texts.
    // It is a reference into the index, so a later write to an indexed column or another look-up
    // can change or remove it.
    return bucket == (*found)->Buckets.end() ? kNone : bucket->second;
}

size_t RowStore::ValueBytes() const {
    size_t bytes = 0;
    for (const auto& column : m_columns) {
        if (column->NestedStore) {
            bytes += column->NestedStore->ValueBytes();
        } else {
            // Counts heap bytes with their prefixes and garbage, not only live values.
            bytes += column->Fixed.size() + column->Heap.size();
        }
    }
    return bytes;
}

size_t RowStore::AllocatedBytes() const {
    // m_removed is counted at one bit per row, and each bucket at a fixed allowance of 16 bytes
    // beyond its key and vector.
    size_t bytes = m_status.capacity() + m_removed.capacity() / 8 + m_parent.capacity() * sizeof(uint32_t);
    for (const auto& column : m_columns) {
        bytes += sizeof(Column) + column->Nulls.capacity() * 8 + column->Fixed.capacity() +
                 column->Offsets.capacity() * 4 + column->Heap.capacity() +
                 column->Lines.capacity() * sizeof(std::vector<uint32_t>);
        for (const auto& lines : column->Lines) {
            bytes += lines.capacity() * sizeof(uint32_t);
        }
        if (column->NestedStore) {
            bytes += column->NestedStore->AllocatedBytes();
        }
    }
    for (const auto& index : m_textIndexes) {
        bytes += index->Hash.capacity() * sizeof(uint64_t) + index->Place.capacity() * sizeof(uint32_t) +
                 index->Buckets.size() * (sizeof(uint64_t) + sizeof(std::vector<uint32_t>) + 16);
        for (const auto& [hash, rows] : index->Buckets) {
            bytes += rows.capacity() * sizeof(uint32_t);
        }
    }
    return bytes;
}

} // namespace corvane::data
