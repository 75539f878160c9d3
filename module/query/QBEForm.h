// TQBEForm, the query window "设置查询条件": a condition grid, the master
// and detail condition texts with the ordering, the row limit, and the
// user's saved schemes (save, open, rename in the list, delete).
//
// The SQL it builds comes from the query model (KtQBE); the schemes are kept
// on the application server through the scheme store (QBEScheme).
#pragma once

#include "module/query/KtQBE.h"
#include "module/query/QBEGrid.h"
#include "module/query/QBEScheme.h"
#include "module/windows/KtDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane::controls {
class TBitCheckBox;
class TExtPageControl;
class TFCheckListBox;
class TTabSheet;
} // namespace corvane::controls

namespace corvane {

class TQBEForm : public TfrmKtDialog {
    Q_OBJECT

  public:
    explicit TQBEForm(TfrmRadical* owner);
    ~TQBEForm() override;

    query::TQBEModel Model;
    int SqlType = 0;

    // ---- context ----
    void SetMasterContext(data::DataSet* master, const std::string& alias, const std::string& selectList,
                          const std::string& keyList);
    void SetDetailContext(data::DataSet* detail, const std::string& table, const std::string& joins,
                          const std::string& selectList, const std::string& keyList);
    // The scheme store of the user and program; the list is loaded at once.
    void SetSchemeStore(std::unique_ptr<query::TQBESchemeStore> store);
    query::TQBESchemeStore* Schemes() const { return m_schemes.get(); }

    // ---- running ----
    void DoCondition();
    // Shows the window modally; on OK the condition and the ordering.
    bool RunDialog(std::string& condition, std::string& order);
    // OK pressed: builds the condition; the result of the last showing.
    bool Accepted() const { return m_accepted; }
    std::string CurrentCondition;
    std::string CurrentOrder;
    int TopRows() const;
    void PresetTopRows(int rows);
    // The condition and ordering of the last DoCondition as the dialog hands them back.
    void Result(std::string& condition, std::string& order) const;

    // ---- schemes ----
    bool LoadScheme(int page, const std::string& text);
    bool RunLoadedScheme(std::string& condition, std::string& order);
    void LoadSchemeList();
    // The program window rebuilds its scheme menu.
    std::function<void()> OnSchemesChanged;
    // The scheme text of the active page.
    query::TQBEScheme CurrentScheme() const;
    // The message list line (8-bit).
    std::string MsgLine(int index) const;
    // A built-in text of the window (written in simplified Chinese) as the interface's code page shows it.
    QString Shown(const char* utf8) const;

    // ---- components ----
    QWidget* Panel2;
    QComboBox* cbTopRow;
    QWidget* pnlCondition;
    QPushButton* btnInsert;
    QPushButton* btnOpen;
    QPushButton* btnDelete;
    QTreeWidget* lstCondition;
    controls::TExtPageControl* ExtPageControl1;
    controls::TTabSheet* TabSheet1;
    controls::TTabSheet* TabSheet2;
    controls::TTabSheet* TabSheet3;
    TQBEGrid* sg1;
    QComboBox* cboField;
    QComboBox* CbOperator;
    QLineEdit* cboValue;
    QGroupBox* rgLogic;
    QPushButton* BBClear;
    QPushButton* BbAssign;
    QPlainTextEdit* Memo1;
    controls::TBitCheckBox* chkBody;
    controls::TFCheckListBox* ListBox1;
    controls::TFCheckListBox* ListBox2;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QComboBox* cboField2;
    QComboBox* CbOperator2;
    QLineEdit* cboValue2;
    QGroupBox* rgLogic2;
    QPushButton* BBClear2;
    QPushButton* BbAssign2;
    QPlainTextEdit* Memo2;
    QPushButton* BBOK;
    QPushButton* BBCancel;

    // ---- published handlers ----
    Q_INVOKABLE void BBOKClick();
    Q_INVOKABLE void BbAssignClick();
    Q_INVOKABLE void BbAssign2Click();
    Q_INVOKABLE void btnInsertClick();
    Q_INVOKABLE void btnOpenClick();
    Q_INVOKABLE void btnDeleteClick();
    Q_INVOKABLE void chkBodyClick();
    Q_INVOKABLE void SpeedButton1Click();
    Q_INVOKABLE void SpeedButton2Click();

    // F4 on a grid cell opens its pick list.
    void OnF4Key(int& key, QWidget* control) override;
    // The display texts a grid cell offers: fields, operators, connectors, or the field's values.
    QStringList PickList(int row, int column) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void FillFieldLists();
    void Assign(bool detail);
    void PrepareRow(int row);
    // A value the field cannot hold is refused (a number that does not read, an invalid date or month).
    void CheckValueCell(int row);
    // Whether the current cell is the value of a number field without a value list.
    bool NumberCell() const;
    // A new field on a text page empties the value; a number field takes digits, one point and a sign.
    void PrepareValueEditor(QComboBox* field, QLineEdit* value, bool detail);
    void SelectCell(int row, int column);
    bool GridKeyDown(int key, Qt::KeyboardModifiers modifiers);
    bool RemoveEmptyRows();
    bool MayAddRow() const;
    void AddRow();
    void ClearGrid();
    std::vector<query::TQBERow> GridRows() const;
    void SetGridRows(const std::vector<query::TQBERow>& rows);
    void SetOrderItems(const std::vector<query::TOrderItem>& items);
    std::vector<query::TOrderItem> OrderItems() const;
    void ShowBodyTab(bool show);
    void RenameScheme(QTreeWidgetItem* item);
    void ShowLine(int index, const std::string& tail = {});
    std::string SelectedScheme() const;
    void UpdateLogic();

    std::unique_ptr<query::TQBESchemeStore> m_schemes;
    std::vector<std::string> m_messages;
    std::string m_masterSelect;
    std::string m_combined;
    std::string m_master;
    bool m_accepted = false;
    bool m_filling = false;
    bool m_firstShow = true;
};

} // namespace corvane
