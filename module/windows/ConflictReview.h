// The review of a document another user saved first: one row per
// difference, a master field, a line field or a line as a whole, with the
// value this user read, the value the other user saved and this user's
// value, and the side the merge takes. Differences only one side made are
// taken over and shown as such; each conflict is decided here, theirs or
// mine, from the keyboard: Up and Down move between rows, Left takes the
// other user's value, Right this user's, Space switches, Enter accepts the
// merged document and Esc gives the review up. Values are shown as the
// window's fields show them (their get-text handlers and formats).
//
// When the other user deleted the document the list shows this user's
// version, and accepting keeps it in the window as a new document.
#pragma once

#include "module/data/DocumentMerge.h"

#include <QDialog>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace corvane {

namespace data {
class DataSet;
class Field;
} // namespace data

class TfrmConflictReview : public QDialog {
    Q_OBJECT

  public:
    // The columns of the list.
    enum Column { colItem, colBase, colTheirs, colMine, colTaken, colCount };

    // `masterFields` and `lineFields` are the fields the merge compared, in its order; `again` tells that
    // the other user's version changed once more since the last review.
    TfrmConflictReview(QWidget* parent, TDocumentMerge& merge, const std::vector<data::Field*>& masterFields,
                       const std::vector<data::Field*>& lineFields, bool again = false);
    ~TfrmConflictReview() override;

    QTableWidget* List() const { return m_list; }
    QLabel* Summary() const { return m_summary; }
    QPushButton* AcceptButton() const { return m_accept; }
    // The difference a row of the list shows.
    size_t ItemOfRow(int row) const { return static_cast<size_t>(row); }
    // Decides the conflict of a row (nothing for a row that is no conflict) and shows it.
    void Choose(int row, TMergeSide side);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString ItemText(const TMergeItem& item) const;
    QString ValueText(const TMergeItem& item, const Variant& value, bool lineAsWhole) const;
    QString LineText(const std::vector<Variant>& values) const;
    void ShowChoice(int row);

    TDocumentMerge& m_merge;
    std::vector<data::Field*> m_masterFields;
    std::vector<data::Field*> m_lineFields;
    // One-row datasets with fields like the window's, to show any value as the window shows it.
    std::unique_ptr<data::DataSet> m_masterFormat;
    std::unique_ptr<data::DataSet> m_lineFormat;
    QLabel* m_summary = nullptr;
    QTableWidget* m_list = nullptr;
    QPushButton* m_accept = nullptr;
};

} // namespace corvane
