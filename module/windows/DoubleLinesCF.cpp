// TfrmDouble: the block commands of the line grid (paste and copy of a
// spreadsheet block) and the undo and redo of line changes.

#include "module/controls/FDBGrid.h"
#include "module/windows/DoubleCF.h"
#include "module/windows/LinePaste.h"
#include "module/windows/PasteFailures.h"
#include "module/windows/ShowStatus.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ClipboardBlock.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QClipboard>

namespace corvane {

namespace {

// A paste of more rows than this shows the progress window.
constexpr int kProgressRows = 200;

std::string Gbk(const char* utf8) { return codepage::FromUtf8(utf8, "936"); }

} // namespace

// Any earlier history is dropped first, so a body that is not a nested dataset (no DataSetField)
// leaves the window with no history at all, and UndoLines and RedoLines then return false.
void TfrmDouble::StartLineHistory() {
    m_lineHistory.reset();
    if (TdmDouble* dm = DoubleModule(); dm && dm->cdsBody1.DataSetField()) {
        m_lineHistory = std::make_unique<data::LineHistory>(dm->cdsBody1);
        // An undone change names the columns the clerk types; the stamps and derived values that
        // came with it are not news.
        m_lineHistory->SetNamedFields([this](const data::Field& field) {
            if (TdmRadical::IsStampField(field.FieldName())) {
                return false;
            }
            for (int i = 0; i < m_bodyFormulas.Count(); ++i) {
                if (SameText(m_bodyFormulas.Items(i).FieldName, field.FieldName())) {
                    return false; // derived from the line's other fields
                }
            }
            // The checks run in order and the first match decides: a formula field is not named
            // even when its grid column is editable, and a field with no grid column is not named
            // either.
            const auto& columns = gdBody1->Model().Columns();
            for (size_t column = 0; column < columns.size(); ++column) {
                if (SameText(columns[column].FieldName, field.FieldName())) {
                    return gdBody1->Model().CanModify(static_cast<int>(column));
                }
            }
            return false;
        });
    }
}

// Returns false only when the body cannot take new lines; every other path returns true, meaning
// the command was handled even when nothing was pasted.
bool TfrmDouble::PasteLines() {
    TdmDouble* dm = DoubleModule();
    if (!BodyEditable() || !gdBody1->AllowInsert()) {
        return false;
    }
    // A cell editor that cannot commit its text keeps the user in that cell; the paste is dropped,
    // yet the command counts as handled.
    if (!gdBody1->CommitEditor()) {
        return true;
    }
    const ui::ClipboardRows rows = ui::ParseClipboardBlock(QApplication::clipboard()->text());
    const int dataRows = TLinePaste::DataRows(rows);
    // The clipboard is parsed and counted before any line is touched, so an empty block changes
    // nothing but the status text.
    if (dataRows == 0) {
        SetStatusText(1, LangText("TfrmDouble", "sPasteNothing", Gbk("剪贴板里没有可贴上的资料")));
        return true;
    }
    // The refusal is asked for before the dataset is touched, so a refused paste leaves the
    // current line and its typing as they were.
    TLinePaste paste(gdBody1->Model(), gdBody1->SelectedColumn());
    const QString refusal = paste.StartRefusal();
    if (!refusal.isEmpty()) {
        ui::MessageDialogRequest request;
        request.Text = refusal;
        request.Type = ui::MsgDlgType::Warning;
        request.Buttons = {ui::mbOK};
        request.DefaultButton = ui::mbOK;
        request.Parent = this;
        ui::ShowMessageDialog(request);
        return true;
    }
    data::ClientDataSet& body = dm->cdsBody1;
    // The block goes from the current line down; an empty new line (the grid's last, or one the
    // keyboard opened) is where the block starts, and it is dropped for the block's own.
    int start = body.RecNo() > 0 ? body.RecNo() - 1 : 0;
    // RecNo counts from 1, so a current line at RecNo 3 starts the block at row 2; an untouched
    // inserted line gives its display position instead and is cancelled so that the block's first
    // row takes its place.
    if (body.State() == data::DataSetState::Insert && !body.Modified()) {
        start = static_cast<int>(body.DisplayPosition());
        body.Cancel();
    } else if (body.IsEditing()) {
        body.Post();
    }
    const ui::WaitCursor wait;
    TfrmShowStatus* progress = nullptr;
    if (dataRows > kProgressRows) {
        progress = new TfrmShowStatus(this);
        // The progress window deletes itself when closed, so it is neither kept nor deleted here.
        progress->setAttribute(Qt::WA_DeleteOnClose);
        progress->Start(LangText("TfrmDouble", "sPasting", Gbk("正在贴上单身资料...")), 0, static_cast<int>(rows.size()));
        paste.OnProgress = [progress](int done, int) {
            progress->StatusBar()->setValue(done);
            progress->StatusBar()->repaint();
        };
    }
    // Ending the open step before naming a new one makes the whole paste a single step under the
    // paste label, closed again after Run: one Undo takes back the entire block.
    if (m_lineHistory) {
        m_lineHistory->EndStep();
        m_lineHistory->NameStep(LangText("TfrmDouble", "sPasteStep", Gbk("贴上")));
    }
    TPasteResult result;
    {
        // Finish runs on every way out of the block, including an exception from Run.
        const ScopeExit done([&] {
            if (progress) {
                progress->Finish();
            }
        });
        result = paste.Run(rows, start);
    }
    if (m_lineHistory) {
        m_lineHistory->EndStep();
    }
    pgHeadChange();
    // The refused part and the part about cells beyond the last column are added only when
    // nonzero: 5 rows written with 2 new, 1 refused and 3 cells beyond gives all four parts.
    std::string summary = LangText("TfrmDouble", "sPasted", Gbk("已贴上 ")) + std::to_string(result.Written) +
                          LangText("TfrmDouble", "sPastedLines", Gbk(" 行（新增 ")) + std::to_string(result.Added) +
                          LangText("TfrmDouble", "sPastedAdded", Gbk(" 行）"));
    if (!result.Failures.empty()) {
        summary += LangText("TfrmDouble", "sPasteRefused", Gbk("，未贴上 ")) + std::to_string(result.Failures.size()) +
                   LangText("TfrmDouble", "sPasteRefusedRows", Gbk(" 行"));
    }
    if (result.CellsBeyond > 0) {
        summary += LangText("TfrmDouble", "sPasteBeyond", Gbk("，最后一栏右边的 ")) + std::to_string(result.CellsBeyond) +
                   LangText("TfrmDouble", "sPasteBeyondCells", Gbk(" 格没有贴上"));
    }
    SetStatusText(1, summary);
    if (!result.Failures.empty()) {
        int width = 0;
        // The widest failed row sets the width, so FailureBlock gives every row the same number of
        // columns: failed rows of 3 and 5 cells make a block 5 wide.
        for (const TPasteFailure& failure : result.Failures) {
            width = std::max(width, static_cast<int>(failure.Cells.size()));
        }
        TfrmPasteFailures list(this, Text(summary), result.Failures,
                               paste.FailureBlock(result.Failures, width));
        ui::ExecModal(list);
    }
    return true;
}

// Returns false only when the body is closed or empty; a failed commit of the cell editor still
// counts as handled.
bool TfrmDouble::CopyLines() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsBody1.Active() || dm->cdsBody1.IsEmpty()) {
        return false;
    }
    if (!gdBody1->CommitEditor()) {
        return true;
    }
    ui::DataSetModel& model = gdBody1->Model();
    QList<int> rows = gdBody1->SelectedRows();
    // A single selected row, or none, copies the whole grid: with one row selected in a grid of
    // 40, all 40 are copied.
    if (rows.size() <= 1) {
        rows.clear();
        for (int row = 0; row < model.rowCount(); ++row) {
            rows << row;
        }
    }
    ui::ClipboardRows block;
    QStringList titles;
    // The first row of the block is the column titles; the count in the status text covers the
    // data rows only.
    for (int column = 0; column < model.columnCount(); ++column) {
        titles << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    block.push_back(titles);
    for (int row : rows) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            // Cells are the grid's display text, so values go out formatted as shown rather than
            // as stored.
            cells << model.DisplayText(row, column);
        }
        block.push_back(cells);
    }
    QApplication::clipboard()->setText(ui::WriteClipboardBlock(block));
    SetStatusText(1, LangText("TfrmDouble", "sCopied", Gbk("已复制 ")) + std::to_string(rows.size()) +
                         LangText("TfrmDouble", "sCopiedLines", Gbk(" 行")));
    return true;
}

// A label given to the step (such as the paste's name) replaces the kind word; field names are
// listed only for a Change step: a Change of 2 lines in fields A and B reads as the kind word, 2,
// the lines word, then (A, B).
void TfrmDouble::ShowHistoryStep(const data::LineHistory::Step& step, bool redone) {
    std::string text = redone ? LangText("TfrmDouble", "sRedone", Gbk("已重做："))
                              : LangText("TfrmDouble", "sUndone", Gbk("已撤销："));
    std::string what;
    switch (step.Kind) {
    case data::LineHistory::StepKind::Insert:
        what = LangText("TfrmDouble", "sStepInsert", Gbk("新增"));
        break;
    case data::LineHistory::StepKind::Delete:
        what = LangText("TfrmDouble", "sStepDelete", Gbk("删除"));
        break;
    case data::LineHistory::StepKind::Change:
        what = LangText("TfrmDouble", "sStepChange", Gbk("修改"));
        break;
    case data::LineHistory::StepKind::Mixed:
        what = LangText("TfrmDouble", "sStepMixed", Gbk("变更"));
        break;
    }
    text += (step.Label.empty() ? what : step.Label) + " " + std::to_string(step.Lines) +
            LangText("TfrmDouble", "sStepLines", Gbk(" 行"));
    if (step.Kind == data::LineHistory::StepKind::Change && !step.Fields.empty()) {
        std::string fields;
        for (const std::string& field : step.Fields) {
            fields += (fields.empty() ? "" : ", ") + field;
        }
        text += " (" + ToClient(fields) + ")";
    }
    SetStatusText(1, text);
}

bool TfrmDouble::UndoLines() {
    if (!BodyEditable() || !m_lineHistory) {
        return false;
    }
    // Unlike the paste, which commits the editor, undo and redo discard it before they touch the
    // lines.
    gdBody1->DiscardEditor();
    TdmDouble* dm = DoubleModule();
    // A line being typed is the newest change: its typing goes first, as Escape would drop it.
    if (dm->cdsBody1.IsEditing() && dm->cdsBody1.Modified()) {
        // Only the unposted typing is dropped and the method returns at once; the newest history
        // step needs a second Undo.
        dm->cdsBody1.Cancel();
        SetStatusText(1, LangText("TfrmDouble", "sUndoneTyping", Gbk("已撤销：未存入的单身输入")));
        pgHeadChange();
        return true;
    }
    // Undo gives no step when the history has nothing left to undo.
    if (const auto step = m_lineHistory->Undo()) {
        ShowHistoryStep(*step, false);
    } else {
        SetStatusText(1, LangText("TfrmDouble", "sNothingToUndo", Gbk("没有可撤销的单身变更")));
    }
    pgHeadChange();
    return true;
}

bool TfrmDouble::RedoLines() {
    if (!BodyEditable() || !m_lineHistory) {
        return false;
    }
    gdBody1->DiscardEditor();
    // Redo gives no step when nothing was undone since the last change.
    if (const auto step = m_lineHistory->Redo()) {
        ShowHistoryStep(*step, true);
    } else {
        SetStatusText(1, LangText("TfrmDouble", "sNothingToRedo", Gbk("没有可重做的单身变更")));
    }
    pgHeadChange();
    return true;
}

} // namespace corvane
