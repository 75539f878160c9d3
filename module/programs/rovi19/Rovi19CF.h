// TfrmRovi19, the window of the payroll adjustment documents: the document's
// number (given by the server), date, identity type and remark on the first
// head page with its confirmation code and date (shown, not typed), the
// lines below. It names its confirmation fields, so the window confirms and
// cancels documents through the transaction manager, voids and restores
// them, and does both as a batch over the selected documents. It names its
// sign-off status field (QA007, shown, not typed): where the company signs
// off, documents go to the workflow by the program's rules. It offers the
// copy of a document: F2 on the source key lists the documents, F2 on the new
// key proposes the next free number.
#pragma once

#include "module/controls/KtcEdit.h"
#include "module/programs/rovi19/Rovi19CD.h"
#include "module/windows/DoubleCF.h"

namespace corvane {

class TfrmRovi19 : public TfrmDouble {
    Q_OBJECT

public:
    explicit TfrmRovi19(QWidget* parent = nullptr);
    ~TfrmRovi19() override;

    TdmRovi19& dm() const { return *static_cast<TdmRovi19*>(DataModule()); }

    void InitSettings() override;
    void SetupForm() override;
    // A new document is numbered by the server when it is saved.
    bool DoAdd(bool clearKept) override;
    // F2 in the copy dialog: the documents to copy from, or the next free number for the new one.
    void CopyKeyLookup(int& key, QWidget* control) override;

    controls::TKtDBEdit* edQA001;
    controls::TKtDBEdit* edQA002;
    controls::TKtDBEdit* edQA003;
    controls::TKtDBEdit* edQA004;
    controls::TKtDBEdit* edQA005;
    controls::TKtDBEdit* edQA006;
    controls::TKtDBEdit* edQA007;
};

IProgramWindow* NewRovi19Window();

} // namespace corvane
