/*
 * Implements the shared behaviour of the small modal dialogs. The constructor copies the owner's
 * broker, date format and caption, then converts texts once. While shown, the dialog installs
 * itself as an application-wide event filter, so key presses on its focused controls reach it
 * first: F2, F3 and F4 go to the virtual handlers through ui::RunGuarded, and Enter goes to
 * EnterKey. showEvent and hideEvent pair that filter with the optional removal and return of
 * button mnemonics. PickDate, LookupEdits and CheckEdits ask the broker for values, convert them
 * for display and write them into line edits or labels.
 */
#include "module/windows/KtDialog.h"

#include "platform/suite/DateUtils.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/F2Request.h"
#include "platform/ui/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

#include <cmath>

namespace corvane {

// The mask is built from runs of blanks: the year's width depends on the type, and day and month
// are always two wide. Type 2 with "/" gives two blanks, "/", two blanks, "/", four blanks (10
// characters). Type 4 with "-" puts the two-blank year first (8 characters).
std::string DateMaskFor(int dateFormatType, std::string_view separator) {
    std::string year;
    switch (dateFormatType) {
    case 1:
    case 2:
    case 3:
        year = "    ";
        break;
    case 4:
        year = "  ";
        break;
    case 5:
        year = "   ";
        break;
    // Types outside 1 to 5 get the four-blank year, the same as types 1 to 3.
    default:
        year = "    ";
        break;
    }
    const std::string day = "  ";
    const std::string sep(separator);
    if (dateFormatType == 2 || dateFormatType == 3) {
        return day + sep + day + sep + year;
    }
    return year + sep + day + sep + day;
}

// With a null owner, Broker stays null and the date settings keep their defaults, so PickDate,
// LookupEdits and CheckEdits return without doing anything.
TfrmKtDialog::TfrmKtDialog(TfrmRadical* owner) : TKtForm(owner), m_owner(owner) {
    setObjectName(QStringLiteral("frmKtDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (owner) {
        Broker = &owner->Broker();
        DateFormatType = owner->DateFormatType;
        DateSeparator = owner->DateSeparator;
        setWindowTitle(owner->windowTitle());
    }
    ConvertOnce();
}

// The default F2, F3 and F4 handlers only move focus to the control when it can take it, and they
// ignore the key code; a derived dialog replaces them to do its own work.
void TfrmKtDialog::OnF2Key(int&, QWidget* control) {
    if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
        control->setFocus();
    }
}

void TfrmKtDialog::OnF3Key(int&, QWidget* control) {
    if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
        control->setFocus();
    }
}

void TfrmKtDialog::OnF4Key(int&, QWidget* control) {
    if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
        control->setFocus();
    }
}

bool TfrmKtDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // The filter sees the whole application's events, so only a focused widget inside this
        // dialog is handled; other windows' keys pass through untouched.
        if (widget->window() == this && widget == QApplication::focusWidget()) {
            auto* key = static_cast<QKeyEvent*>(event);
            int code = key->key();
            switch (code) {
            case Qt::Key_F2:
                ui::RunGuarded([&] { OnF2Key(code, widget); });
                // Returning true consumes the key, so the focused control never receives F2
                // itself.
                return true;
            case Qt::Key_F3:
                ui::RunGuarded([&] { OnF3Key(code, widget); });
                return true;
            case Qt::Key_F4:
                ui::RunGuarded([&] { OnF4Key(code, widget); });
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Keypad Enter carries KeypadModifier, which is masked off, so both Enter keys
                // count; Enter with Shift or Ctrl passes through. When EnterKey answers false
                // (memo or grid), the key goes on to the base filter.
                if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && EnterKey(widget)) {
                    return true;
                }
                break;
            default:
                break;
            }
        }
    }
    return TKtForm::eventFilter(watched, event);
}

QWidget* TfrmKtDialog::NextTabControl(QWidget* from) const {
    // The loop walks the focus chain at most once round, stopping when it returns to `from` or the
    // chain ends. A candidate must be in this window, visible, enabled, accept Tab focus and have
    // no focus proxy.
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain()) {
        if (next != this && next->window() == this && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !next->focusProxy()) {
            return next;
        }
    }
    return nullptr;
}

QPushButton* TfrmKtDialog::DefaultButton() const {
    // The first match in findChildren order wins.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault() && button->window() == this && button->isVisible() && button->isEnabled()) {
            return button;
        }
    }
    return nullptr;
}

bool TfrmKtDialog::EnterKey(QWidget* widget) {
    // Memos take Enter as a new line and grids as their own move.
    if (qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
        qobject_cast<QTableView*>(widget) || qobject_cast<QTableView*>(widget->parentWidget())) {
        // Returning false leaves Enter to the memo or grid.
        return false;
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->isEnabled()) {
            button->click();
        }
        // A disabled button still swallows Enter.
        return true;
    }
    // Enter moves from field to field; on the last field, the one the buttons follow, it accepts the
    // dialog as its default button does, so that a clerk never has to reach for the button.
    QWidget* next = NextTabControl(widget);
    // If Tab would land on a button or nowhere, the current field is the last one. Example: edits
    // A and B followed by OK; Enter in B finds OK next and clicks the default button instead of
    // focusing OK.
    if (next == nullptr || qobject_cast<QPushButton*>(next)) {
        if (QPushButton* accept = DefaultButton()) {
            accept->click();
            return true;
        }
    }
    // Without a visible, enabled default button, Enter acts like Tab.
    focusNextChild();
    return true;
}

void TfrmKtDialog::hideEvent(QHideEvent* event) {
    // Undoes the application-wide filter installed in showEvent, so a hidden dialog stops
    // previewing keys.
    qApp->removeEventFilter(this);
    if (m_buttonKeysWhileShown) {
        HoldButtonKeys(false);
    }
    TKtForm::hideEvent(event);
}

void TfrmKtDialog::KeepButtonKeysOnlyWhileShown() {
    m_buttonKeysWhileShown = true;
    // Called while hidden, the mnemonics are removed at once, because no hideEvent will come until
    // the dialog has been shown again.
    if (!isVisible()) {
        HoldButtonKeys(false);
    }
}

void TfrmKtDialog::HoldButtonKeys(bool held) {
    // The property marks the buttons whose caption mnemonic was removed here, so showing the
    // dialog again restores only those.
    static const char* const kReleased = "ktReleasedMnemonic";
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        // A caption without an "&" yields no mnemonic, and the button is skipped.
        if (mnemonic.isEmpty()) {
            continue;
        }
        if (held) {
            // Only a key taken here is given back: a caption changed meanwhile brought its own.
            if (button->property(kReleased).toBool()) {
                button->setProperty(kReleased, QVariant());
                // A shortcut set on the button in the meantime is kept.
                if (button->shortcut().isEmpty()) {
                    button->setShortcut(mnemonic);
                }
            }
        } else if (button->shortcut() == mnemonic) {
            // A key set on purpose (not the caption's) stays.
            button->setShortcut(QKeySequence());
            button->setProperty(kReleased, true);
        }
    }
}

void TfrmKtDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // close() runs the normal close path, the same as the Cancel button.
        close();
        return;
    }
    TKtForm::keyPressEvent(event);
}

bool TfrmKtDialog::event(QEvent* event) {
    // An F2 request posted for a control reaches OnF2Key just as a pressed F2 does.
    if (event->type() == ui::F2RequestEvent::EventType()) {
        int key = Qt::Key_F2;
        QWidget* control = static_cast<ui::F2RequestEvent*>(event)->Control;
        ui::RunGuarded([&] { OnF2Key(key, control); });
        return true;
    }
    if (event->type() == TKeyRequestEvent::TypeOf(0x40B) || event->type() == TKeyRequestEvent::TypeOf(0x40C)) {
        auto* request = static_cast<TKeyRequestEvent*>(event);
        // The two request messages map to F3 and F4 respectively.
        int key = request->Message == 0x40B ? Qt::Key_F3 : Qt::Key_F4;
        ui::RunGuarded([&] {
            if (request->Message == 0x40B) {
                OnF3Key(key, request->Control);
            } else {
                OnF4Key(key, request->Control);
            }
        });
        return true;
    }
    return TKtForm::event(event);
}

// Under a conversion mode the item lists were converted after the combos
// took their texts: a bound combo shows its item's text again, up to the tab
// that starts the stored code.
void TfrmKtDialog::showEvent(QShowEvent* event) {
    // The dialog previews the keys of its own controls, which reach none while it is hidden: it filters
    // the application's events only while it shows (a window keeps its dialogs for its whole life).
    qApp->installEventFilter(this);
    // Restores the mnemonics that hideEvent removed.
    if (m_buttonKeysWhileShown) {
        HoldButtonKeys(true);
    }
    TKtForm::showEvent(event);
    // Only conversion modes 1 and 2 need the combos redrawn.
    if (ConvertMode() != 1 && ConvertMode() != 2) {
        return;
    }
    for (ui::DBComboBox* combo : findChildren<ui::DBComboBox*>()) {
        try {
            if (combo->BoundField() && combo->currentIndex() >= 0 && combo->isEditable()) {
                // Only the part before the first tab is shown; an item "North\tN01" leaves the
                // edit text "North".
                combo->setEditText(combo->itemText(combo->currentIndex()).section(QLatin1Char('\t'), 0, 0));
            }
        } catch (const std::exception&) {
            // A combo that cannot show its text keeps what it shows.
        }
    }
}

void TfrmKtDialog::PickDate(QLineEdit* edit) {
    if (!edit || !Broker) {
        return;
    }
    TDateTime date = ParseDateByType(ui::FromQString(edit->text()), DateFormatType, DateSeparator);
    // A text that does not parse gives 0, and the picker then starts at today; floor drops the
    // time of day.
    if (date == 0) {
        date = std::floor(Now());
    }
    // The first argument is true for date types above 3.
    const std::string answer = Broker->ShowInputDay(DateFormatType > 3, FormatDateTime("yyyymmdd", date));
    // An empty answer leaves the edit unchanged.
    if (!answer.empty()) {
        // The picker answers the date as "YYYYMMDD" or already in the company's format.
        TDateTime picked = YYYYMMDDToDate(answer);
        if (picked == 0) {
            picked = ParseDateByType(answer, DateFormatType, DateSeparator);
        }
        if (picked != 0) {
            edit->setText(ui::ToQString(FormatDateByType(DateFormatType, DateSeparator, picked)));
        }
    }
    // Brings the dialog back to the front after the picker or lookup window.
    raise();
    activateWindow();
}

namespace {

// Only line edits and labels take text; any other control is left as it is.
void SetControlText(QWidget* control, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    }
}

} // namespace

void TfrmKtDialog::LookupEdits(const std::vector<QWidget*>& edits, const std::string& table,
                               const std::string& kind, const Variant& params) {
    if (edits.empty() || !Broker) {
        return;
    }
    auto* first = qobject_cast<QLineEdit*>(edits.front());
    const std::string current = first ? ui::FromQString(first->text()) : std::string();
    // Without an owner, both flags passed to the lookup are false.
    const bool groupA = m_owner && (m_owner->PowerRights.test(32) || m_owner->PowerRights.test(34));
    const bool groupB = m_owner && (m_owner->PowerRights.test(33) || m_owner->PowerRights.test(35));
    Variant result = Broker->F2Lookup(table, kind, params, current, groupA, groupB);
    result = KtConverter->ToDisplay(result);
    // Only the first row of the answer is used, and its values fill the edits in order until
    // either runs out. With three edits and a two-value row, edits 0 and 1 are set and edit 2
    // keeps its text.
    if (result.IsArray() && result.At(result.LowBound()).IsArray()) {
        const Variant row = result.At(result.LowBound());
        for (size_t i = 0; i < edits.size() && static_cast<int>(i) <= row.HighBound() - row.LowBound(); ++i) {
            SetControlText(edits[i], ui::ToQString(VarToStr(row.At(row.LowBound() + static_cast<int>(i)))));
        }
    }
    raise();
    activateWindow();
}

// Uses a non-empty "Caption" property first, then the text of the label whose buddy is the control
// (with "&" removed), and an empty string otherwise.
QString TfrmKtDialog::CaptionOf(QWidget* control) {
    const QVariant own = control->property("Caption");
    if (own.isValid() && !own.toString().isEmpty()) {
        return own.toString();
    }
    for (QLabel* label : control->window()->findChildren<QLabel*>()) {
        if (label->buddy() == control) {
            return label->text().remove(QLatin1Char('&'));
        }
    }
    return {};
}

int TfrmKtDialog::CheckEdits(const std::vector<QWidget*>& controls, const std::string& msgType,
                             const Variant& params, const std::string& table, const std::string& kind) {
    // Having nothing to check counts as success (1): no controls, no broker, a first control that
    // is not a line edit, or an empty text.
    if (controls.empty() || !Broker) {
        return 1;
    }
    auto* edit = qobject_cast<QLineEdit*>(controls.front());
    if (!edit || edit->text().isEmpty()) {
        return 1;
    }
    // When params is not a usable array, the edit's own text becomes the key.
    const bool useText = params.IsEmpty() || params.IsNull() || !params.IsArray() ||
                         (params.IsString() && Trim(VarToStr(params)).empty());
    const Variant keys = useText ? Variant(ui::FromQString(edit->text())) : params;
    Variant row;
    const int result = Broker->CheckValue(table, kind, keys, row) ? 1 : 0;
    row = KtConverter->ToDisplay(row);
    // On failure, "E" names the field in an error and puts focus back on the edit, "W" only warns,
    // and any other type stays silent.
    if (result != 1) {
        const Variant caption(ui::FromQString(CaptionOf(edit)));
        if (msgType == "E") {
            Broker->ShowMsg("E", "000001", {caption}, false);
            edit->setFocus();
        } else if (msgType == "W") {
            Broker->ShowMsg("W", "000004", {caption}, false);
        }
        return result;
    }
    if (row.IsArray()) {
        // The row fills the controls from the second one on: value 0 goes into controls[1], value
        // 1 into controls[2], and so on.
        for (size_t i = 1; i < controls.size() && static_cast<int>(i - 1) <= row.HighBound() - row.LowBound();
             ++i) {
            SetControlText(controls[i], ui::ToQString(VarToStr(row.At(row.LowBound() + static_cast<int>(i - 1)))));
        }
    }
    return result;
}

} // namespace corvane
