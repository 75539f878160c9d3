// The undo and redo history of the lines of a nested dataset while their
// document is added or edited: every posted line insertion, deletion and
// change of values is one step, and a bulk change made with the controls
// disabled (a paste of many lines) is one step as a whole.
//
// The history hears of each change before it is made (the dataset's change
// watcher) and keeps the images of the rows it touches and the line list of
// the master as they were; a step ends when the dataset next tells its links
// of a change while it browses, and then the same rows are kept as they have
// become. A line list is kept as the rows it gained and lost with their
// places, not as a copy, so a long document costs each step only what the step
// touched. Undo puts the rows and the list back as they were before the step,
// redo as they were after it, through the dataset (RestoreKept), so the change
// log and the master's cancel stay true. A new change after an undo drops the
// steps that could have been redone.
#pragma once

#include "platform/dataset/ChangeLog.h"
#include "platform/dataset/DataLink.h"
#include "platform/dataset/DataSource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace corvane::data {

class DataSet;
class Field;

class LineHistory : private changelog::ChangeWatcher {
public:
    // What a step did to the lines.
    enum class StepKind { Insert, Delete, Change, Mixed };
    struct Step {
        StepKind Kind = StepKind::Change;
        // The lines the step touched.
        int Lines = 0;
        // The display labels of the fields a change of values touched, in field order.
        std::vector<std::string> Fields;
        // A name the caller gave the step (NameStep), else empty.
        std::string Label;
    };

    // Starts recording the changes of `lines`, a dataset bound to its master's nested field.
    explicit LineHistory(DataSet& lines);
    ~LineHistory() override;
    LineHistory(const LineHistory&) = delete;
    LineHistory& operator=(const LineHistory&) = delete;

    bool CanUndo() const;
    bool CanRedo() const { return !m_redo.empty(); }
    int UndoCount() const { return static_cast<int>(m_undo.size()); }
    // Which fields a step's summary names (all when none is set): a window names only what the user
    // types, not the stamps and derived values a change of a line brings with it.
    void SetNamedFields(std::function<bool(const Field& field)> named) { m_named = std::move(named); }
    // Names the step being recorded, or the next one when none is open.
    void NameStep(std::string label) { m_nextLabel = std::move(label); }
    // Ends the step being recorded, so that the next change starts another.
    void EndStep();
    // Undoes the last step (a pending line edit is cancelled first) and answers what it did;
    // nothing when there is no step to undo.
    std::optional<Step> Undo();
    std::optional<Step> Redo();

private:
    void BeforeChange(RowStore& store, uint32_t row, int col) override;

    // The rows a line list gained and lost in a step, each with its place in the list it belongs to
    // (Lost: the list before; Gained: the list after), ascending.
    struct ListChange {
        RowStore* Store = nullptr;
        uint32_t Row = kNoRow;
        int Col = -1;
        std::vector<std::pair<size_t, uint32_t>> Lost;
        std::vector<std::pair<size_t, uint32_t>> Gained;
    };
    struct Recorded {
        std::vector<changelog::Kept> Before;
        std::vector<changelog::Kept> After;
        std::vector<ListChange> Lists;
        Step Summary;
    };
    // The link that ends the open step when the dataset tells of a change while it browses.
    class StepLink : public DataLink {
    public:
        explicit StepLink(LineHistory& history) : m_history(history) {}

    protected:
        void ActiveChanged() override;
        void DataSetChanged() override;
        void EditingChanged() override;
        void RecordChanged(Field* field) override;

    private:
        LineHistory& m_history;
    };

    void CloseIfBrowsing();
    Step Summarise(const Recorded& step) const;
    // Puts the rows and lists of a step back to their state before (undo) or after it (redo).
    void Apply(const Recorded& step, bool forward);

    DataSet& m_lines;
    DataSource m_source;
    StepLink m_link{*this};
    bool m_restoring = false;
    // The open step: rows as they were, and line lists as they were (copied until the step ends).
    std::vector<changelog::Kept> m_openRows;
    std::map<std::tuple<RowStore*, uint32_t, int>, std::vector<uint32_t>> m_openLists;
    std::string m_nextLabel;
    std::function<bool(const Field& field)> m_named;
    std::vector<Recorded> m_undo;
    std::vector<Recorded> m_redo;
};

} // namespace corvane::data
