/*
 * Builds and runs the options dialog: two pages of check boxes, a category list that switches
 * between the number and money panels, and OK and Cancel buttons. Execute calls Prepare, which
 * loads the user's settings into the boxes and takes a snapshot, then spins a local event loop
 * until the dialog hides. OK passes the snapshot and the current boxes to SaveOptionChoices, so
 * only the changed choices are written. Cancel or the window's close button leave m_accepted
 * false. The four number boxes redraw both samples on every toggle through
 * TOptionCheckBox::OnToggled.
 */
#include "module/settings/OptionsCF.h"

#include "module/data/NumberDisplay.h"
#include "platform/suite/GbText.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace corvane {

namespace {

// A box whose every change of state, also through its Alt shortcut, is announced.
class TOptionCheckBox : public controls::TBitCheckBox {
  public:
    using controls::TBitCheckBox::TBitCheckBox;
    // Called after the base toggle, so the handler already sees the new checked state; when it is
    // empty, nothing more happens.
    std::function<void()> OnToggled;
    void Toggle() override {
        controls::TBitCheckBox::Toggle();
        if (OnToggled) {
            OnToggled();
        }
    }
};

// The value shown in both samples. The quantity sample always uses 3 decimals, while the money
// sample uses MoneyDigits.
constexpr double kSampleValue = 9999999.9;
constexpr int kQuantitySampleDigits = 3;

} // namespace

// Turns a UTF-8 caption literal into the dialog's QString through GbText, ConvertString and Text;
// every caption in the constructor goes this way.
QString TfrmOptions::Caption(const char* utf8) const {
    return Text(ConvertString(GbText(utf8)));
}

TfrmOptions::TfrmOptions(TfrmRadical* owner) : TfrmKtDialog(owner) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // Every check box of the dialog is made here as a TOptionCheckBox, and the cast that wires
    // OnToggled further down depends on it.
    const auto makeBox = [this](QWidget* parent, const char* name, const char* caption, bool checked) {
        auto* box = new TOptionCheckBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        box->SetCaption(Caption(caption));
        box->SetChecked(checked);
        box->setFocusPolicy(Qt::StrongFocus);
        box->setMinimumHeight(20);
        return box;
    };
    // Makes the red note shown beside the colour management and fuzzy input boxes.
    const auto makeNote = [this](QWidget* parent, const char* name) {
        auto* note = new QLabel(Caption("(下次开启生效)"), parent);
        note->setObjectName(QString::fromLatin1(name));
        note->setStyleSheet(QStringLiteral("color: red"));
        return note;
    };

    // Kept hidden; it only carries the dialog title, which Prepare takes from its first line.
    mmoMsg = new QPlainTextEdit(this);
    mmoMsg->setObjectName(QStringLiteral("mmoMsg"));
    mmoMsg->setPlainText(Text(GbText("选项")));
    mmoMsg->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    pgMain = new controls::TExtPageControl(this);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    layout->addWidget(pgMain);

    // ---- general page ----
    tsGeneral = new controls::TTabSheet(pgMain, QStringLiteral("tsGeneral"), Caption("常规"));
    auto* general = new QVBoxLayout(tsGeneral);
    chkKeepOnAdd = makeBox(tsGeneral, "chkKeepOnAdd", "保存后继续录入下一笔(&N)", true);
    chkFocusPageOne = makeBox(tsGeneral, "chkFocusPageOne", "修改时转至第一页(&F)", true);
    chkColorManage = makeBox(tsGeneral, "chkColorManage", "启用颜色管理", false);
    chkFastInput = makeBox(tsGeneral, "chkFastInput", "启用模糊输入", true);
    lblColorManageNote = makeNote(tsGeneral, "lblColorManageNote");
    lblFastInputNote = makeNote(tsGeneral, "lblFastInputNote");
    general->addWidget(chkKeepOnAdd);
    general->addWidget(chkFocusPageOne);
    // Each of these two boxes shares a row with its note. The box gets stretch 1, so the note
    // stays at the right edge.
    for (const auto& [box, note] : {std::pair<QWidget*, QWidget*>{chkColorManage, lblColorManageNote},
                                    std::pair<QWidget*, QWidget*>{chkFastInput, lblFastInputNote}}) {
        auto* row = new QHBoxLayout();
        row->addWidget(box, 1);
        row->addWidget(note);
        general->addLayout(row);
    }
    general->addStretch();

    // ---- display page ----
    tsDisplay = new controls::TTabSheet(pgMain, QStringLiteral("tsDisplay"), Caption("显示"));
    auto* display = new QVBoxLayout(tsDisplay);
    auto* upper = new QHBoxLayout();
    auto* typeColumn = new QVBoxLayout();
    lblType = new QLabel(Caption("分类(&C)"), tsDisplay);
    lblType->setObjectName(QStringLiteral("lblType"));
    lstType = new QListWidget(tsDisplay);
    lstType->setObjectName(QStringLiteral("lstType"));
    lstType->addItem(Caption("数值"));
    lstType->addItem(Caption("金额"));
    lstType->setMaximumWidth(100);
    // Makes the Alt shortcut in the label's caption move the focus to the list.
    lblType->setBuddy(lstType);
    typeColumn->addWidget(lblType);
    typeColumn->addWidget(lstType);
    upper->addLayout(typeColumn);

    auto* panels = new QVBoxLayout();
    // Builds one of the two display panels. It hands its sample label and two boxes back through
    // the reference parameters, so the members are set once it returns.
    const auto makePanel = [&](const char* name, const char* thousand, QLabel*& sample,
                               controls::TBitCheckBox*& thousandBox, controls::TBitCheckBox*& zeroBox,
                               const char* thousandName, const char* zeroName) {
        auto* panel = new QWidget(tsDisplay);
        panel->setObjectName(QString::fromLatin1(name));
        auto* column = new QVBoxLayout(panel);
        auto* example = new QGroupBox(Caption("示例"), panel);
        auto* exampleLayout = new QVBoxLayout(example);
        sample = new QLabel(example);
        sample->setObjectName(QString::fromLatin1(name) + QStringLiteral("Sample"));
        exampleLayout->addWidget(sample);
        column->addWidget(example);
        thousandBox = makeBox(panel, thousandName, thousand, true);
        zeroBox = makeBox(panel, zeroName, "小数位自动补零(&Z)", true);
        column->addWidget(thousandBox);
        column->addWidget(zeroBox);
        column->addStretch();
        panels->addWidget(panel);
        return panel;
    };
    pnlNumber = makePanel("pnlNumber", "使用(,)千位分隔符(&U)", lblNumberSample, chkNumberThousand,
                          chkNumberAutoZero, "chkNumberThousand", "chkNumberAutoZero");
    pnlMoney = makePanel("pnlMoney", "使用千位分隔符(,)(&U)", lblMoneySample, chkMoneyThousand,
                         chkMoneyAutoZero, "chkMoneyThousand", "chkMoneyAutoZero");
    // Overwrites the names makePanel gave the sample labels ("pnlNumberSample" and
    // "pnlMoneySample").
    lblNumberSample->setObjectName(QStringLiteral("lblNumberSample"));
    lblMoneySample->setObjectName(QStringLiteral("lblMoneySample"));
    upper->addLayout(panels, 1);
    display->addLayout(upper);
    lblNote = new controls::TDBLabel(tsDisplay);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->SetCaption(Caption("数值格式用于一般数字的表示。\r\n金额格式则提供了单价、金额的专用格式\r\n"));
    display->addWidget(lblNote);

    // ---- buttons ----
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    btnOK = new QPushButton(Caption("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Caption("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    // Only the number and money boxes redraw the samples. The static_cast holds because makeBox
    // made each of them.
    for (controls::TBitCheckBox* box :
         {chkNumberThousand, chkNumberAutoZero, chkMoneyThousand, chkMoneyAutoZero}) {
        static_cast<TOptionCheckBox*>(box)->OnToggled = [this] { DrawSamples(); };
    }
    // Each handler runs inside ui::RunGuarded.
    connect(lstType, &QListWidget::currentRowChanged, this,
            [this] { ui::RunGuarded([this] { lstTypeClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnCancelClick(); }); });

    // Two separate focus chains, one for each page.
    setTabOrder(chkKeepOnAdd, chkFocusPageOne);
    setTabOrder(chkFocusPageOne, chkColorManage);
    setTabOrder(chkColorManage, chkFastInput);
    setTabOrder(lstType, chkNumberThousand);
    setTabOrder(chkNumberThousand, chkNumberAutoZero);
    setTabOrder(chkNumberAutoZero, chkMoneyThousand);
    setTabOrder(chkMoneyThousand, chkMoneyAutoZero);
    resize(420, 300);
}

void TfrmOptions::Prepare() {
    // Reset here so that closing through the window's close button, which reaches neither button
    // handler, reports not accepted.
    m_accepted = false;
    // The caption is the first line of the hidden memo, in the window's code page.
    const std::string memo = ui::FromQString(mmoMsg->toPlainText());
    // Cuts at the first CR or LF. With neither present, find_first_of gives npos and substr takes
    // the whole text.
    setWindowTitle(Text(ConvertString(memo.substr(0, memo.find_first_of("\r\n")))));
    pgMain->setCurrentWidget(tsGeneral);
    // When the row is already 0 from an earlier run, no change signal fires, so lstTypeClick is
    // also called explicitly below.
    lstType->setCurrentRow(0);

    // Starts from the boxes as they stand, so without a broker the input boxes keep their current
    // states.
    TOptionChoices choices = Choices();
    LoadNumberSettings(Broker, choices.Number);
    if (Broker != nullptr) {
        choices.Input = LoadInputSettings(Broker);
        if (OwnerWindow() != nullptr) {
            const std::string local = Trim(Broker->GetParam("sys003"));
            // An empty sys003 parameter or a negative digit count falls back to 2: "" gives -1,
            // which becomes 2, while 4 stays 4. Without an owner window, MoneyDigits keeps its
            // last value.
            const int digits = local.empty() ? -1 : ReadCurrencySetting(*Broker, local).MoneyDigits;
            MoneyDigits = digits >= 0 ? digits : 2;
        }
    }
    SetChoices(choices);
    lstTypeClick();
    DrawSamples();
    // Taken from the boxes after SetChoices, so only the changes the user makes from here on count
    // as differences on OK.
    m_snapshot = Choices();
}

bool TfrmOptions::Execute() {
    Prepare();
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    // Blocks until close() or the close button hides the dialog; the application-modal flag keeps
    // other windows from taking input meanwhile.
    while (isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return m_accepted;
}

TOptionChoices TfrmOptions::Choices() const {
    TOptionChoices choices;
    choices.Input.KeepOnAdd = chkKeepOnAdd->Checked();
    choices.Input.FocusPageOne = chkFocusPageOne->Checked();
    choices.Input.ColorManage = chkColorManage->Checked();
    choices.Input.FastInput = chkFastInput->Checked();
    choices.Number.QuantityThousand = chkNumberThousand->Checked();
    choices.Number.QuantityAutoZero = chkNumberAutoZero->Checked();
    choices.Number.MoneyThousand = chkMoneyThousand->Checked();
    choices.Number.MoneyAutoZero = chkMoneyAutoZero->Checked();
    return choices;
}

void TfrmOptions::SetChoices(const TOptionChoices& choices) {
    chkKeepOnAdd->SetChecked(choices.Input.KeepOnAdd);
    chkFocusPageOne->SetChecked(choices.Input.FocusPageOne);
    chkColorManage->SetChecked(choices.Input.ColorManage);
    chkFastInput->SetChecked(choices.Input.FastInput);
    chkNumberThousand->SetChecked(choices.Number.QuantityThousand);
    chkNumberAutoZero->SetChecked(choices.Number.QuantityAutoZero);
    chkMoneyThousand->SetChecked(choices.Number.MoneyThousand);
    chkMoneyAutoZero->SetChecked(choices.Number.MoneyAutoZero);
}

void TfrmOptions::DrawSamples() {
    lblNumberSample->setText(Text(FormatNumberText(
        kSampleValue, kQuantitySampleDigits, chkNumberThousand->Checked(), chkNumberAutoZero->Checked())));
    lblMoneySample->setText(Text(FormatNumberText(kSampleValue, MoneyDigits, chkMoneyThousand->Checked(),
                                                  chkMoneyAutoZero->Checked())));
}

void TfrmOptions::lstTypeClick() {
    // Row 1 shows the money panel; row 0, and no selection (-1), show the number panel.
    const bool money = lstType->currentRow() == 1;
    pnlNumber->setVisible(!money);
    pnlMoney->setVisible(money);
}

void TfrmOptions::btnOKClick() {
    // Writes before marking the dialog accepted. Errors of single writes are swallowed inside
    // SaveOptionChoices.
    SaveOptionChoices(Broker, m_snapshot, Choices());
    m_accepted = true;
    close();
}

void TfrmOptions::btnCancelClick() {
    m_accepted = false;
    close();
}

void TfrmOptions::showEvent(QShowEvent* event) {
    TfrmKtDialog::showEvent(event);
    // Only a show started by the program is centred, not a spontaneous one sent by the window
    // system. The dialog's centre is placed on the centre of the primary screen's available area.
    if (!event->spontaneous()) {
        if (QScreen* screen = QApplication::primaryScreen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }
}

} // namespace corvane
