// TfrmDouble, continued: the review of a document another user saved or
// deleted between this user's reading and saving it.
#include "module/controls/FDBGrid.h"
#include "module/windows/ConfirmRules.h"
#include "module/windows/ConflictReview.h"
#include "module/windows/DoubleCF.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/Responder.h"
#include "platform/ui/WaitCursor.h"

namespace corvane {

namespace {

std::string Gbk(const char* utf8) {
    return codepage::FromUtf8(utf8, "936");
}

bool SameDocument(const TDocumentImage& a, const TDocumentImage& b) {
    const auto sameValues = [](const std::vector<Variant>& x, const std::vector<Variant>& y) {
        if (x.size() != y.size()) {
            return false;
        }
        for (size_t i = 0; i < x.size(); ++i) {
            if (!SameMergeValue(x[i], y[i])) {
                return false;
            }
        }
        return true;
    };
    if (a.Exists != b.Exists || !sameValues(a.Master, b.Master) || a.Lines.size() != b.Lines.size()) {
        return false;
    }
    for (size_t i = 0; i < a.Lines.size(); ++i) {
        if (a.Lines[i].Key != b.Lines[i].Key || !sameValues(a.Lines[i].Values, b.Lines[i].Values)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool TfrmDouble::ReviewConflict() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !dm->cdsMain.Active() || dm->cdsMain.IsEmpty() || State() == TEditState::Browse) {
        return false;
    }
    data::ClientDataSet& main = dm->cdsMain;
    const std::string condition = CurrentKeyCondition();
    if (condition.empty()) {
        return false;
    }
    // What this user read and what this user has now, taken before anything is read again.
    TDocumentImage base;
    TDocumentImage mine;
    dm->DocumentImages(base, mine);
    int width = 0;
    const int renumbered = dm->RenumberedLineField(&width);
    const std::vector<data::Field*> masterFields = dm->MergedMasterFields();
    const std::vector<data::Field*> lineFields = dm->MergedLineFields();

    TDocumentImage theirs;
    try {
        const ui::WaitCursor wait;
        theirs = dm->SavedDocumentImage(condition);
    } catch (const std::exception& error) {
        // The saved version cannot be read (the server is out of reach): the refusal stands as told.
        WriteAlertLog("DoubleCF",
                      std::string("The conflict review could not read the saved document: ") + error.what(),
                      "D");
        return false;
    }
    // A document the other user confirmed, refused or voided takes no more changes: a merge would end in
    // an edit the window refuses, so the refusal stands as told and this user's typing stays.
    if (const data::Field* code = ConfirmFieldRef(); code && theirs.Exists) {
        for (size_t i = 0; i < masterFields.size() && i < theirs.Master.size(); ++i) {
            if (masterFields[i] == code &&
                TConfirmRules::Evaluate({true, true, VarToStr(theirs.Master[i])}).Locked) {
                SetStatusText(1, LangText("TfrmDouble", "sConflictLocked",
                                          Gbk("其他用户已审核或作废这笔资料，不能再合并修改。")));
                return false;
            }
        }
    }
    bool again = false;
    for (;;) {
        // The merge keeps the three versions; another round takes this user's two back from it.
        TDocumentMerge merge(std::move(base), std::move(theirs), std::move(mine), renumbered, width);
        TDocumentImage merged;
        {
            TfrmConflictReview review(this, merge, masterFields, lineFields, again);
            if (ui::ExecModal(review) != QDialog::Accepted) {
                return false;
            }
            merged = merge.Result();
        }
        // The other user may have saved again while this user was deciding: then the review starts over
        // on that version, and the window is still as the refusal left it.
        TDocumentImage now;
        try {
            const ui::WaitCursor wait;
            now = dm->SavedDocumentImage(condition);
        } catch (const std::exception& error) {
            WriteAlertLog(
                "DoubleCF",
                std::string("The conflict review could not read the saved document: ") + error.what(), "D");
            return false;
        }
        if (!SameDocument(now, merge.Theirs())) {
            base = merge.Base();
            mine = merge.Mine();
            theirs = std::move(now);
            again = true;
            continue;
        }

        // This user's unsent edit gives way to the saved version (with its stamps), read into the window,
        // and the merged document is written over it.
        const ui::WaitCursor wait;
        main.Cancel();
        main.CancelUpdates();
        SetEditState(TEditState::Browse);
        AllowBodyKeys(false, false);
        EndLineHistory();
        if (!merge.TheirsDeleted()) {
            ApplyCondition(main, condition, std::string());
        }
        if (merge.TheirsDeleted() || main.IsEmpty()) {
            // Nothing is left to edit (deleted, perhaps just now): the version the user accepted becomes a
            // new document, saved by the next F12 (the Add empties the list of the deleted one).
            if (!DoAdd(true)) {
                return false;
            }
            dm->WriteDocumentImage(merged);
            SetStatusText(1,
                          LangText("TfrmDouble", "sConflictAsNew",
                                   Gbk("其他用户已删除这笔资料；您的版本已放入新增的单据，按 F12 保存。")));
        } else {
            if (!DoEdit()) {
                return false;
            }
            dm->WriteDocumentImage(merged);
            SetStatusText(1, LangText("TfrmDouble", "sConflictMerged",
                                      Gbk("已合并其他用户的更改，按 F12 保存合并后的单据。")));
        }
        LastSaveFailed = false;
        pgHeadChange();
        return true;
    }
}

} // namespace corvane
