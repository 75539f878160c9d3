/*
 * Asks for the name of a query scheme and reports whether that name should replace a stored
 * scheme. Ask clears the results and runs the dialog modally. It returns true only when the dialog
 * was accepted with a name. The OK handler trims the name and refuses an empty one. It then asks
 * the optional Exists callback whether the name is taken and, if so, asks the user before
 * replacing. Only then does it set Name and Replace and close the dialog. All built-in texts go
 * through m_shown before they are shown.
 */
#include "module/query/DocuConditionCF.h"

#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace corvane {

namespace {

// Creates a push button on the parent and gives it an object name so it can be found.
QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

TfrmDocuCondition::TfrmDocuCondition(QWidget* parent, const QString& caption, TextSource shown)
    : QDialog(parent), m_shown(std::move(shown)) {
    setObjectName("frmDocuCondition");
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    // Every built-in text, like this one, passes through m_shown rather than being shown directly.
    auto* label = new QLabel(m_shown("方案名"), this);
    label->setObjectName("lblCondition");
    edConName = new QLineEdit(this);
    edConName->setObjectName("edConName");
    // Scheme names are limited to 20 characters.
    edConName->setMaxLength(20);
    label->setBuddy(edConName);
    btnOk = Button(this, "btnOk", m_shown("确定"));
    btnCancel = Button(this, "btnCancel", m_shown("取消"));
    btnOk->setDefault(true);
    layout->addWidget(label);
    layout->addWidget(edConName);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    ui::ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfrmDocuCondition::BtnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDocuCondition::BtnOkClick() {
    const std::string name = Trim(ui::FromQString(edConName->text()));
    // Replace is reset on every click, so an earlier attempt cannot leave it set.
    Replace = false;
    if (name.empty()) {
        ui::ShowMessageDialog({m_shown("方案名不可空白!"), ui::MsgDlgType::Warning, {ui::mbOK}});
        edConName->setFocus();
        return;
    }
    // Exists is optional. When it is unset, every name is taken as new and nothing is replaced.
    if (Exists && Exists(name)) {
        const int answer = ui::ShowMessageDialog({m_shown("此方案名已存在！是否将原来的方案替换为此方案?"),
                                                  ui::MsgDlgType::Confirmation,
                                                  {ui::mbYes, ui::mbNo}});
        // Any answer other than Yes keeps the dialog open, with the focus back on the name.
        if (answer != ui::mrYes) {
            edConName->setFocus();
            return;
        }
        Replace = true;
    }
    Name = name;
    accept();
}

bool TfrmDocuCondition::Ask() {
    // Both results are cleared first, so a previous run's answer is never returned.
    Name.clear();
    Replace = false;
    if (ui::ExecModal(*this) != QDialog::Accepted) {
        // A cancelled or closed dialog leaves the name empty, which is the [""] result.
        Name.clear();
        return false;
    }
    return !Name.empty();
}

} // namespace corvane
