// TColorQBEForm, the colour filter dialog of a work window: one box per colour
// condition of the browse list (in the condition's colours, captioned with
// its name), ticked for the conditions the list is to show, and the user's
// switch "启用颜色管理" above them. On OK the ticks go back to the window,
// which reloads its list with the ticked conditions; a changed switch is
// stored for all programs.
//
// Keyboard: Tab moves through the switch, the boxes and the buttons, Space
// ticks a box, Enter is OK and Esc cancels.
#pragma once

#include "module/controls/BtChkBox.h"
#include "module/windows/ColourComponents.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;
class QScrollArea;

namespace corvane {

class TBrokers;
class TKtForm;

class TColorQBEForm : public QDialog {
    Q_OBJECT

  public:
    // The dialog for `conditions`; `owner` converts its texts, `broker` stores the switch (either may be
    // null in a test of the dialog alone).
    TColorQBEForm(TKtForm* owner, TBrokers* broker, const TColorConditions& conditions);

    QWidget* pnlTop;
    controls::TBitCheckBox* chkColorManage;
    QScrollArea* boxMain;
    std::vector<controls::TBitCheckBox*> Boxes;
    QPushButton* BBOK;
    QPushButton* BBCancel;
    // The dialog's own copy of the conditions.
    TColorConditions Conditions;

    // Shows the dialog with colour management `on` and the ticks of `conditions`; on OK the ticks are
    // copied back into `conditions` and true is answered.
    bool Execute(bool on, TColorConditions& conditions);
    bool IsColourManageOn() const { return chkColorManage->Checked(); }

  private:
    QString Caption(const char* utf8) const;
    // The boxes follow the switch: disabled, and unticked, while it is off.
    void ColourManageChanged();
    void OkClick();

    TKtForm* m_owner;
    TBrokers* m_broker;
    bool m_initialManage = false;
};

} // namespace corvane
