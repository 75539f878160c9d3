/*
 * Builds and runs the dialog that asks for a workflow send's urgency and contact. The constructor
 * places the controls at fixed positions and runs each button handler through ui::RunGuarded.
 * Prepare resets the results and presets the contact; Execute then shows the window and processes
 * events until it is hidden. btnOKClick checks the contact and stores both results before closing,
 * and btnCancelClick closes with m_accepted false, which Execute returns. Execute does not reset
 * the results itself, so Prepare belongs before each run.
 */
#include "module/windows/SetWDINFO.h"

#include "module/boundary/Brokers.h"
#include "module/controls/GSpeedButton.h"
#include "platform/suite/GbText.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/UiText.h"

#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvane {

namespace {

// The users, by code: what the contact is looked up in and checked against.
constexpr const char* kUserTable = "KTCMA";
constexpr const char* kUserKind = "01";

} // namespace

TfrmSetWDINFO::TfrmSetWDINFO(TfrmRadical* owner) : TfrmKtDialog(owner) {
    setObjectName(QStringLiteral("frmSetWDINFO"));
    setWindowTitle(Text(ConvertString(GbText("传送表单信息"))));
    lbl01 = new QLabel(Text(ConvertString(GbText("急件"))), this);
    lbl01->setObjectName(QStringLiteral("lbl01"));
    cbo01 = new QComboBox(this);
    cbo01->setObjectName(QStringLiteral("cbo01"));
    // The third item is a blank entry; since the urgency is the index plus one, choosing it gives
    // 3.
    for (const char* item : {"1.一般", "2.急件", " "}) {
        cbo01->addItem(Text(ConvertString(GbText(item))));
    }
    lbl01->setBuddy(cbo01);
    lbl02 = new QLabel(Text(ConvertString(GbText("表单关系人"))), this);
    lbl02->setObjectName(QStringLiteral("lbl02"));
    ed02 = new QLineEdit(this);
    ed02->setObjectName(QStringLiteral("ed02"));
    ed02->setMaxLength(10);
    lbl02->setBuddy(ed02);
    F2Button1 = new controls::TF2Button(this);
    F2Button1->setObjectName(QStringLiteral("F2Button1"));
    F2Button1->SetGlyphIndex(39);
    F2Button1->setToolTip(Text(ConvertString(GbText("人员信息查询"))));
    btnOK = new QPushButton(Text(ConvertString(GbText("审核"))), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Text(ConvertString(GbText("取消"))), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnCancelClick(); }); });
    setTabOrder(cbo01, ed02);
    setTabOrder(ed02, btnOK);
    setTabOrder(btnOK, btnCancel);
    resize(300, 118);
    lbl01->setGeometry(14, 16, 76, 22);
    cbo01->setGeometry(96, 16, 120, 22);
    lbl02->setGeometry(14, 46, 76, 22);
    ed02->setGeometry(96, 46, 120, 22);
    F2Button1->SetF2Control(ed02);
    F2Button1->Place();
    btnOK->setGeometry(96, 82, 80, 26);
    btnCancel->setGeometry(186, 82, 80, 26);
}

void TfrmSetWDINFO::Prepare(const std::string& userID) {
    // All three results are reset so a reused dialog never reports the previous run's choice.
    m_accepted = false;
    m_urgency = 1;
    m_contact.clear();
    cbo01->setCurrentIndex(0);
    ed02->setText(Text(userID));
    cbo01->setFocus();
}

// The local loop blocks until the window is hidden by either button or any other close.
// ApplicationModal keeps input from other windows meanwhile, and WaitForMoreEvents makes the loop
// sleep instead of spin.
bool TfrmSetWDINFO::Execute() {
    setWindowModality(Qt::ApplicationModal);
    show();
    cbo01->setFocus();
    QEventLoop loop;
    while (isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return m_accepted;
}

// F2 in ed02 or on its button runs the user lookup, writing the chosen code into ed02, then
// returns focus there; the key is left unchanged.
void TfrmSetWDINFO::OnF2Key(int&, QWidget* control) {
    if (control == ed02 || control == F2Button1) {
        LookupEdits({ed02}, kUserTable, kUserKind, Variant());
        ed02->setFocus();
    }
}

void TfrmSetWDINFO::btnOKClick() {
    const std::string contact = Trim(ui::FromQString(ed02->text()));
    if (contact.empty()) {
        // Without a broker no message appears, but the dialog still refuses and refocuses the
        // edit.
        if (Broker) {
            std::string label = ui::FromQString(lbl02->text());
            Broker->ShowMsg("E", "000003", {Variant(label)}, false);
        }
        ed02->setFocus();
        return;
    }
    // A contact who is not a user is named (the check's own message) and the dialog stays.
    if (CheckEdits({ed02}, "E", Variant(), kUserTable, kUserKind) != 1) {
        ed02->setFocus();
        return;
    }
    // Index 0 gives 1, index 1 gives 2, and the blank item gives 3; the contact is stored trimmed.
    m_urgency = cbo01->currentIndex() + 1;
    m_contact = contact;
    m_accepted = true;
    close();
}

void TfrmSetWDINFO::btnCancelClick() {
    m_accepted = false;
    close();
}

} // namespace corvane
