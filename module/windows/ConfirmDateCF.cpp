/*
 * Builds the confirmation-date dialog and the rule for the date when no dialog is shown. Prepare
 * must run before Execute: it resets the result, fills the edit and lays out the label, edit and
 * picker from the label's width. Execute spins a local event loop until the dialog is hidden; OK
 * stores the date and sets the accepted flag, Cancel clears it. eventFilter passes key presses on
 * the edit to EditKey's mask editing and checks the date when the focus moves elsewhere in the
 * dialog.
 */
#include "module/windows/ConfirmDateCF.h"

#include "module/boundary/Brokers.h"
#include "platform/suite/DateUtils.h"
#include "platform/suite/GbText.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/UiText.h"

#include <QApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

namespace corvane {

std::string ConfirmDateWithoutAsking(const std::string& sys025, const std::string& fieldDate, int dateFormatType,
                                     const std::string& dateSeparator) {
    // Today is floored to drop the time of day; a zero date counts as none and gives an empty
    // result.
    const TDateTime day = sys025 == "1" ? std::floor(Now()) : YYYYMMDDToDate(Trim(fieldDate));
    if (day == 0) {
        return {};
    }
    // The date goes through the window's display format and back, so the result matches what the
    // dialog's edit would store; a "0" from that round trip also counts as none.
    const std::string stored =
        DateTextToYYYYMMDD(FormatDateByType(dateFormatType, dateSeparator, day), dateFormatType, dateSeparator);
    return stored == "0" ? std::string() : stored;
}

TKtConfirmDateForm::TKtConfirmDateForm(TfrmRadical* owner) : TfrmKtDialog(owner) {
    setObjectName(QStringLiteral("KtConfirmDateForm"));
    setWindowTitle(Text(ConvertString(GbText("审核"))));
    lbl01 = new QLabel(this);
    lbl01->setObjectName(QStringLiteral("lbl01"));
    edDate01 = new QLineEdit(this);
    edDate01->setObjectName(QStringLiteral("edDate01"));
    edDate01->setToolTip(Text(ConvertString(GbText("[F2]日期快手"))));
    btn01 = new QToolButton(this);
    btn01->setObjectName(QStringLiteral("btn01"));
    btn01->setText(QStringLiteral("..."));
    btn01->setToolTip(Text(ConvertString(GbText("日期快手"))));
    btn01->setFocusPolicy(Qt::NoFocus);
    btnOK = new QPushButton(Text(GetLangText("TKtConfirmDateForm", "btnOK", true, GbText("确定"))), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(Text(GetLangText("TKtConfirmDateForm", "btnCancel", true, GbText("取消"))), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btn01, &QToolButton::clicked, this, [this] { ui::RunGuarded([this] { PickDate(edDate01); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { btnCancelClick(); }); });
    setTabOrder(edDate01, btnOK);
    setTabOrder(btnOK, btnCancel);
    resize(260, 96);
    lbl01->setGeometry(12, 18, 70, 20);
    btnOK->setGeometry(60, 58, 80, 26);
    btnCancel->setGeometry(150, 58, 80, 26);
}

void TKtConfirmDateForm::Prepare(const std::string& sys025, const std::string& dateText, const std::string& fieldLabel) {
    // The result is reset because the window reuses one instance, so an earlier OK must not leak
    // its date into this run.
    m_accepted = false;
    m_date.clear();
    TDateTime date = 0;
    if (sys025 == "1") {
        date = std::floor(Now());
    } else {
        date = YYYYMMDDToDate(Trim(dateText));
    }
    edDate01->setText(date != 0 ? Text(FormatDateByType(DateFormatType, DateSeparator, date)) : QString());
    const std::string confirm = GetLangText("TKtConfirmDateForm", "sConfirm", true, GbText("审核"));
    // When the field's label already contains the confirm word, a fixed caption is used so the
    // word does not appear twice; otherwise the word is put before the label.
    const std::string label = fieldLabel.find(confirm) != std::string::npos
                                  ? GetLangText("TKtConfirmDateForm", "sConfirmDate", true, GbText("审核日期"))
                                  : confirm + fieldLabel;
    lbl01->setText(Text(label));
    lbl01->adjustSize();
    // The edit 5 pixels right of the label and 3 higher, the picker 2 pixels right of the edit.
    edDate01->setGeometry(lbl01->x() + lbl01->width() + 5, lbl01->y() - 3, 100, 22);
    btn01->setGeometry(edDate01->x() + edDate01->width() + 2, edDate01->y(), 22, 22);
    // The dialog only widens when the picker would reach past it, keeping a 12-pixel margin; e.g.
    // a label ending at 82 puts the picker at 189..211, needing 223, so the width of 260 stays.
    resize(std::max(width(), btn01->x() + btn01->width() + 12), height());
    edDate01->setFocus();
    edDate01->selectAll();
}

bool TKtConfirmDateForm::Execute() {
    setWindowModality(Qt::ApplicationModal);
    show();
    edDate01->setFocus();
    QEventLoop loop;
    // Returns only once the dialog is hidden, which btnOKClick and btnCancelClick do through
    // close(); WaitForMoreEvents blocks instead of busy-looping.
    while (isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return m_accepted;
}

std::string TKtConfirmDateForm::StoredText() const {
    const std::string text = ui::FromQString(edDate01->text());
    bool filled = false;
    for (const char c : text) {
        // The text counts as filled only if some character is neither a space nor a separator, so
        // the bare mask gives an empty result.
        filled = filled || (c != ' ' && DateSeparator.find(c) == std::string::npos);
    }
    if (!filled) {
        return {};
    }
    const std::string stored = DateTextToYYYYMMDD(text, DateFormatType, DateSeparator);
    // A text that does not convert back to a real date becomes "0", which keeps an invalid date
    // apart from an empty one.
    return YYYYMMDDToDate(stored) != 0 ? stored : std::string("0");
}

void TKtConfirmDateForm::OnF2Key(int&, QWidget* control) {
    if (control == edDate01) {
        PickDate(edDate01);
    }
}

void TKtConfirmDateForm::btnOKClick() {
    const std::string stored = StoredText();
    // An empty or invalid date keeps the dialog open and names the label in message 000003;
    // without a Broker only the focus returns.
    if (stored.empty() || stored == "0") {
        if (Broker) {
            Broker->ShowMsg("E", "000003", {Variant(ui::FromQString(lbl01->text()))}, false);
        }
        edDate01->setFocus();
        return;
    }
    m_date = stored;
    m_accepted = true;
    close();
}

void TKtConfirmDateForm::btnCancelClick() {
    m_accepted = false;
    close();
}

bool TKtConfirmDateForm::CheckLeaving() {
    const std::string stored = StoredText();
    // An empty edit passes here so the user can move on; only a filled but invalid date holds the
    // focus.
    if (stored != "0") {
        return true;
    }
    if (Broker) {
        Broker->ShowMsg("E", "000005", {}, false);
    }
    edDate01->setFocus();
    return false;
}

bool TKtConfirmDateForm::EditKey(QKeyEvent* event) {
    const int key = event->key();
    // Navigation, accept, cancel and F2 keys are left to the edit and the dialog.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
        key == Qt::Key_Escape || key == Qt::Key_F2 || key == Qt::Key_Left || key == Qt::Key_Right ||
        key == Qt::Key_Home || key == Qt::Key_End) {
        return false;
    }
    // Every other key is the edit's business here: typed keys keep the mask, the rest do nothing.
    if (edDate01->text().isEmpty()) {
        edDate01->setText(Text(DateMask()));
        edDate01->setCursorPosition(0);
    }
    QString text = edDate01->text();
    int caret = edDate01->cursorPosition();
    const auto isSeparator = [this](QChar c) {
        return !DateSeparator.empty() && DateSeparator.find(static_cast<char>(c.unicode())) != std::string::npos;
    };
    const QString typed = event->text();
    if (typed == QStringLiteral("$")) {
        edDate01->setText(Text(FormatDateByType(DateFormatType, DateSeparator, std::floor(Now()))));
        return true;
    }
    if (typed.size() == 1 && typed[0].isDigit()) {
        // A caret sitting on a separator moves past it before the digit is written, and after
        // writing it jumps over the next separator, so typing runs straight across the date's
        // parts.
        while (caret < text.size() && isSeparator(text[caret])) {
            ++caret;
        }
        // At the end of the text the digit is swallowed instead of appended, so the mask keeps its
        // length.
        if (caret < text.size()) {
            text[caret] = typed[0];
            edDate01->setText(text);
            ++caret;
            while (caret < text.size() && isSeparator(text[caret])) {
                ++caret;
            }
            edDate01->setCursorPosition(caret);
        }
        return true;
    }
    if (key == Qt::Key_Backspace) {
        if (caret > 0) {
            // Only a non-separator is blanked, but the caret always moves back one, so separators
            // stay where the mask put them.
            if (!isSeparator(text[caret - 1])) {
                text[caret - 1] = QLatin1Char(' ');
                edDate01->setText(text);
            }
            edDate01->setCursorPosition(caret - 1);
        }
        return true;
    }
    // Any other key is taken with no effect, so letters, Delete or pasting through keys cannot
    // break the mask.
    return true;
}

bool TKtConfirmDateForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edDate01) {
        if (event->type() == QEvent::KeyPress) {
            bool taken = false;
            ui::RunGuarded([&] { taken = EditKey(static_cast<QKeyEvent*>(event)); });
            // Only keys EditKey takes are stopped here; the rest fall through to the base filter.
            if (taken) {
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && isVisible()) {
            QWidget* next = QApplication::focusWidget();
            // The check is skipped when the focus goes to Cancel, to nothing, or to another
            // window, so the dialog can always be cancelled.
            if (next != btnCancel && next && next->window() == this) {
                bool fine = true;
                ui::RunGuarded([&] { fine = CheckLeaving(); });
                if (!fine) {
                    // Swallowing the focus-out after CheckLeaving has put the focus back keeps the
                    // edit active.
                    return true;
                }
            }
        }
    }
    return TfrmKtDialog::eventFilter(watched, event);
}

} // namespace corvane
