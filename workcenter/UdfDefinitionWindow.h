// The user-defined field window of the work center (管理 > 自定义栏位): for
// one program at a time, the user-defined fields of its master and lines with
// their labels and how each is filled: a phrase list, an F2 lookup (its
// reference in F2LINK and what the lookup window is given), a fixed list (its
// items) or a value the server derives (the related fields and the
// computation's code, name and SQL). Saving hands the fields to the
// application server, which checks them (an unknown lookup, a computation
// that does not run, a related field the table does not have ...) and
// refuses them with its reason, or stores the labels, the company's layout
// and the derived fields at once; the program's next window shows them.
// Only a user holding the user-defined field right opens it.
//
// Keyboard: every field has its Alt key; Ctrl+S saves; Esc closes (asking
// about unsaved changes).
#pragma once

#include "workcenter/CompanySession.h"
#include "workcenter/UdfDefinitionDocument.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace corvane::host {

enum class Text;

class UdfDefinitionWindow : public QDialog {
  public:
    UdfDefinitionWindow(std::shared_ptr<Session> session, QWidget* parent = nullptr);

    // Shows the fields of `program` (saving or dropping the changes of the one shown first, as the
    // user answers); a program whose fields cannot be read is told and shown without fields.
    void LoadProgram(const std::string& program);
    // Hands the fields to the server; false (and the server's reason shown) when they were refused.
    bool Save();

    const UdfDefinitionDocument& Definition() const { return m_document; }
    const std::string& Program() const { return m_program; }
    bool Modified() const { return m_modified; }

    QComboBox* cboProgram;
    QTableWidget* gdFields;
    QPushButton* btnAddField;
    QPushButton* btnDeleteField;
    QComboBox* cboPart;
    QComboBox* cboField;
    QLineEdit* edLabel;
    QLineEdit* edEnglish;
    QComboBox* cboKind;
    QStackedWidget* pgKind;
    QLabel* lblPhrase;
    QComboBox* cboLookup;
    QLineEdit* edF2Field;
    QLineEdit* edF2FieldID;
    QLineEdit* edRefFieldID;
    QLineEdit* edRefCondID;
    QPlainTextEdit* edItems;
    QLineEdit* edRelated;
    QLineEdit* edCode;
    QLineEdit* edComputationName;
    QPlainTextEdit* edComputationSql;
    QPushButton* btnSave;
    QPushButton* btnClose;

  protected:
    void reject() override;

  private:
    QString T(Text text) const;
    DefinedUdfField* CurrentField();
    // The list and the editors show the document (keeping the row selected when it still exists).
    void ShowFields(int row);
    void ShowField();
    void ShowRow(int row);
    void FillFieldChoices(bool lines, const std::string& current);
    // What the editors hold goes into the document.
    void FieldEdited();
    void PartEdited();
    void AddField();
    void DeleteField();
    // Asks about unsaved changes: true when the user may go on (saved, or dropped).
    bool ResolveChanges();
    void SetModified(bool modified);
    void Reload();

    std::shared_ptr<Session> m_session;
    // The fields as the server keeps them, and as the window shows and edits them.
    UdfDefinitionDocument m_stored;
    UdfDefinitionDocument m_document;
    std::string m_program;
    bool m_modified = false;
    bool m_showing = false;
    bool m_read = false; // the program's fields were read
};

} // namespace corvane::host
