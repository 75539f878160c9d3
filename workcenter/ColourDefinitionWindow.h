// The colour definition window of the work center (管理 > 颜色条件): for one
// program at a time, the colour-managed components (the master list gdHead,
// the line grid gdBody1 or one of its columns, an edit) and their conditions:
// an SQL condition, font and background colours chosen with a colour dialog,
// bold, italic and a caption, with a preview of the colours. Saving hands the
// document to the application server, which checks every condition under the
// confinement of client SQL and refuses what it cannot run, with its reason.
// Only a user holding the colour-definition right opens it.
//
// Keyboard: every field has its Alt key; Ctrl+S saves; Esc closes (asking
// about unsaved changes).
#pragma once

#include "workcenter/ColourDefinitionDocument.h"
#include "workcenter/CompanySession.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace corvane::host {

enum class Text;

class ColourDefinitionWindow : public QDialog {
  public:
    ColourDefinitionWindow(std::shared_ptr<Session> session, QWidget* parent = nullptr);

    // Shows the definition of `program` (saving or dropping the changes of the one shown first, as
    // the user answers); a stored definition that cannot be read is told and an empty one shown.
    void LoadProgram(const std::string& program);
    // Hands the definition to the server; false (and the server's reason shown) when it was refused.
    bool Save();

    // Picks a colour, starting from `initial`; nothing when cancelled. A colour dialog by default.
    std::function<std::optional<QColor>(const QColor& initial)> PickColour;

    const ColourDefinitionDocument& Definition() const { return m_document; }
    const std::string& Program() const { return m_program; }
    bool Modified() const { return m_modified; }

    QComboBox* cboProgram;
    QListWidget* lstComponents;
    QComboBox* cboSection;
    QComboBox* cboName;
    QCheckBox* chkEnabled;
    QPushButton* btnAddComponent;
    QPushButton* btnDeleteComponent;
    QTableWidget* gdConditions;
    QLineEdit* edCaption;
    QPlainTextEdit* edCondition;
    QPushButton* btnFont;
    QPushButton* btnBackground;
    QCheckBox* chkBold;
    QCheckBox* chkItalic;
    QPushButton* btnAddCondition;
    QPushButton* btnDeleteCondition;
    QLabel* lblPreview;
    QPushButton* btnSave;
    QPushButton* btnClose;

  protected:
    void reject() override;

  private:
    QString T(Text text) const;
    DefinedComponent* CurrentComponent();
    DefinedCondition* CurrentCondition();
    // The lists and editors show the document (keeping the rows selected when they still exist).
    void ShowComponents(int row);
    void ShowComponent();
    void ShowConditions(int row);
    void ShowCondition();
    void ShowPreview();
    // What the editors hold goes into the document.
    void ComponentEdited();
    void ConditionEdited();
    void ChooseColour(bool background);
    void AddComponent();
    void DeleteComponent();
    void AddCondition();
    void DeleteCondition();
    // Asks about unsaved changes: true when the user may go on (saved, or dropped).
    bool ResolveChanges();
    void SetModified(bool modified);

    std::shared_ptr<Session> m_session;
    ColourDefinitionDocument m_document;
    std::string m_program;
    bool m_modified = false;
    bool m_showing = false;
};

} // namespace corvane::host
