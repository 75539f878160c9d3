/*
 * Keeps each row's change state in the RowStore (status, kept original, change sequence) and walks
 * it to count, build the delta, merge an applied result, revert, and take or put back row images.
 * Every walk recurses through ForNested into the nested store of each DataSet column, using the
 * master row's line list in that column. That nested store is shared by all master rows, and a
 * line names its master through Parent. Images are taken and restored in the same column order, so
 * an Image only fits a store with the same nested columns. LineJournal builds on KeepNow and
 * PutBack.
 */
#include "platform/dataset/ChangeLog.h"

#include <algorithm>
#include <unordered_set>

namespace corvane::data::changelog {
namespace {

// Calls visit with the index of each DataSet column, in column order; taking and restoring images
// both depend on this order staying the same.
template <typename Visit>
void ForNested(const RowStore& store, Visit visit) {
    for (int col = 0; col < store.ColumnCount(); ++col) {
        if (store.Defs()[static_cast<size_t>(col)].Type == FieldType::DataSet) {
            visit(col);
        }
    }
}

bool IsLive(const RowStore& store, uint32_t row) { return !store.IsRemoved(row); }

void Erase(std::vector<uint32_t>& rows, uint32_t row) { rows.erase(std::remove(rows.begin(), rows.end(), row), rows.end()); }

// Children is flat: the images of the first nested column's lines in list order, then those of the
// next column, each image carrying its own lines below it.
Image TakeImage(const RowStore& store, uint32_t row) {
    Image image;
    image.Row = row;
    image.Values = store.RowValues(row);
    image.Status = store.Status(row);
    image.OriginalImage = std::string(store.OriginalImage(row));
    ForNested(store, [&](int col) {
        image.Lines.push_back(store.Lines(row, col));
        for (uint32_t line : store.Lines(row, col)) {
            image.Children.push_back(TakeImage(*store.Nested(col), line));
        }
    });
    return image;
}

// Declared ahead because RestoreImage and RestoreLineLists call each other, one nesting level per
// pair of calls.
void RestoreImage(RowStore& store, const Image& image);

// Every live line of a master row that a kept line list does not hold leaves the store. The lines are
// found by their parent, not in the list as it is now: a line added and deleted since the list was
// kept is no longer in it, but a line image put back before the list brought it back to life.
void DropLinesNotKept(RowStore& lineStore, uint32_t row, const std::vector<uint32_t>& kept) {
    const std::unordered_set<uint32_t> keep(kept.begin(), kept.end());
    for (uint32_t line = 0; line < lineStore.RowCount(); ++line) {
        if (lineStore.Parent(line) == row && !lineStore.IsRemoved(line) && !keep.count(line)) {
            lineStore.MarkRemoved(line);
        }
    }
}

// Reads Lines and Children with two cursors in the order TakeImage filled them: one kept list per
// nested column, then one child image per line of that list. Lines added since are dropped before
// the list is replaced and each kept line is restored.
void RestoreLineLists(RowStore& store, uint32_t row, const std::vector<std::vector<uint32_t>>& lists,
                      const std::vector<Image>& images) {
    size_t nested = 0;
    size_t child = 0;
    ForNested(store, [&](int col) {
        RowStore& lineStore = *store.Nested(col);
        const std::vector<uint32_t>& kept = lists[nested++];
        DropLinesNotKept(lineStore, row, kept);
        store.Lines(row, col) = kept;
        for (size_t i = 0; i < kept.size(); ++i) {
            RestoreImage(lineStore, images[child++]);
        }
    });
}

void RestoreImage(RowStore& store, const Image& image) {
    store.Unremove(image.Row);
    store.SetRowValues(image.Row, image.Values);
    store.SetStatus(image.Row, image.Status);
    // The current original is dropped first, so a row that had none when imaged loses one it
    // gained later; a non-empty image string puts the old one back.
    store.DropOriginal(image.Row);
    if (!image.OriginalImage.empty()) {
        store.SetOriginalImage(image.Row, image.OriginalImage);
    }
    if (image.Status != UpdateStatus::Unmodified) {
        store.TouchChangeSeq(image.Row);
    }
    RestoreLineLists(store, image.Row, image.Lines, image.Children);
}

} // namespace

// Scans every row of the store rather than a list, so lines of every master count. Deleted rows
// count until Merge removes them. Each nested store is scanned once per DataSet column.
int CountChanges(const RowStore& store) {
    int count = 0;
    for (uint32_t row = 0; row < store.RowCount(); ++row) {
        if (IsLive(store, row) && store.Status(row) != UpdateStatus::Unmodified) {
            ++count;
        }
    }
    ForNested(store, [&](int col) { count += CountChanges(*store.Nested(col)); });
    return count;
}

// An Unmodified master counts as changed when any live line at any depth changed; the row's own
// removal is not checked here.
bool HasChanges(const RowStore& store, uint32_t row) {
    if (store.Status(row) != UpdateStatus::Unmodified) {
        return true;
    }
    bool changed = false;
    ForNested(store, [&](int col) {
        for (uint32_t line : store.Lines(row, col)) {
            changed = changed || (IsLive(*store.Nested(col), line) && HasChanges(*store.Nested(col), line));
        }
    });
    return changed;
}

// Only the first edit keeps the original values and marks the row Modified; later edits, and edits
// of an Inserted row, keep the status and only touch the change sequence.
void RecordEdit(RowStore& store, uint32_t row) {
    if (store.Status(row) == UpdateStatus::Unmodified) {
        store.KeepOriginal(row);
        store.SetStatus(row, UpdateStatus::Modified);
    }
    store.TouchChangeSeq(row);
}

void RecordInsert(RowStore& store, uint32_t row) {
    store.SetStatus(row, UpdateStatus::Inserted);
    store.TouchChangeSeq(row);
}

// An inserted row has nothing to send, so deleting it removes it; any other row keeps its original
// and goes to the delta as Deleted.
bool RecordDelete(RowStore& store, uint32_t row) {
    if (store.Status(row) == UpdateStatus::Inserted) {
        store.MarkRemoved(row);
        return false;
    }
    store.KeepOriginal(row);
    store.SetStatus(row, UpdateStatus::Deleted);
    store.TouchChangeSeq(row);
    return true;
}

// Rows with change sequence 0 sort last, and stable_sort keeps list order among equals: sequences
// 5, 0, 3 give the order 3, 5, 0. A modified row gets one Changed flag per column; a deleted row
// sends no Current, an inserted one no Original.
std::vector<DeltaRow> BuildDeltaRows(const RowStore& store, const std::vector<uint32_t>& rows) {
    std::vector<uint32_t> changed;
    for (uint32_t row : rows) {
        if (IsLive(store, row) && HasChanges(store, row)) {
            changed.push_back(row);
        }
    }
    std::stable_sort(changed.begin(), changed.end(), [&](uint32_t a, uint32_t b) {
        const uint64_t x = store.ChangeSeq(a) ? store.ChangeSeq(a) : UINT64_MAX;
        const uint64_t y = store.ChangeSeq(b) ? store.ChangeSeq(b) : UINT64_MAX;
        return x < y;
    });
    std::vector<DeltaRow> delta;
    delta.reserve(changed.size());
    for (uint32_t row : changed) {
        DeltaRow entry;
        entry.Status = store.Status(row);
        entry.RowId = row;
        std::vector<Variant> current = store.RowValues(row);
        if (entry.Status != UpdateStatus::Inserted) {
            entry.Original = store.OriginalValues(row);
        }
        if (entry.Status == UpdateStatus::Modified) {
            entry.Changed.resize(current.size());
            for (size_t col = 0; col < current.size(); ++col) {
                entry.Changed[col] = !(current[col] == entry.Original[col]);
            }
        }
        if (entry.Status != UpdateStatus::Deleted) {
            entry.Current = std::move(current);
        }
        ForNested(store, [&](int col) { entry.Lines.push_back(BuildDeltaRows(*store.Nested(col), store.Lines(row, col))); });
        delta.push_back(std::move(entry));
    }
    return delta;
}

// Lines merge before their master, each level named by the dot-joined column names from the top
// ("qryBody", then "qryBody.qryLines"), so refused keys match error paths. A refused master still
// has its other lines merged.
void Merge(RowStore& store, std::vector<uint32_t>& rows, const RowKeys& refused, const std::string& path) {
    std::vector<uint32_t> gone;
    for (uint32_t row : rows) {
        if (!IsLive(store, row)) {
            continue;
        }
        ForNested(store, [&](int col) {
            const std::string linePath = (path.empty() ? "" : path + ".") + store.Defs()[static_cast<size_t>(col)].Name;
            Merge(*store.Nested(col), store.Lines(row, col), refused, linePath);
        });
        if (store.Status(row) == UpdateStatus::Unmodified || refused.count({path, row})) {
            continue;
        }
        if (store.Status(row) == UpdateStatus::Deleted) {
            store.MarkRemoved(row);
            gone.push_back(row);
        } else {
            store.SetStatus(row, UpdateStatus::Unmodified);
            store.DropOriginal(row);
        }
    }
    // Deleted rows leave the list only after the loop, since erasing inside the range-for would
    // invalidate its iterators.
    for (uint32_t row : gone) {
        Erase(rows, row);
    }
}

// Walks a copy because RevertRow erases inserted rows from rows while it runs.
void CancelRows(RowStore& store, std::vector<uint32_t>& rows) {
    const std::vector<uint32_t> copy = rows;
    for (uint32_t row : copy) {
        if (IsLive(store, row)) {
            RevertRow(store, rows, row);
        }
    }
}

bool RevertRow(RowStore& store, std::vector<uint32_t>& rows, uint32_t row) {
    if (!HasChanges(store, row)) {
        return false;
    }
    // An inserted row is removed with its line list untouched. Any other row has its lines
    // cancelled, then its original values put back when it kept any (an Unmodified master with
    // changed lines kept none); this also undoes a delete.
    if (store.Status(row) == UpdateStatus::Inserted) {
        store.MarkRemoved(row);
        Erase(rows, row);
        return true;
    }
    ForNested(store, [&](int col) { CancelRows(*store.Nested(col), store.Lines(row, col)); });
    if (store.HasOriginal(row)) {
        store.SetRowValues(row, store.OriginalValues(row));
    }
    store.SetStatus(row, UpdateStatus::Unmodified);
    store.DropOriginal(row);
    return true;
}

Image TakeRow(const RowStore& store, uint32_t row) { return TakeImage(store, row); }

void RestoreRow(RowStore& store, const Image& image) { RestoreImage(store, image); }

void RestoreLineList(RowStore& store, uint32_t row, int col, const std::vector<uint32_t>& lines) {
    DropLinesNotKept(*store.Nested(col), row, lines);
    store.Lines(row, col) = lines;
}

// col < 0 images the whole row with its lines; col >= 0 copies only the line list, so PutBack then
// drops lines added since but leaves edits of the kept lines.
Kept KeepNow(RowStore& store, uint32_t row, int col) {
    Kept kept;
    kept.Store = &store;
    kept.Row = row;
    kept.Col = col;
    if (col < 0) {
        kept.Saved = TakeImage(store, row);
    } else {
        kept.Lines = store.Lines(row, col);
    }
    return kept;
}

void PutBack(const Kept& kept) {
    if (kept.Col < 0) {
        RestoreImage(*kept.Store, kept.Saved);
    } else {
        RestoreLineList(*kept.Store, kept.Row, kept.Col, kept.Lines);
    }
}

void LineJournal::Keep(RowStore& store, uint32_t row, int col) {
    // Only the first Keep of a (store, row, col) records anything, so each entry holds the state
    // before its first change.
    if (!m_kept.insert({&store, row, col}).second) {
        return;
    }
    m_entries.push_back(KeepNow(store, row, col));
}

void LineJournal::Restore() {
    // Newest first, so the earliest kept state is put back last and wins where a row image and a
    // line list overlap. Entries stay after Restore.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        PutBack(*it);
    }
}

} // namespace corvane::data::changelog
