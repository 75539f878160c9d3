// TfrmDocuCondition, the dialog that asks for a query scheme's name: an empty
// name is refused, and a name already stored is replaced only when the user
// agrees.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace corvane {

// The scheme-name dialog: returns the name and whether an existing scheme is to be replaced.
class TfrmDocuCondition : public QDialog {
    Q_OBJECT

  public:
    // Shown turns one of the dialog's built-in texts (UTF-8 simplified Chinese) into what the interface shows.
    using TextSource = std::function<QString(const char* utf8)>;
    TfrmDocuCondition(QWidget* parent, const QString& caption, TextSource shown);
    QLineEdit* edConName;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // Whether the name is stored already; asked on OK.
    std::function<bool(const std::string& name)> Exists;
    // [name, replace] on OK, [""] on cancel.
    std::string Name;
    bool Replace = false;
    // Runs the dialog; false on cancel.
    bool Ask();

  private:
    void BtnOkClick();
    TextSource m_shown;
};

} // namespace corvane
