/*
 * Merges three images of a document: the version this user read, the one another user saved, and
 * this user's. The constructor merges the master fields, then the lines. It fills m_lines with one
 * entry per line key, plus one extra entry for each line it renumbers. It fills m_items with every
 * difference, each already set to a side. Choose may then change only the conflicting items, and
 * Result builds the document from the other user's master and lines, applying each item's chosen
 * side. When the other user's version does not exist, nothing is merged and Result returns this
 * user's image.
 */
#include "module/data/DocumentMerge.h"

#include "platform/sys/Assert.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <utility>

namespace corvane {

namespace {

// A value is absent when it is empty or null, an empty narrow text, or an empty wide string; any
// other value, such as the number 0, counts as a value.
bool HasNoValue(const Variant& value) {
    if (value.IsEmptyOrNull()) {
        return true;
    }
    if (const std::string* text = value.TextIf()) {
        return text->empty();
    }
    return value.Type() == VarType::WideString && value.ToWideString().empty();
}

// Line key -> index of the line in an image.
std::unordered_map<std::string, int> KeyIndex(const TDocumentImage& image) {
    std::unordered_map<std::string, int> index;
    index.reserve(image.Lines.size());
    for (size_t i = 0; i < image.Lines.size(); ++i) {
        // emplace keeps the first index, so a key repeated within one image maps to its first
        // line.
        index.emplace(image.Lines[i].Key, static_cast<int>(i));
    }
    return index;
}

bool SameValues(const std::vector<Variant>& a, const std::vector<Variant>& b) {
    // Lists of different length never match; otherwise each position is compared with
    // SameMergeValue, so null and "" at the same position agree.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!SameMergeValue(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool SameMergeValue(const Variant& a, const Variant& b) {
    const bool aEmpty = HasNoValue(a);
    const bool bEmpty = HasNoValue(b);
    // When either side is absent, they match only if both are: null and "" match, while "" and "0"
    // do not.
    if (aEmpty || bEmpty) {
        return aEmpty == bEmpty;
    }
    return a == b;
}

const TDocumentImage::Line* TDocumentImage::FindLine(const std::string& key) const {
    // Linear search that returns the first line with the key, or nullptr when none has it.
    for (const Line& line : Lines) {
        if (line.Key == key) {
            return &line;
        }
    }
    return nullptr;
}

TDocumentMerge::TDocumentMerge(TDocumentImage base, TDocumentImage theirs, TDocumentImage mine,
                               int renumberField, int renumberWidth)
    : m_base(std::move(base)), m_theirs(std::move(theirs)), m_mine(std::move(mine)) {
    // m_lines and m_items stay empty here, which is why Result checks Exists before reading them.
    if (!m_theirs.Exists) {
        // Nothing to merge with: the document is this user's version as a whole.
        return;
    }
    // The master runs first, so every master item (Line -1) comes before every line item in
    // m_items.
    MergeMaster();
    MergeLines(renumberField, renumberWidth);
}

int TDocumentMerge::ConflictCount() const {
    // Decided conflicts still count, because Choose changes only Chosen and leaves Conflict set.
    return static_cast<int>(
        std::count_if(m_items.begin(), m_items.end(), [](const TMergeItem& item) { return item.Conflict; }));
}

void TDocumentMerge::Choose(size_t item, TMergeSide side) {
    CORVANE_ASSERT(item < m_items.size(), "no such difference in the merge");
    // A choice on an item that is not a conflict is ignored, so a one-sided change cannot be
    // overridden.
    if (m_items[item].Conflict) {
        m_items[item].Chosen = side;
    }
}

const std::vector<Variant>* TDocumentMerge::BaseValues(const TMergeLine& line) const {
    if (line.Base >= 0) {
        return &m_base.Lines[static_cast<size_t>(line.Base)].Values;
    }
    // Without a base line, this user's line marked SameAsRead stands for the version as read. A
    // renumbered line is excluded because its Key differs from its ReadKey.
    if (line.Mine >= 0 && m_mine.Lines[static_cast<size_t>(line.Mine)].SameAsRead &&
        line.Key == line.ReadKey) {
        return &m_mine.Lines[static_cast<size_t>(line.Mine)].Values;
    }
    return nullptr;
}

void TDocumentMerge::MergeMaster() {
    MergeFields(-1, &m_base.Master, m_theirs.Master, m_mine.Master);
}

void TDocumentMerge::MergeFields(int line, const std::vector<Variant>* base,
                                 const std::vector<Variant>& theirs, const std::vector<Variant>& mine) {
    // Only fields present on both sides are compared; a base, when given, is indexed by the same
    // positions and must hold at least this many values.
    const size_t count = std::min(theirs.size(), mine.size());
    for (size_t field = 0; field < count; ++field) {
        const Variant& t = theirs[field];
        const Variant& m = mine[field];
        // Without a base (a line both added) every difference is a change of both.
        const bool theirsChanged = !base || !SameMergeValue((*base)[field], t);
        const bool mineChanged = !base || !SameMergeValue((*base)[field], m);
        // Example: base 5, theirs 7, mine 5 gives a non-conflicting item that takes theirs; base
        // 5, theirs 7, mine 8 gives a conflict that starts on mine.
        if (SameMergeValue(t, m) || (!theirsChanged && !mineChanged)) {
            continue;
        }
        TMergeItem item;
        item.Line = line;
        item.Field = static_cast<int>(field);
        item.Base = base ? (*base)[field] : Variant::Null();
        item.Theirs = t;
        item.Mine = m;
        item.TheirsChanged = theirsChanged;
        item.MineChanged = mineChanged;
        item.Conflict = theirsChanged && mineChanged;
        item.Chosen = theirsChanged && !mineChanged ? TMergeSide::Theirs : TMergeSide::Mine;
        m_items.push_back(std::move(item));
    }
}

void TDocumentMerge::AddLineItem(int line, const std::vector<Variant>* theirs,
                                 const std::vector<Variant>* mine, bool theirsChanged, bool mineChanged,
                                 bool conflict, TMergeSide side) {
    TMergeItem item;
    item.Line = line;
    item.Field = -1;
    // A whole-line item packs each side's values as a variant array, or null for a side without
    // the line; Result reads a chosen null as "the line is absent".
    item.Theirs = theirs ? VarArrayOf(*theirs) : Variant::Null();
    item.Mine = mine ? VarArrayOf(*mine) : Variant::Null();
    item.TheirsChanged = theirsChanged;
    item.MineChanged = mineChanged;
    item.Conflict = conflict;
    item.Chosen = side;
    m_items.push_back(std::move(item));
}

void TDocumentMerge::MergeLines(int renumberField, int renumberWidth) {
    const auto baseIndex = KeyIndex(m_base);
    const auto theirIndex = KeyIndex(m_theirs);
    const auto myIndex = KeyIndex(m_mine);
    const auto find = [](const std::unordered_map<std::string, int>& index, const std::string& key) {
        const auto found = index.find(key);
        return found == index.end() ? -1 : found->second;
    };

    // Every key of any side once: theirs in their order, then mine, then the ones only the base holds.
    std::vector<const std::string*> keys;
    keys.reserve(m_theirs.Lines.size() + m_mine.Lines.size());
    for (const TDocumentImage::Line& line : m_theirs.Lines) {
        keys.push_back(&line.Key);
    }
    for (const TDocumentImage::Line& line : m_mine.Lines) {
        if (!theirIndex.count(line.Key)) {
            keys.push_back(&line.Key);
        }
    }
    for (const TDocumentImage::Line& line : m_base.Lines) {
        if (!theirIndex.count(line.Key) && !myIndex.count(line.Key)) {
            keys.push_back(&line.Key);
        }
    }

    // The next number for a line both sides added under the same number.
    long long nextNumber = 0;
    // nextNumber starts above the highest key on any side; atoll yields 0 for a non-numeric key.
    // Example: keys "0003" and "0007" make it 7, so the next renumbered line becomes 8.
    if (renumberField >= 0) {
        for (const std::string* key : keys) {
            nextNumber = std::max(nextNumber, std::atoll(key->c_str()));
        }
    }

    for (const std::string* keyOfLine : keys) {
        const std::string& key = *keyOfLine;
        TMergeLine line;
        line.Key = key;
        line.ReadKey = key;
        line.Base = find(baseIndex, key);
        line.Theirs = find(theirIndex, key);
        line.Mine = find(myIndex, key);
        const std::vector<Variant>* base = BaseValues(line);
        const std::vector<Variant>* theirs = line.Theirs >= 0 ? &m_theirs.Lines[line.Theirs].Values : nullptr;
        const std::vector<Variant>* mine = line.Mine >= 0 ? &m_mine.Lines[line.Mine].Values : nullptr;
        const auto changeOf = [&](const std::vector<Variant>* side) {
            // Pointer equality holds only when BaseValues returned this user's own line, which is
            // unchanged by definition.
            if (side && side == base) {
                // This user's line as read.
                return TLineChange::None;
            }
            if (!base) {
                return side ? TLineChange::Added : TLineChange::None;
            }
            if (!side) {
                return TLineChange::Deleted;
            }
            return SameValues(*base, *side) ? TLineChange::None : TLineChange::Changed;
        };
        line.TheirChange = changeOf(theirs);
        line.MyChange = changeOf(mine);
        const int at = static_cast<int>(m_lines.size());

        if (theirs && mine) {
            // Renumbering applies only to a key both sides added (no base) with differing values;
            // identical additions fall through and merge as one line.
            if (!base && renumberField >= 0 && !SameValues(*theirs, *mine)) {
                // Both added a line under the same number: theirs keeps it, this user's takes the next one.
                m_lines.push_back(line);
                // This first entry keeps only the other user's line; this user's copy moves to the
                // next entry.
                m_lines.back().Mine = -1;
                m_lines.back().MyChange = TLineChange::None;
                AddLineItem(at, theirs, nullptr, true, false, false, TMergeSide::Theirs);
                // The line as this user typed it, under its new number (the images stay as they came).
                std::vector<Variant> renumbered = *mine;
                std::string number = std::to_string(++nextNumber);
                if (static_cast<int>(number.size()) < renumberWidth) {
                    // Zero-padding fills to renumberWidth: 8 with width 4 becomes "0008". A longer
                    // number is kept whole.
                    number.insert(0, static_cast<size_t>(renumberWidth) - number.size(), '0');
                }
                renumbered[static_cast<size_t>(renumberField)] = Variant(number);
                TMergeLine added;
                added.Key = number;
                added.ReadKey = key;
                added.Mine = line.Mine;
                added.MyChange = TLineChange::Added;
                m_lines.push_back(added);
                AddLineItem(at + 1, nullptr, &renumbered, false, true, false, TMergeSide::Mine);
                continue;
            }
            m_lines.push_back(line);
            if (!base) {
                // Both added it: the same line when the values agree, else each differing field is theirs or
                // mine.
                if (SameValues(*theirs, *mine)) {
                    AddLineItem(at, theirs, mine, true, true, false, TMergeSide::Theirs);
                } else {
                    MergeFields(at, nullptr, *theirs, *mine);
                }
            } else if (line.TheirChange != TLineChange::None || line.MyChange != TLineChange::None) {
                MergeFields(at, base, *theirs, *mine);
            }
            continue;
        }
        m_lines.push_back(line);
        if (!theirs && !mine) {
            // Deleted on both sides.
            AddLineItem(at, nullptr, nullptr, true, true, false, TMergeSide::Mine);
        } else if (mine) {
            // Added by this user, or deleted by the other one.
            const bool conflict = line.MyChange == TLineChange::Changed;
            // Cases: no base means this user added it, so mine is taken. Base with mine unchanged
            // means the other user deleted it, so theirs (null) is taken and the line goes. Base
            // with mine changed is a conflict that starts on mine, keeping the line.
            AddLineItem(at, nullptr, mine, base != nullptr, line.MyChange != TLineChange::None, conflict,
                        base && !conflict ? TMergeSide::Theirs : TMergeSide::Mine);
        } else {
            // Added by the other user, or deleted by this one.
            const bool conflict = line.TheirChange == TLineChange::Changed;
            // Cases: no base means the other user added it, so theirs is taken. With a base, this
            // user deleted it, so mine (null) is taken and the line goes; if the other user had
            // changed it, this becomes a conflict that still starts on the deletion.
            AddLineItem(at, theirs, nullptr, line.TheirChange != TLineChange::None, base != nullptr, conflict,
                        base ? TMergeSide::Mine : TMergeSide::Theirs);
        }
    }
}

TDocumentImage TDocumentMerge::Result() const {
    if (!m_theirs.Exists) {
        return m_mine;
    }
    TDocumentImage result;
    // The master starts as the other user's; only items chosen as mine overwrite fields, since
    // items chosen as theirs already hold those values.
    result.Master = m_theirs.Master;
    // Per line: present or not, and its values; from theirs where they have it, else from mine.
    std::vector<bool> present(m_lines.size(), false);
    std::vector<std::vector<Variant>> values(m_lines.size());
    // Each line starts from the other user's values when that side has it, else this user's; a
    // line only the base holds starts absent.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const TMergeLine& line = m_lines[i];
        if (line.Theirs >= 0) {
            present[i] = true;
            values[i] = m_theirs.Lines[static_cast<size_t>(line.Theirs)].Values;
        } else if (line.Mine >= 0) {
            present[i] = true;
            values[i] = m_mine.Lines[static_cast<size_t>(line.Mine)].Values;
        }
    }
    for (const TMergeItem& item : m_items) {
        if (item.Line < 0) {
            if (item.Chosen == TMergeSide::Mine) {
                result.Master[static_cast<size_t>(item.Field)] = item.Mine;
            }
            continue;
        }
        const auto line = static_cast<size_t>(item.Line);
        if (item.Field >= 0) {
            values[line][static_cast<size_t>(item.Field)] =
                item.Chosen == TMergeSide::Mine ? item.Mine : item.Theirs;
            continue;
        }
        const Variant& chosen = item.Chosen == TMergeSide::Mine ? item.Mine : item.Theirs;
        // A whole-line item decides presence: a chosen array replaces the values element by
        // element from LowBound to HighBound, and a chosen null drops the line.
        present[line] = chosen.IsArray();
        if (chosen.IsArray()) {
            values[line].clear();
            for (int at = chosen.LowBound(); at <= chosen.HighBound(); ++at) {
                values[line].push_back(chosen.At(at));
            }
        }
    }
    // Lines come out in m_lines order: the other user's order, then this user's other lines, with
    // each renumbered line right after the line it shared a key with. SameAsRead stays false on
    // every result line.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (present[i]) {
            result.Lines.push_back({m_lines[i].Key, std::move(values[i])});
        }
    }
    return result;
}

} // namespace corvane
