/*
 * Compares rows for index order and keeps a view's sorted list of row ids current. ForIndex turns
 * field-name lists into column keys, and Compare walks those keys in order. DataView sorts with a
 * comparator in Build, binary-searches an insertion point in Place and checks a row's neighbours
 * in Reposition. PositionOf answers from a row-to-position map that is rebuilt lazily; Place and
 * Remove keep that map only when they touch the last position and otherwise mark it stale.
 */
#include "platform/dataset/DataView.h"

#include "platform/dataset/DataSetErrors.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

#include <algorithm>
#include <cstring>

namespace corvane::data {
namespace {

bool InList(const std::vector<std::string>& list, const std::string& name) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& n) { return SameText(n, name); });
}

// Case folding maps only ASCII 'a'..'z' onto upper case, so other bytes compare as they are. When
// one string is a prefix of the other, the shorter sorts first: "ab" sorts before "abc".
int CompareBytes(std::string_view a, std::string_view b, bool caseInsensitive) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (caseInsensitive) {
            x = static_cast<unsigned char>(x >= 'a' && x <= 'z' ? x - 32 : x);
            y = static_cast<unsigned char>(y >= 'a' && y <= 'z' ? y - 32 : y);
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

std::vector<std::string> SplitFieldNames(std::string_view list) {
    return SplitList(list, ';');
}

int CompareValues(const Variant& a, const Variant& b, bool caseInsensitive) {
    const bool aNull = a.IsEmptyOrNull();
    const bool bNull = b.IsEmptyOrNull();
    if (aNull || bNull) {
        // A null or empty value sorts before any value and equals another null.
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    }
    if (a.IsString() && b.IsString()) {
        return CompareBytes(a.ToString(), b.ToString(), caseInsensitive);
    }
    const double x = a.ToDouble();
    const double y = b.ToDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

int RowComparator::Compare(const RowStore& store, uint32_t a, uint32_t b) const {
    for (const Key& key : m_keys) {
        int result = 0;
        const bool aNull = store.IsNull(a, key.Column);
        const bool bNull = store.IsNull(b, key.Column);
        if (aNull || bNull) {
            result = aNull == bNull ? 0 : (aNull ? -1 : 1);
        } else {
            const FieldType type = store.Defs()[static_cast<size_t>(key.Column)].Type;
            // Variable-length 8-bit columns compare their stored bytes directly, without building
            // a Variant. Wide strings and fixed-width types are read as Variants and go through
            // CompareValues.
            if (IsVariableType(type) && type != FieldType::WideString) {
                result = CompareBytes(store.GetBytes(a, key.Column), store.GetBytes(b, key.Column),
                                      key.CaseInsensitive);
            } else {
                result = CompareValues(store.Get(a, key.Column), store.Get(b, key.Column), key.CaseInsensitive);
            }
        }
        if (result != 0) {
            // Each key is negated on its own, so under a descending key the nulls sort last.
            return key.Descending ? -result : result;
        }
    }
    return 0;
}

RowComparator RowComparator::ForIndex(const RowStore& store, const std::string& fields, const std::string& descFields,
                                      const std::string& caseInsFields, unsigned options) {
    const auto desc = SplitFieldNames(descFields);
    const auto caseIns = SplitFieldNames(caseInsFields);
    std::vector<Key> keys;
    for (const std::string& name : SplitFieldNames(fields)) {
        const int column = store.ColumnOf(name);
        // Unknown names and nested-dataset columns both throw, so a built comparator never holds
        // column -1.
        if (column < 0 || store.Defs()[static_cast<size_t>(column)].Type == FieldType::DataSet) {
            throw EDatabaseError("Field '" + name + "' not found or cannot be indexed");
        }
        // ixDescending or ixCaseInsensitive sets its flag on every key. Otherwise a key takes the
        // flag only when its name appears in the matching list, matched with SameText.
        keys.push_back({column, (options & ixDescending) != 0 || InList(desc, name),
                        (options & ixCaseInsensitive) != 0 || InList(caseIns, name)});
    }
    return RowComparator(std::move(keys));
}

void DataView::Clear() {
    m_rows.clear();
    m_index.clear();
    m_indexValid = false;
}

void DataView::Build(const RowStore& store, const std::vector<uint32_t>& base, const RowComparator& order) {
    m_rows.clear();
    m_indexValid = false;
    m_rows.reserve(base.size());
    for (uint32_t row : base) {
        // Deleted and removed rows never enter the view. The map is only marked stale here,
        // because PositionOf rebuilds it on demand.
        if (!store.IsRemoved(row) && store.Status(row) != UpdateStatus::Deleted) {
            m_rows.push_back(row);
        }
    }
    if (!order.Empty()) {
        // A stable sort keeps rows with equal keys in base order.
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [&](uint32_t a, uint32_t b) { return order.Compare(store, a, b) < 0; });
    }
}

int DataView::PositionOf(uint32_t row) const {
    // Rebuilding the map costs one pass over the rows. It happens only on the first lookup after a
    // change in the middle of the view.
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(m_rows.size());
        for (uint32_t position = 0; position < m_rows.size(); ++position) {
            m_index.emplace(m_rows[position], position);
        }
        m_indexValid = true;
    }
    auto it = m_index.find(row);
    return it == m_index.end() ? -1 : static_cast<int>(it->second);
}

uint32_t DataView::Place(const RowStore& store, uint32_t row, uint32_t position, const RowComparator& order) {
    if (order.Empty()) {
        // Without an order, the caller's position is clamped, so any position past Size appends.
        position = std::min(position, Size());
    } else {
        // upper_bound needs m_rows already sorted by order. It returns the first row that sorts
        // strictly after the new one, so keys 1,2,2,3 and a new 2 give position 3.
        auto it = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                                   [&](uint32_t a, uint32_t b) { return order.Compare(store, a, b) < 0; });
        position = static_cast<uint32_t>(it - m_rows.begin());
    }
    // Appending shifts no other row, so the map stays valid with one entry added. An insert
    // anywhere else shifts the later positions, so the map goes stale.
    if (m_indexValid && position == m_rows.size()) {
        m_index.emplace(row, position);
    } else {
        m_indexValid = false;
    }
    m_rows.insert(m_rows.begin() + position, row);
    return position;
}

uint32_t DataView::Reposition(const RowStore& store, uint32_t position, const RowComparator& order) {
    if (order.Empty() || position >= m_rows.size()) {
        return position;
    }
    const uint32_t row = m_rows[position];
    // A tie counts as being in place, so a row among equal neighbours stays where it is.
    const bool afterPrior = position == 0 || order.Compare(store, m_rows[position - 1], row) <= 0;
    const bool beforeNext = position + 1 >= m_rows.size() || order.Compare(store, row, m_rows[position + 1]) <= 0;
    if (afterPrior && beforeNext) {
        return position;
    }
    // The row is taken out first so that Place searches a list without it. With an order present,
    // Place ignores the position it is given.
    Remove(position);
    return Place(store, row, position, order);
}

void DataView::Remove(uint32_t position) {
    // Only removing the last row leaves the other positions unchanged and the map still usable.
    if (m_indexValid && position + 1 == m_rows.size()) {
        m_index.erase(m_rows[position]);
    } else {
        m_indexValid = false;
    }
    m_rows.erase(m_rows.begin() + position);
}

} // namespace corvane::data
