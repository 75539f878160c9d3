/*
 * Records the undo and redo steps of a lines dataset. The dataset calls BeforeChange before it
 * changes a row (col < 0) or a master row's line list (col >= 0); the first call keeps the row's
 * image or a copy of the list, so an open step holds the state from before its first change.
 * StepLink ends the step once the dataset browses again: EndStep images the same rows anew,
 * reduces each list copy to the lines lost and gained, and pushes the step on m_undo. Undo and
 * Redo move steps between the stacks, and Apply writes a step's Before or After state back through
 * RestoreKept.
 */
#include "platform/dataset/LineHistory.h"

#include "platform/dataset/DataSet.h"
#include "platform/sys/Assert.h"
#include "platform/sys/ScopeGuard.h"

#include <algorithm>
#include <set>
#include <unordered_set>

namespace corvane::data {

// The history becomes the lines' only change watcher, and m_link, attached through m_source, hears
// the dataset's notifications.
LineHistory::LineHistory(DataSet& lines) : m_lines(lines) {
    CORVANE_ASSERT(lines.DataSetField() != nullptr, "a line history needs a dataset of lines");
    CORVANE_ASSERT(lines.ChangeWatcher() == nullptr, "the lines have a history already");
    m_source.SetDataSet(&lines);
    m_link.SetDataSource(&m_source);
    m_lines.SetChangeWatcher(this);
}

LineHistory::~LineHistory() {
    // The watcher is cleared only while it is still this history, so a watcher set on the lines
    // since is left in place.
    if (m_lines.ChangeWatcher() == this) {
        m_lines.SetChangeWatcher(nullptr);
    }
}

// An open step counts as undoable because Undo ends it first.
bool LineHistory::CanUndo() const { return !m_undo.empty() || !m_openRows.empty() || !m_openLists.empty(); }

void LineHistory::BeforeChange(RowStore& store, uint32_t row, int col) {
    if (m_restoring) {
        return;
    }
    if (col >= 0) {
        // try_emplace keeps only the first copy per list, so repeated changes of one list in a
        // step still leave it as it was before the step began.
        m_openLists.try_emplace({&store, row, col}, store.Lines(row, col));
        return;
    }
    // A row is imaged once per step, found by a linear search over the open rows.
    const bool kept = std::any_of(m_openRows.begin(), m_openRows.end(), [&](const changelog::Kept& entry) {
        return entry.Store == &store && entry.Row == row;
    });
    if (!kept) {
        m_openRows.push_back(changelog::KeepNow(store, row, -1));
    }
}

void LineHistory::StepLink::ActiveChanged() {
    // Lines read anew are other rows: what was kept no longer applies to them.
    m_history.m_openRows.clear();
    m_history.m_openLists.clear();
    m_history.m_undo.clear();
    m_history.m_redo.clear();
}

void LineHistory::StepLink::DataSetChanged() { m_history.CloseIfBrowsing(); }

void LineHistory::StepLink::EditingChanged() { m_history.CloseIfBrowsing(); }

void LineHistory::StepLink::RecordChanged(Field*) { m_history.CloseIfBrowsing(); }

void LineHistory::CloseIfBrowsing() {
    // Changes heard while a line is edited or inserted stay in the open step, so everything up to
    // the return to Browse is one step.
    if (m_lines.State() == DataSetState::Browse) {
        EndStep();
    }
}

void LineHistory::EndStep() {
    // With nothing kept the call does nothing, and a label given by NameStep waits for the next
    // step.
    if (m_openRows.empty() && m_openLists.empty()) {
        return;
    }
    Recorded step;
    step.Before = std::move(m_openRows);
    // The moved-from vector is cleared so the next step starts empty.
    m_openRows.clear();
    std::set<std::pair<const RowStore*, uint32_t>> imaged;
    for (const changelog::Kept& kept : step.Before) {
        // After is filled in Before's order, so Summarise can pair Before[i] with After[i]; imaged
        // stops a gained line already kept as a row from being imaged twice.
        step.After.push_back(changelog::KeepNow(*kept.Store, kept.Row, -1));
        imaged.insert({kept.Store, kept.Row});
    }
    for (auto& [key, before] : m_openLists) {
        const auto& [store, row, col] = key;
        const std::vector<uint32_t>& after = store->Lines(row, col);
        // A step changes a few lines of a list that may be long: the lines the two lists share at
        // their start and at their end stand where they stood (a line is in a list once), and only
        // the part between is compared.
        const auto [beforeEnd, afterEnd] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
        const size_t head = static_cast<size_t>(beforeEnd - before.begin());
        size_t tail = 0;
        // Example: before [5, 7, 9, 11] and after [5, 7, 12, 9, 11] give head 2 and tail 2; the
        // middles are [] and [12], so Gained holds (2, 12) and Lost is empty. The bounds keep head
        // and tail from overlapping when one list is a prefix of the other.
        while (tail < before.size() - head && tail < after.size() - head &&
               before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
            ++tail;
        }
        const std::unordered_set<uint32_t> inBefore(before.begin() + static_cast<std::ptrdiff_t>(head),
                                                    before.end() - static_cast<std::ptrdiff_t>(tail));
        const std::unordered_set<uint32_t> inAfter(after.begin() + static_cast<std::ptrdiff_t>(head),
                                                   after.end() - static_cast<std::ptrdiff_t>(tail));
        ListChange change{store, row, col, {}, {}};
        // A line counts as lost or gained only when it is absent from the other list's middle; a
        // line that only moved within the middle is in neither.
        for (size_t i = head; i < before.size() - tail; ++i) {
            if (!inAfter.count(before[i])) {
                change.Lost.emplace_back(i, before[i]);
            }
        }
        for (size_t i = head; i < after.size() - tail; ++i) {
            if (!inBefore.count(after[i])) {
                change.Gained.emplace_back(i, after[i]);
                // A line the step added is put back by its image when the step is redone.
                RowStore& lineStore = *store->Nested(col);
                if (imaged.insert({&lineStore, after[i]}).second) {
                    step.After.push_back(changelog::KeepNow(lineStore, after[i], -1));
                }
            }
        }
        if (!change.Lost.empty() || !change.Gained.empty()) {
            step.Lists.push_back(std::move(change));
        }
    }
    m_openLists.clear();
    step.Summary = Summarise(step);
    step.Summary.Label = std::move(m_nextLabel);
    m_nextLabel.clear();
    // A step whose rows and lists end as they began is dropped together with its label and leaves
    // m_redo as it was.
    if (step.Summary.Lines == 0) {
        return;
    }
    m_undo.push_back(std::move(step));
    m_redo.clear();
}

LineHistory::Step LineHistory::Summarise(const Recorded& step) const {
    // Gained and lost lines are keyed by their list's nested store, the store their row images
    // carry, so a row counted here is skipped in the value comparison below.
    std::set<std::pair<const RowStore*, uint32_t>> inserted;
    std::set<std::pair<const RowStore*, uint32_t>> deleted;
    for (const ListChange& change : step.Lists) {
        const RowStore* lineStore = change.Store->Nested(change.Col);
        for (const auto& [place, row] : change.Gained) {
            inserted.insert({lineStore, row});
        }
        for (const auto& [place, row] : change.Lost) {
            deleted.insert({lineStore, row});
        }
    }
    int changed = 0;
    std::vector<bool> columns;
    for (size_t i = 0; i < step.Before.size(); ++i) {
        const changelog::Image& before = step.Before[i].Saved;
        const changelog::Image& after = step.After[i].Saved;
        const std::pair<const RowStore*, uint32_t> key{step.Before[i].Store, before.Row};
        if (inserted.count(key) || deleted.count(key)) {
            continue;
        }
        // A row that turned Deleted during the step counts as deleted, not as changed.
        if (before.Status != UpdateStatus::Deleted && after.Status == UpdateStatus::Deleted) {
            deleted.insert(key);
            continue;
        }
        bool differs = false;
        columns.resize(std::max(columns.size(), after.Values.size()));
        // Only columns both images hold are compared; columns marks each column that differed in
        // any row, and changed counts each row with at least one differing value.
        for (size_t col = 0; col < after.Values.size() && col < before.Values.size(); ++col) {
            if (!(before.Values[col] == after.Values[col])) {
                columns[col] = true;
                differs = true;
            }
        }
        changed += differs ? 1 : 0;
    }
    Step summary;
    summary.Lines = static_cast<int>(inserted.size() + deleted.size()) + changed;
    const int kinds = (inserted.empty() ? 0 : 1) + (deleted.empty() ? 0 : 1) + (changed ? 1 : 0);
    summary.Kind = kinds > 1            ? StepKind::Mixed
                   : !inserted.empty() ? StepKind::Insert
                   : !deleted.empty()  ? StepKind::Delete
                                       : StepKind::Change;
    if (const RowStore* store = m_lines.Store()) {
        // Names follow the lines store's definitions in column order; with m_named set, a column
        // without a field or one it rejects is left out, otherwise a column without a field is
        // named by its definition.
        for (size_t col = 0; col < columns.size() && col < store->Defs().size(); ++col) {
            if (columns[col]) {
                const Field* field = m_lines.FindField(store->Defs()[col].Name);
                if (m_named && (!field || !m_named(*field))) {
                    continue;
                }
                summary.Fields.push_back(field ? field->DisplayLabel() : store->Defs()[col].Name);
            }
        }
    }
    return summary;
}

void LineHistory::Apply(const Recorded& step, bool forward) {
    // Rows first: an image brings a dropped row back; then the lists say which rows they hold.
    std::vector<changelog::Kept> kept = forward ? step.After : step.Before;
    for (const ListChange& change : step.Lists) {
        const auto& drop = forward ? change.Lost : change.Gained;
        const auto& add = forward ? change.Gained : change.Lost;
        std::unordered_set<uint32_t> dropped;
        for (const auto& entry : drop) {
            dropped.insert(entry.second);
        }
        std::vector<uint32_t> list;
        // The target list is rebuilt from the current one: the rows to drop are removed, then the
        // other side's rows go in at their recorded ascending places, with min keeping a place
        // past the end at the end. Undoing the example in EndStep drops 12 from [5, 7, 12, 9, 11],
        // giving [5, 7, 9, 11].
        for (uint32_t row : change.Store->Lines(change.Row, change.Col)) {
            if (!dropped.count(row)) {
                list.push_back(row);
            }
        }
        for (const auto& [place, row] : add) {
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(place, list.size())), row);
        }
        changelog::Kept entry;
        entry.Store = change.Store;
        entry.Row = change.Row;
        entry.Col = change.Col;
        entry.Lines = std::move(list);
        kept.push_back(std::move(entry));
    }
    {
        // m_restoring is set around RestoreKept so that BeforeChange ignores the restore's own
        // writes and opens no step.
        const TemporaryChange restoring(m_restoring, true);
        m_lines.RestoreKept(kept);
    }
    // The cursor goes to the first line the step touched that shows.
    for (const changelog::Kept& entry : forward ? step.After : step.Before) {
        // Only row images of the lines store itself are candidates, and only rows RecordPosition
        // finds among the shown records.
        if (entry.Col < 0 && entry.Store == m_lines.Store() && m_lines.RecordPosition({entry.Row}) >= 0) {
            m_lines.GotoBookmark({entry.Row});
            break;
        }
    }
}

std::optional<LineHistory::Step> LineHistory::Undo() {
    // The pending edit is cancelled and the open step ended first, so the step undone is the most
    // recent one, including changes not yet closed.
    if (m_lines.IsEditing()) {
        m_lines.Cancel();
    }
    EndStep();
    if (m_undo.empty()) {
        return std::nullopt;
    }
    Recorded step = std::move(m_undo.back());
    m_undo.pop_back();
    Apply(step, false);
    Step summary = step.Summary;
    m_redo.push_back(std::move(step));
    return summary;
}

std::optional<LineHistory::Step> LineHistory::Redo() {
    if (m_lines.IsEditing()) {
        m_lines.Cancel();
    }
    // If the open step held changes, EndStep pushes it and empties m_redo, so Redo then answers
    // nothing.
    EndStep();
    if (m_redo.empty()) {
        return std::nullopt;
    }
    Recorded step = std::move(m_redo.back());
    m_redo.pop_back();
    Apply(step, true);
    Step summary = step.Summary;
    m_undo.push_back(std::move(step));
    return summary;
}

} // namespace corvane::data
