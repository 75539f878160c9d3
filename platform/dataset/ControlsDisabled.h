// A dataset's controls disabled for the length of a scope: a walk over the
// rows repaints nothing, and the last enable sends one refresh, also when the
// walk ends by an exception. RowWalk also brings back the row the walk
// started on.
#pragma once

#include "platform/dataset/DataSet.h"

#include <exception>

namespace corvane::data {

class ControlsDisabled {
  public:
    explicit ControlsDisabled(DataSet& dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~ControlsDisabled() { m_dataSet.EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

  private:
    DataSet& m_dataSet;
};

// A walk over a dataset's rows that leaves the current row where it was: controls are disabled for
// the walk, and at its end the row it started on is current again (when it still exists), before
// the one refresh.
class RowWalk {
  public:
    explicit RowWalk(DataSet& dataSet) : m_disabled(dataSet), m_dataSet(dataSet), m_start(dataSet.GetBookmark()) {}
    ~RowWalk() {
        try {
            if (m_start.IsValid() && m_dataSet.BookmarkValid(m_start)) {
                m_dataSet.GotoBookmark(m_start);
            }
        } catch (const std::exception&) {
            // Going back must not replace the error that ended the walk.
        }
    }
    RowWalk(const RowWalk&) = delete;
    RowWalk& operator=(const RowWalk&) = delete;

  private:
    ControlsDisabled m_disabled;
    DataSet& m_dataSet;
    Bookmark m_start;
};

} // namespace corvane::data
