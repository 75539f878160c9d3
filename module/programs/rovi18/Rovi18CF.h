// TfrmRovi18, the identity-type window: the header panel pnlHead, the head
// pages pgHead (tbsHead1 "详细字段" with the edits of the type, tbsUDF for
// the user-defined fields, tbsBrowse "信息浏览" with the list gdHead), the
// line page pgBody with the grid gdBody1 and the footer panel pnlFoot.
//
// The window is a master-detail window (TfrmDouble) and applies the
// company's layout document for the program when it is first shown. The line
// grid edits the item, the base and the remark through lookup cells (F2 or
// the cell's button opens the work center's lookup window) and the decimals
// and rounding through drop-down lists that show a text and store a code.
// The commands and states come with the master-detail window.
#pragma once

#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/controls/KtcEdit.h"
#include "module/programs/rovi18/Rovi18CD.h"
#include "module/settings/MT_Doc.h"
#include "module/windows/DoubleCF.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <memory>

namespace corvane {

class TfrmRovi18 : public TfrmDouble {
    Q_OBJECT

public:
    explicit TfrmRovi18(QWidget* parent = nullptr);
    ~TfrmRovi18() override;

    TdmRovi18& dm() const { return *static_cast<TdmRovi18*>(DataModule()); }

    void ApplyLayout() override;
    void InitSettings() override;
    void SetupForm() override;
    void OnF2Key(int& key, QWidget* control) override;

    // Sets up the columns of the line grid: lookup cells and drop-down lists.
    void SetupBodyColumns();
    static void FitColumnTexts(ui::DBGrid& grid);
    // The hint of a line-grid column's lookup ("[F2]津贴扣款信息查询" for the item); empty for the others.
    QString BodyColumnHint(const std::string& fieldName) const;

    controls::TKtDBEdit* edNA001;
    controls::TKtDBEdit* edNA002;
    controls::TKtBtnDBEdit* edNA003;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The viewport of gdBody1 whose hover hints this window answers; the window also filters events of
    // other objects (the root's key preview), some before the grid exists or after it is gone.
    QPointer<QWidget> m_bodyViewport;
    bool m_layoutApplied = false;
};

// The window class the controller creates.
IProgramWindow* NewRovi18Window();

} // namespace corvane
