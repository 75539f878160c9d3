// The three-way merge of a document whose save was refused because another
// user saved it first: the version this user read (base), the version the
// other user saved (theirs) and this user's version (mine), each given as the
// values of the merged master fields and of the lines, a line named by its
// line key. The caller chooses the fields: the record stamps are not merged,
// they come with the other user's version.
//
// A master field or a line field that only one side changed takes that
// side's value; one both sides changed to different values is a conflict the
// user decides (theirs or mine; mine until decided). A line added, deleted
// or changed on one side is taken over; a line one side deleted and the
// other changed is a conflict of the line as a whole; a line both added with
// the same key is merged field by field, each differing field a conflict,
// unless the line key is a number the lines count up (renumberField), when
// this user's line takes the next free number and both lines stay. The
// result is the merged document, to be written over the other user's saved
// version.
#pragma once

#include "platform/variant/Variant.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvane {

// One side of a document: the merged master fields' values and the lines in document order.
struct TDocumentImage {
    struct Line {
        std::string Key;
        std::vector<Variant> Values; // by merged line field
        // In this user's version: the line is as it was read. The version as read may then leave the
        // line out (it stands for itself there), which spares a long document a copy of every line.
        bool SameAsRead = false;
    };
    // False when the document is not there (the other user deleted it).
    bool Exists = true;
    std::vector<Variant> Master; // by merged master field
    std::vector<Line> Lines;

    const Line* FindLine(const std::string& key) const;
};

enum class TMergeSide { Theirs, Mine };

// What one side did to a line.
enum class TLineChange { None, Added, Changed, Deleted };

// One difference between the sides: a master field (Line < 0), a line field, or a line as a whole
// (Field < 0: added or deleted on a side, or deleted by one and changed by the other).
struct TMergeItem {
    int Line = -1;
    int Field = -1;
    Variant Base;
    Variant Theirs;
    Variant Mine;
    bool TheirsChanged = false;
    bool MineChanged = false;
    // Both sides changed it, differently: the user chooses.
    bool Conflict = false;
    // The side whose value the merge takes: the one that changed it, or the user's choice.
    TMergeSide Chosen = TMergeSide::Mine;
};

// A line of the merge and what each side did to it. The indexes name the line in each image (-1: absent).
struct TMergeLine {
    std::string Key;     // the key in the merged document
    std::string ReadKey; // the key the line had on its sides (differs from Key once renumbered)
    int Base = -1;
    int Theirs = -1;
    int Mine = -1;
    TLineChange TheirChange = TLineChange::None;
    TLineChange MyChange = TLineChange::None;
};

// Two values are the same value for the merge: equal, or both without a value (null, unassigned or an
// empty text).
bool SameMergeValue(const Variant& a, const Variant& b);

class TDocumentMerge {
  public:
    // `lineFieldCount` is the number of merged line fields; `renumberField` the line field that holds the
    // line key when the lines count it up (a zero-padded number of `renumberWidth` digits), else -1.
    TDocumentMerge(TDocumentImage base, TDocumentImage theirs, TDocumentImage mine, int renumberField = -1,
                   int renumberWidth = 0);

    // The three versions as given (a merge changes none of them).
    const TDocumentImage& Base() const { return m_base; }
    const TDocumentImage& Theirs() const { return m_theirs; }
    const TDocumentImage& Mine() const { return m_mine; }
    // True when the other user deleted the whole document.
    bool TheirsDeleted() const { return !m_theirs.Exists; }

    const std::vector<TMergeLine>& Lines() const { return m_lines; }
    // A line's values as this user read it (null when the line was not there).
    const std::vector<Variant>* BaseValues(const TMergeLine& line) const;
    const std::vector<TMergeItem>& Items() const { return m_items; }
    int ConflictCount() const;
    // Decides a conflict; an item that is not a conflict keeps its side.
    void Choose(size_t item, TMergeSide side);

    // The merged document. When the other user deleted it, this user's version.
    TDocumentImage Result() const;

  private:
    void MergeMaster();
    void MergeLines(int renumberField, int renumberWidth);
    void MergeFields(int line, const std::vector<Variant>* base, const std::vector<Variant>& theirs,
                     const std::vector<Variant>& mine);
    void AddLineItem(int line, const std::vector<Variant>* theirs, const std::vector<Variant>* mine,
                     bool theirsChanged, bool mineChanged, bool conflict, TMergeSide side);

    TDocumentImage m_base;
    TDocumentImage m_theirs;
    TDocumentImage m_mine;
    std::vector<TMergeLine> m_lines;
    std::vector<TMergeItem> m_items;
};

} // namespace corvane
