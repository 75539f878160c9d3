// The walks over the change log of a store: count, build the delta, merge
// the applied rows, cancel or revert changes, and the journal that undoes
// the line changes of a master edit that is cancelled. Each walk goes down
// into the lines of every row it visits.
#pragma once

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/RowStore.h"

#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace corvane::data::changelog {

// Changed rows and lines (not counting removed ones).
int CountChanges(const RowStore& store);
// True when the row or one of its lines (at any depth) has changed.
bool HasChanges(const RowStore& store, uint32_t row);
// Called before a stored row takes new values.
void RecordEdit(RowStore& store, uint32_t row);
void RecordInsert(RowStore& store, uint32_t row);
// Marks a row deleted; an inserted row is removed outright. Answers true when
// the row stays (as deleted) in the list.
bool RecordDelete(RowStore& store, uint32_t row);

// The changed rows of a list (and below them their changed lines), in the
// order they were first changed.
std::vector<DeltaRow> BuildDeltaRows(const RowStore& store, const std::vector<uint32_t>& rows);

// Refused rows, as (path, row id).
using RowKeys = std::set<std::pair<std::string, uint32_t>>;

// Accepts the changes of every row of the list except the refused ones; merged
// deletes leave the list.
void Merge(RowStore& store, std::vector<uint32_t>& rows, const RowKeys& refused, const std::string& path);
// Undoes every change of the rows of a list (inserted rows leave it).
void CancelRows(RowStore& store, std::vector<uint32_t>& rows);
// Undoes the changes of one row and its lines; false when it had none.
bool RevertRow(RowStore& store, std::vector<uint32_t>& rows, uint32_t row);

// A row (with its lines at every depth) as it is now.
struct Image {
    uint32_t Row = 0;
    std::vector<Variant> Values;
    UpdateStatus Status = UpdateStatus::Unmodified;
    std::string OriginalImage; // empty when the row kept none
    std::vector<std::vector<uint32_t>> Lines; // per nested column
    std::vector<Image> Children;
};

Image TakeRow(const RowStore& store, uint32_t row);
void RestoreRow(RowStore& store, const Image& image);
// Puts back a row's line list of a nested column: lines added since leave the store.
void RestoreLineList(RowStore& store, uint32_t row, int col, const std::vector<uint32_t>& lines);

// A row (col < 0) or a row's line list in a nested column (col >= 0) as it
// stands now, to be put back later.
struct Kept {
    RowStore* Store = nullptr;
    uint32_t Row = kNoRow;
    int Col = -1;
    Image Saved;
    std::vector<uint32_t> Lines;
};
Kept KeepNow(RowStore& store, uint32_t row, int col);
void PutBack(const Kept& kept);

// Told before a dataset changes a row (col < 0) or a row's line list (col >= 0);
// an edit history keeps what they hold then.
class ChangeWatcher {
public:
    virtual ~ChangeWatcher() = default;
    virtual void BeforeChange(RowStore& store, uint32_t row, int col) = 0;
};

// The line changes made while a record is edited, so that cancelling the edit
// puts the lines back: the image of each line and each line list as it was
// before its first change (later changes of the same keep nothing), replayed
// newest first. A master edit costs nothing until a line changes.
class LineJournal {
public:
    // Keeps a row's image (col < 0) or its line list in a nested column, unless kept already.
    void Keep(RowStore& store, uint32_t row, int col);
    bool Empty() const { return m_entries.empty(); }
    void Restore();

private:
    std::vector<Kept> m_entries;
    std::set<std::tuple<const RowStore*, uint32_t, int>> m_kept;
};

} // namespace corvane::data::changelog
