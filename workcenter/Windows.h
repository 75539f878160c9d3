// The work center's own windows: the lookup window (search box, keyboard,
// single or multiple selection), the calendar, the phrase list, the
// character picker, the calculator and the login. Each runs through ui::ExecModal, so tests
// and batch runs answer it without a screen.
#pragma once

#include "platform/ui/MessageDialog.h"
#include "workcenter/HostServices.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCoreApplication;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace corvane::host {

class LookupWindow : public QDialog {
public:
    LookupWindow(const QString& title, const std::vector<std::string>& columns,
                 const std::vector<std::vector<std::string>>& rows, bool multiple, const std::string& uiCodePage,
                 QWidget* parent = nullptr);
    // Opens on the request's rows, filtered by its search text.
    LookupWindow(const LookupRequest& request, const std::string& uiCodePage, QWidget* parent = nullptr);

    // The picked rows as an array of row arrays (UTF-8 texts), Empty when none.
    Variant Picked() const;
    QLineEdit* Search() const { return m_search; }
    QTableWidget* Table() const { return m_table; }

private:
    void Filter(const QString& text);

    QLineEdit* m_search;
    QTableWidget* m_table;
};

// The characters the picker offers for a kind: 0 symbols, 1 units, 2 Greek letters,
// 3 numbers in circles and Roman numerals; other kinds offer the symbols.
std::vector<std::string> PickerCharacters(int kind);

// The calculator: an expression line that shows its value as it is typed; Enter takes it.
class CalculatorWindow : public QDialog {
public:
    CalculatorWindow(const QString& expression, const std::string& uiCodePage, QWidget* parent = nullptr);
    QLineEdit* Expression() const { return m_expression; }
    QString ValueText() const;

private:
    QLineEdit* m_expression;
    QLabel* m_value;
};

// The notice of a link to a document: its title as a link and its address; "打开" (Enter,
// or a click on the link) accepts, which opens the document.
class LinkNoticeWindow : public QDialog {
public:
    LinkNoticeWindow(const QString& title, const QString& address, const std::string& uiCodePage,
                     QWidget* parent = nullptr);
};

// Installs Qt's own translations for the interface code page (936 simplified Chinese,
// 950 traditional Chinese), so the standard buttons read 确定, 取消 ...; false when
// the code page is English or the translation is not installed.
bool InstallQtTranslations(QCoreApplication& app, const std::string& uiCodePage);

// Pickers that show the work center's windows, in the language of the interface code page.
std::shared_ptr<Pickers> WindowPickers(QWidget* parent, const std::string& uiCodePage);

// Shows one of the work center's messages (UTF-8) with an OK button in the language of the
// interface code page.
void ShowHostMessage(ui::MsgDlgType type, const QString& caption, const std::string& text, const std::string& uiCodePage,
                     QWidget* parent = nullptr);

// Asks whether a window's unsaved changes are saved first (Yes, through `save`), dropped (No) or
// kept with the window open (Cancel); true when the window may go on (saved or dropped).
bool ResolveUnsavedChanges(QWidget& window, const QString& question, const std::function<bool()>& save);

} // namespace corvane::host
