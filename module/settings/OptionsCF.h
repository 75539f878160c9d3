// TfrmOptions, the options dialog of a work window: how adding and editing
// behave (keep on add, focus page one), colour management and fuzzy input
// (both taking effect the next time the program opens), and how numbers
// and amounts are shown (thousand separators, trailing zeros) with a sample
// of each. It reads the user's settings through the host's user-define
// service when it is prepared and, on OK, writes only what changed.
//
// Keyboard: Alt with the underlined letter reaches a box or the category
// list, Space toggles a box, Enter moves on (and presses a focused
// button), Esc cancels.
#pragma once

#include "module/controls/BtChkBox.h"
#include "module/controls/DBLabel.h"
#include "module/controls/ExtPageControl.h"
#include "module/settings/OptionSettings.h"
#include "module/windows/KtDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace corvane {

class TfrmOptions : public TfrmKtDialog {
    Q_OBJECT

  public:
    explicit TfrmOptions(TfrmRadical* owner);

    // ---- components ----
    QPlainTextEdit* mmoMsg;
    controls::TExtPageControl* pgMain;
    controls::TTabSheet* tsGeneral;
    controls::TTabSheet* tsDisplay;
    controls::TBitCheckBox* chkKeepOnAdd;
    controls::TBitCheckBox* chkFocusPageOne;
    controls::TBitCheckBox* chkColorManage;
    controls::TBitCheckBox* chkFastInput;
    QLabel* lblColorManageNote;
    QLabel* lblFastInputNote;
    QLabel* lblType;
    QListWidget* lstType;
    QWidget* pnlNumber;
    QWidget* pnlMoney;
    QLabel* lblNumberSample;
    QLabel* lblMoneySample;
    controls::TBitCheckBox* chkNumberThousand;
    controls::TBitCheckBox* chkNumberAutoZero;
    controls::TBitCheckBox* chkMoneyThousand;
    controls::TBitCheckBox* chkMoneyAutoZero;
    controls::TDBLabel* lblNote;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The money decimals of the local currency for the amount sample; 2 without a work window.
    int MoneyDigits = 2;

    // Shows the dialog modally; true when it was closed with OK (the choices are written then).
    bool Execute();
    // What Execute does before the dialog appears: caption, first page, the user's settings, samples.
    void Prepare();
    // The boxes as they stand: what the owner reads after the dialog closed.
    TOptionChoices Choices() const;
    // The choices when the dialog was prepared.
    const TOptionChoices& Snapshot() const { return m_snapshot; }
    bool Accepted() const { return m_accepted; }

  public slots:
    void btnOKClick();
    void btnCancelClick();
    void lstTypeClick();
    void DrawSamples();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void SetChoices(const TOptionChoices& choices);
    QString Caption(const char* utf8) const;

    TOptionChoices m_snapshot;
    bool m_accepted = false;
};

} // namespace corvane
