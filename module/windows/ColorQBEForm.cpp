/*
 * Builds and runs the colour filter dialog. The constructor lays out the switch, one coloured box
 * per condition inside a scroll area, and the OK and Cancel buttons. Execute loads the switch and
 * the ticks, runs the dialog modally and, on acceptance, hands back the conditions that OkClick
 * filled from the boxes. Each toggle of the switch runs ColourManageChanged, which disables and
 * unticks the boxes while it is off, so with management off every condition comes back unticked.
 * OkClick stores the switch through the broker only when it differs from the value Execute was
 * given.
 */
#include "module/windows/ColorQBEForm.h"

#include "contracts/HostContract.h"
#include "module/boundary/Brokers.h"
#include "module/settings/NumberFormats.h"
#include "module/windows/KTForm.h"
#include "platform/suite/GbText.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/Responder.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The user-define key under which the switch is stored, once for all programs and once for this
// program.
constexpr const char* kColourManageKeyPath = "InputSettings003/IsColorManage";

// A box whose every change of state, by mouse, Space or its Alt key, is announced.
class TSwitchBox : public controls::TBitCheckBox {
  public:
    using controls::TBitCheckBox::TBitCheckBox;
    std::function<void()> OnToggled;
    // The base toggle runs first, so the handler reads the new Checked state.
    void Toggle() override {
        controls::TBitCheckBox::Toggle();
        if (OnToggled) {
            OnToggled();
        }
    }
};

} // namespace

// The literal goes through GbText and then through the owner's ConvertString; without an owner the
// GbText result is used as it is.
QString TColorQBEForm::Caption(const char* utf8) const {
    const std::string text = GbText(utf8);
    return TKtForm::Text(m_owner ? m_owner->ConvertString(text) : text);
}

TColorQBEForm::TColorQBEForm(TKtForm* owner, TBrokers* broker, const TColorConditions& conditions)
    : QDialog(owner), Conditions(conditions), m_owner(owner), m_broker(broker) {
    setObjectName(QStringLiteral("ColorQBEForm"));
    setWindowTitle(Caption("颜色筛选"));
    setFont(TKtForm::SuiteFont());
    auto* layout = new QVBoxLayout(this);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(12, 4, 4, 0);
    auto* manage = new TSwitchBox(pnlTop);
    chkColorManage = manage;
    chkColorManage->setObjectName(QStringLiteral("chkColorManage"));
    chkColorManage->SetCaption(Caption("启用颜色管理(&E)"));
    chkColorManage->setFocusPolicy(Qt::StrongFocus);
    chkColorManage->setMinimumHeight(20);
    manage->OnToggled = [this] { ColourManageChanged(); };
    top->addWidget(chkColorManage);
    layout->addWidget(pnlTop);

    boxMain = new QScrollArea(this);
    boxMain->setObjectName(QStringLiteral("boxMain"));
    auto* boxes = new QWidget(boxMain);
    boxes->setObjectName(QStringLiteral("pnlBoxes"));
    const QFontMetrics metrics(font());
    int width = 0;
    int index = 0;
    // Boxes are placed by hand, 20 pixels apart from y = 5, and their order matches Conditions, so
    // Execute and OkClick can pair them by index.
    for (const TColorCondition& condition : Conditions) {
        auto* box = new controls::TBitCheckBox(boxes);
        box->setObjectName(QStringLiteral("chkColor%1").arg(index));
        const QString caption = TKtForm::Text(m_owner ? m_owner->ConvertString(condition.Msg) : condition.Msg);
        box->SetCaption(caption);
        box->setFocusPolicy(Qt::StrongFocus);
        // The box is as wide as its caption with room for the check mark.
        box->setGeometry(20, index * 20 + 5,
                         metrics.horizontalAdvance(caption) + 3 * metrics.horizontalAdvance(QLatin1Char('0')) + 4 +
                             box->GlyphOf(controls::cbChecked).width(),
                         18);
        // A colour that cannot be read is left out: the box keeps the dialog's colours.
        if (const std::optional<QColor> background = DefinitionColour(condition.BkColor)) {
            box->SetColor(*background);
        }
        if (const std::optional<QColor> fontColour = DefinitionColour(condition.ColorX)) {
            QPalette colours = box->palette();
            colours.setColor(QPalette::WindowText, *fontColour);
            box->setPalette(colours);
        }
        // QRect::right() is left + width - 1. For example, a 60-pixel caption with a 7-pixel '0'
        // and a 13-pixel glyph gives a 98-pixel box ending at 117, so the panel needs 137.
        width = std::max(width, box->geometry().right() + 20);
        Boxes.push_back(box);
        ++index;
    }
    // The panel is at least 260 wide and as tall as the rows. With 3 boxes it is 70 high.
    boxes->resize(std::max(width, 260), index * 20 + 10);
    boxMain->setWidget(boxes);
    // The visible area is clamped to 260–480 (+4) wide and at most 300 high, so 15 or more boxes
    // scroll. With 3 boxes the minimum height is 74.
    boxMain->setMinimumSize(std::min(std::max(width, 260), 480) + 4, std::min(index * 20 + 14, 300));
    layout->addWidget(boxMain, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    BBOK = new QPushButton(Caption("确定(&O)"), this);
    BBOK->setObjectName(QStringLiteral("BBOK"));
    BBOK->setDefault(true);
    BBCancel = new QPushButton(Caption("取消(&C)"), this);
    BBCancel->setObjectName(QStringLiteral("BBCancel"));
    buttons->addWidget(BBOK);
    buttons->addWidget(BBCancel);
    layout->addLayout(buttons);
    ui::ConnectGuarded(BBOK, &QPushButton::clicked, this, [this] { OkClick(); });
    ui::ConnectGuarded(BBCancel, &QPushButton::clicked, this, [this] { reject(); });
}

bool TColorQBEForm::Execute(bool on, TColorConditions& conditions) {
    // SetChecked here is not assumed to fire OnToggled, so ColourManageChanged is called
    // explicitly below.
    chkColorManage->SetChecked(on);
    m_initialManage = on;
    // The caller's conditions are copied in. They are written back only on OK, so Cancel leaves
    // `conditions` untouched.
    Conditions = conditions;
    for (size_t i = 0; i < Boxes.size() && i < Conditions.size(); ++i) {
        Boxes[i]->SetChecked(Conditions[i].Checked);
    }
    // Runs after the ticks are set so that, with the switch off, the ticks just loaded are cleared
    // again.
    ColourManageChanged();
    if (!Boxes.empty() && on) {
        Boxes.front()->setFocus();
    } else {
        chkColorManage->setFocus();
    }
    // Esc, Cancel and closing the window all land here and answer false.
    if (ui::ExecModal(*this) != QDialog::Accepted) {
        return false;
    }
    conditions = Conditions;
    return true;
}

void TColorQBEForm::ColourManageChanged() {
    const bool on = chkColorManage->Checked();
    boxMain->setEnabled(on);
    if (!on) {
        for (controls::TBitCheckBox* box : Boxes) {
            box->SetChecked(false);
        }
    }
}

void TColorQBEForm::OkClick() {
    for (size_t i = 0; i < Boxes.size() && i < Conditions.size(); ++i) {
        Conditions[i].Checked = Boxes[i]->Checked();
    }
    const bool on = chkColorManage->Checked();
    // Without a broker, for example when the dialog is tested alone, nothing is stored, but the
    // ticks are still accepted.
    if (on != m_initialManage && m_broker) {
        const std::string value = on ? "True" : "False";
        // The switch holds for all programs. The program's own setting (the options dialog writes one)
        // would hide that one the next time this program opens, so it is written too.
        for (const std::string& program : {std::string(kAllProgramsCode), m_broker->ProgramID}) {
            // Each program code is tried on its own, so a failure for one does not skip the other.
            try {
                m_broker->CallCounter(contract::host::SetUserDefine,
                                      VarArrayOf({Variant(m_broker->CompanyID), Variant(m_broker->UserID),
                                                  Variant(program), Variant(std::string(kColourManageKeyPath)),
                                                  Variant(value)}));
            } catch (const std::exception&) {
                // A switch that could not be stored keeps its old value; the dialog says nothing.
            }
        }
    }
    accept();
}

} // namespace corvane
