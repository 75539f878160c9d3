/*
 * Provides the dialog where a user builds a query condition and sort order, in one of two ways. On
 * the grid page, rows of field, operator, value and connector become SQL through Model.GridToSql.
 * On the text pages, condition lines are appended to a master memo and a detail memo, and a sort
 * list is kept beside them. Callers first set the contexts (SetMasterContext, then
 * SetDetailContext). RunDialog then spins its own event loop until the window hides, and Result
 * hands back what DoCondition stored. Named schemes are saved, opened, deleted and renamed through
 * the store given to SetSchemeStore. The m_filling flag, set by TemporaryChange around every
 * change the code makes itself, keeps the grid and list signal handlers from treating those
 * changes as user edits.
 */
#include "module/query/QBEForm.h"

#include "module/controls/BtChkBox.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FCheckListBox.h"
#include "module/query/DocuConditionCF.h"
#include "module/query/QBEPickList.h"
#include "platform/suite/DateUtils.h"
#include "platform/suite/GbText.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/DateTime.h"
#include "platform/sys/NumberFormat.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/ui/Responder.h"
#include "platform/ui/UiText.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcutEvent>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <tuple>

namespace corvane {

using query::TOrderItem;
using query::TQBERow;
using query::TQBEScheme;

namespace {

// These are the default message lines, split on CRLF into m_messages when no language text
// replaces them, and read by index through MsgLine. In order: 0 asks for a value, 1 reports a
// failed save, 2 and 3 are the scheme list headers, 4 reports a failed open, 5 prefixes the delete
// question, 6 and 7 reject a date and a year-month, and 8 to 11 reject a rename. A replacement
// text must keep this order.
const char* const kMessageLines =
    "请输入条件值!\r\n保存查询方案失败!\r\n方案名\r\n日期\r\n开启查询方案失败!\r\n"
    "是否删除查询方案\r\n日期不正确!\r\n年月不正确!\r\n方案名不可空白!\r\n"
    "方案名不可超过20个字符!\r\n方案名已存在!\r\n方案更名失败!";
// These texts fill the operator boxes of the text pages. Assign passes the box's currentIndex to
// Model.ConditionLine, so the position of each text here is what the model receives.
const char* const kOperatorTexts[] = {"等于",   "大于或等于", "小于或等于", "大于", "小于",
                                      "不等于", "起始于",     "终止于",     "包含"};

QString Q(std::string_view text) {
    return ui::ToQString(text);
}
std::string S(const QString& text) {
    return ui::FromQString(text);
}

// Builds a group holding an AND and an OR radio button, named after the group plus their text. The
// first button findChildren returns starts checked, so the group always has a choice.
QGroupBox* LogicGroup(QWidget* parent, const QString& name, const QString& title) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(name);
    auto* layout = new QHBoxLayout(group);
    for (const char* text : {"AND", "OR"}) {
        auto* button = new QRadioButton(text, group);
        button->setObjectName(name + text);
        layout->addWidget(button);
    }
    group->findChildren<QRadioButton*>().front()->setChecked(true);
    return group;
}

// Returns the label of the checked button, which is "AND" or "OR" exactly since the labels carry
// no mnemonic. Falls back to "AND" when nothing is checked.
std::string LogicOf(QGroupBox* group) {
    for (QRadioButton* button : group->findChildren<QRadioButton*>()) {
        if (button->isChecked()) {
            return S(button->text());
        }
    }
    return "AND";
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// ---- TQBEForm ----

QString TQBEForm::Shown(const char* utf8) const {
    // Turns a UTF-8 literal into the shown QString by passing it through GbText and ConvertString.
    // Every fixed caption of the form goes through here.
    return Q(ConvertString(GbText(utf8)));
}

// Builds the whole form in three bands: a row-limit panel on top; the scheme list beside a
// three-tab page control in the middle; OK and Cancel at the bottom. It then wires the signals.
// Messages and operators come from language texts, with the literals here as fallbacks.
TQBEForm::TQBEForm(TfrmRadical* owner) : TfrmKtDialog(owner) {
    setObjectName("QBEForm");
    SetCaption(Shown("设置查询条件"));
    m_messages = TextLines(GetLangText("TQBEForm", "moMsgLngLines", true, GbText(kMessageLines)));
    const std::string operators = GetLangText("TQBEForm", "C_Operators", true, GbText(query::kDefaultOperators));
    // The model's operator list feeds the grid's operator column, the default operator of new rows
    // and Model.OperatorCode.
    Model.SetOperators(operators);

    auto* root = new QVBoxLayout(this);
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* top = new QHBoxLayout(Panel2);
    auto* topLabel = new QLabel(Shown("总信息笔数限制"), Panel2);
    cbTopRow = new QComboBox(Panel2);
    cbTopRow->setObjectName("cbTopRow");
    cbTopRow->setEditable(true);
    cbTopRow->addItems({"500", "0", "100", "200", "1000", "1500"});
    // The pattern allows digits only, and an empty text as well, since it matches zero digits;
    // query::TopRowsOf reads whatever remains.
    cbTopRow->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), cbTopRow));
    topLabel->setBuddy(cbTopRow);
    top->addWidget(topLabel);
    top->addWidget(cbTopRow);
    top->addStretch();
    root->addWidget(Panel2);

    auto* middle = new QHBoxLayout;
    root->addLayout(middle, 1);
    pnlCondition = new QWidget(this);
    pnlCondition->setObjectName("pnlCondition");
    pnlCondition->setFocusPolicy(Qt::StrongFocus);
    auto* schemes = new QVBoxLayout(pnlCondition);
    schemes->addWidget(new QLabel(Shown(" 查询方案"), pnlCondition));
    auto* tools = new QHBoxLayout;
    btnInsert = Button(pnlCondition, "btnInsert", Shown("保存(&N)"));
    btnOpen = Button(pnlCondition, "btnOpen", Shown("开启(&O)"));
    btnDelete = Button(pnlCondition, "btnDelete", Shown("删除(&D)"));
    for (QPushButton* button : {btnInsert, btnOpen, btnDelete}) {
        tools->addWidget(button);
    }
    schemes->addLayout(tools);
    lstCondition = new QTreeWidget(pnlCondition);
    lstCondition->setObjectName("lstCondition");
    lstCondition->setColumnCount(2);
    lstCondition->setHeaderLabels({Q(MsgLine(2)), Q(MsgLine(3))});
    lstCondition->setRootIsDecorated(false);
    // Allows in-place renaming. Each edit of column 0 arrives through itemChanged and goes to
    // RenameScheme.
    lstCondition->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    schemes->addWidget(lstCondition);
    middle->addWidget(pnlCondition);

    ExtPageControl1 = new controls::TExtPageControl(this);
    ExtPageControl1->setObjectName("ExtPageControl1");
    TabSheet1 = new controls::TTabSheet(ExtPageControl1, "TabSheet1", Shown("一般选项"));
    TabSheet2 = new controls::TTabSheet(ExtPageControl1, "TabSheet2", Shown("高级设置"));
    TabSheet3 = new controls::TTabSheet(ExtPageControl1, "TabSheet3", Shown("单身设置"));
    middle->addWidget(ExtPageControl1, 1);

    // Grid page.
    auto* gridLayout = new QVBoxLayout(TabSheet1);
    // One starting row and four columns: field label, operator, value and connector. The connector
    // header is left blank.
    sg1 = new TQBEGrid(1, 4, TabSheet1);
    sg1->setObjectName("sg1");
    sg1->setHorizontalHeaderLabels({Q(GetLangText("TQBEForm", "Cells00", true, GbText("查询字段"))),
                                    Q(GetLangText("TQBEForm", "Cells10", true, GbText("操作符"))),
                                    Q(GetLangText("TQBEForm", "Cells20", true, GbText("条件"))), QString()});
    const int widths[] = {131, 88, 187, 32};
    for (int column = 0; column < 4; ++column) {
        sg1->setColumnWidth(column, widths[column]);
    }
    sg1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                         QAbstractItemView::EditKeyPressed);
    // The filter routes grid keys to GridKeyDown and rejects non-numeric typing in number value
    // cells.
    sg1->installEventFilter(this);
    gridLayout->addWidget(sg1);
    // Entering a cell fills an empty operator or connector of that row with defaults (SelectCell).
    ui::ConnectGuarded(sg1, &QTableWidget::currentCellChanged, this,
                       [this](int row, int column) { SelectCell(row, column); });
    // A new field clears the row's value, and a new value is checked against the field's type.
    // Code that writes cells itself sets m_filling so that neither reaction fires.
    ui::ConnectGuarded(sg1, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_filling && column == 0) {
            PrepareRow(row);
        } else if (!m_filling && column == 2) {
            CheckValueCell(row);
        }
    });

    // Master text page.
    const auto textPage = [this](QWidget* page, QComboBox*& field, QComboBox*& op, QLineEdit*& value,
                                 QGroupBox*& logic, QPushButton*& clear, QPushButton*& assign,
                                 QPlainTextEdit*& memo, const QString& suffix) {
        // Builds one text page, used for both the master and the detail. The suffix ("" or "2")
        // separates the object names, and the reference parameters receive the created widgets.
        // The layout is returned so the master page can append its extra widgets.
        auto* layout = new QVBoxLayout(page);
        auto* row = new QHBoxLayout;
        field = new QComboBox(page);
        field->setObjectName("cboField" + suffix);
        op = new QComboBox(page);
        op->setObjectName("CbOperator" + suffix);
        for (const char* text : kOperatorTexts) {
            op->addItem(Shown(text));
        }
        value = new QLineEdit(page);
        value->setObjectName("cboValue" + suffix);
        row->addWidget(field);
        row->addWidget(op);
        row->addWidget(value, 1);
        layout->addLayout(row);
        auto* actions = new QHBoxLayout;
        logic = LogicGroup(page, "rgLogic" + suffix, Shown("条件关系"));
        clear = Button(page, "", Shown("清除(&L)"));
        clear->setObjectName("BBClear" + suffix);
        assign = Button(page, "", Shown("添加(&A)"));
        assign->setObjectName("BbAssign" + suffix);
        actions->addWidget(logic);
        actions->addWidget(clear);
        actions->addWidget(assign);
        layout->addLayout(actions);
        memo = new QPlainTextEdit(page);
        // An empty suffix names the memo Memo1, any other suffix names it Memo2.
        memo->setObjectName("Memo" + (suffix.isEmpty() ? QString("1") : QString("2")));
        memo->setTabChangesFocus(true);
        layout->addWidget(memo, 1);
        connect(clear, &QPushButton::clicked, memo, &QPlainTextEdit::clear);
        // The logic group is enabled only while its memo has text, since only a line after the
        // first needs a connector.
        ui::ConnectGuarded(memo, &QPlainTextEdit::textChanged, this, &TQBEForm::UpdateLogic);
        return layout;
    };
    QVBoxLayout* masterLayout =
        textPage(TabSheet2, cboField, CbOperator, cboValue, rgLogic, BBClear, BbAssign, Memo1, QString());
    chkBody = new controls::TBitCheckBox(TabSheet2);
    chkBody->setObjectName("chkBody");
    chkBody->SetCaption(Shown("含单身筛选条件"));
    // It stays hidden until SetDetailContext shows it, when SqlType is 0 and a detail dataset is
    // given.
    chkBody->setVisible(false);
    masterLayout->addWidget(chkBody);
    masterLayout->addWidget(new QLabel(Shown("设置排序字段"), TabSheet2));
    auto* order = new QHBoxLayout;
    ListBox1 = new controls::TFCheckListBox(TabSheet2);
    ListBox1->setObjectName("ListBox1");
    ListBox1->SetCheckStyle(0);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2 = new controls::TFCheckListBox(TabSheet2);
    ListBox2->setObjectName("ListBox2");
    // The checked state of an item in ListBox2 is read as descending by OrderItems and written
    // back from it by SetOrderItems.
    ListBox2->SetCheckStyle(4);
    // Drag reordering changes the sequence OrderItems reports, and so the order of the sort
    // fields.
    ListBox2->setDragDropMode(QAbstractItemView::InternalMove);
    SpeedButton1 = Button(TabSheet2, "SpeedButton1", Shown(">"));
    SpeedButton2 = Button(TabSheet2, "SpeedButton2", Shown("<"));
    auto* moves = new QVBoxLayout;
    moves->addWidget(SpeedButton1);
    moves->addWidget(SpeedButton2);
    order->addWidget(ListBox1);
    order->addLayout(moves);
    order->addWidget(ListBox2);
    masterLayout->addLayout(order);
    // The detail page; its tab stays hidden until chkBody is checked or a scheme with a detail
    // condition is loaded.
    textPage(TabSheet3, cboField2, CbOperator2, cboValue2, rgLogic2, BBClear2, BbAssign2, Memo2, "2");

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BBOK = Button(this, "BBOK", Shown("确定(&O)"));
    BBCancel = Button(this, "BBCancel", Shown("取消(&C)"));
    bottom->addWidget(BBOK);
    bottom->addWidget(BBCancel);
    root->addLayout(bottom);

    // "开启(&O)" and "确定(&O)" share their mnemonic, which Qt would only cycle the focus between;
    // the filter decides which of the two the key means.
    btnOpen->installEventFilter(this);
    BBOK->installEventFilter(this);
    connect(BBOK, &QPushButton::clicked, this, ui::Guarded([this] { BBOKClick(); }));
    // Cancel only marks the dialog as not accepted and closes. RunDialog's loop ends once the
    // window is hidden.
    ui::ConnectGuarded(BBCancel, &QPushButton::clicked, this, [this] {
        m_accepted = false;
        close();
    });
    connect(BbAssign, &QPushButton::clicked, this, ui::Guarded([this] { BbAssignClick(); }));
    connect(BbAssign2, &QPushButton::clicked, this, ui::Guarded([this] { BbAssign2Click(); }));
    connect(btnInsert, &QPushButton::clicked, this, ui::Guarded([this] { btnInsertClick(); }));
    connect(btnOpen, &QPushButton::clicked, this, ui::Guarded([this] { btnOpenClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, ui::Guarded([this] { btnDeleteClick(); }));
    ui::ConnectGuarded(SpeedButton1, &QPushButton::clicked, this, &TQBEForm::SpeedButton1Click);
    ui::ConnectGuarded(SpeedButton2, &QPushButton::clicked, this, &TQBEForm::SpeedButton2Click);
    ui::ConnectGuarded(ListBox1, &QListWidget::itemDoubleClicked, this, &TQBEForm::SpeedButton1Click);
    ui::ConnectGuarded(ListBox2, &QListWidget::itemDoubleClicked, this, &TQBEForm::SpeedButton2Click);
    ui::ConnectGuarded(chkBody, &controls::TBitCheckBox::Clicked, this, &TQBEForm::chkBodyClick);
    // Double-clicking a scheme opens it, as the Open button would.
    connect(lstCondition, &QTreeWidget::itemDoubleClicked, this, ui::Guarded([this] { btnOpenClick(); }));
    // Only name edits count. Items the code adds or resets arrive while m_filling is set and are
    // ignored.
    connect(lstCondition, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!m_filling && column == 0) {
            ui::RunGuarded([&] { RenameScheme(item); });
        }
    });
    // A new field on either text page resets that page's value editor and its numeric validator.
    for (auto [field, value, detail] :
         {std::tuple{cboField, cboValue, false}, std::tuple{cboField2, cboValue2, true}}) {
        ui::ConnectGuarded(field, &QComboBox::currentIndexChanged, this,
                           [this, field, value, detail] { PrepareValueEditor(field, value, detail); });
    }
    // OK becomes the default button only away from the grid page, so on the grid Enter stays with
    // the grid's own handling.
    ui::ConnectGuarded(ExtPageControl1, &QTabWidget::currentChanged, this,
                       [this] { BBOK->setDefault(ExtPageControl1->ActivePage() != TabSheet1); });
    TabSheet3->SetTabVisible(false);
    ExtPageControl1->SetActivePage(TabSheet1);
    // Both memos start empty, so both logic groups start disabled.
    UpdateLogic();
    // The program window keeps its query window as long as it lives.
    KeepButtonKeysOnlyWhileShown();
}

TQBEForm::~TQBEForm() = default;

std::string TQBEForm::MsgLine(int index) const {
    // Out-of-range indexes, for instance when a language text has fewer lines, give an empty
    // string instead of failing.
    return index >= 0 && index < static_cast<int>(m_messages.size()) ? m_messages[index] : std::string();
}

void TQBEForm::ShowLine(int index, const std::string& tail) {
    // Shows message line `index` followed by `tail`, such as a scheme name, as a warning with an
    // OK button.
    ui::ShowMessageDialog({Q(MsgLine(index) + tail), ui::MsgDlgType::Warning, {ui::mbOK}});
}

// ---- context ----

namespace {

// The fields of a text page as (label, field name): numbered fields, fields of the select list, the other
// fields when there is a select list, and the record stamps at the end.
std::vector<std::pair<std::string, std::string>>
TextPageFields(data::DataSet* dataSet, const std::string& alias, const std::string& select) {
    // Stamp fields never take part in the main pass. They are appended at the end, in this order,
    // when the dataset has them.
    static const char* const kStamps[] = {"COMPANY",  "CREATOR",   "USR_GROUP", "CREATE_DATE",
                                          "MODIFIER", "MODI_DATE", "FLAG"};
    // These columns count like numbered fields, kept in dataset order, but only when the alias is
    // ATTACH.
    static const char* const kAttachment[] = {"Parent",   "KeyValues", "CompanyID", "UserID",
                                              "Type",     "SeqNo",     "FileName",  "DocID",
                                              "Revision", "AddDate",   "AddTime",   "KeyFields"};
    std::vector<std::pair<std::string, std::string>> fields;
    // No dataset gives an empty list, which leaves the field boxes empty.
    if (!dataSet) {
        return fields;
    }
    const auto isStamp = [](const std::string& name) {
        for (const char* stamp : kStamps) {
            if (SameText(name, stamp)) {
                return true;
            }
        }
        return false;
    };
    const auto add = [&](const data::Field& field) {
        fields.emplace_back(Trim(field.DisplayLabel()), field.FieldName());
    };
    std::vector<const data::Field*> listed;
    std::vector<const data::Field*> others;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const data::Field& field = dataSet->Fields(i);
        const std::string& name = field.FieldName();
        // Calculated or lookup fields, hidden fields, nested datasets and stamps are left out.
        if (!field.IsDataField() || !field.Visible() || field.DataType() == data::FieldType::DataSet ||
            isStamp(name)) {
            continue;
        }
        long long number = 0;
        bool attachment = false;
        for (const char* column : kAttachment) {
            attachment = attachment || (SameText(alias, "ATTACH") && SameText(name, column));
        }
        // A name whose last two characters parse as a number of at least 1 is added straight away.
        // For example, "AMT01" ends in "01", giving 1, and is added; "AMT00" gives 0 and is not.
        if ((name.size() >= 2 && TryParseInt(name.substr(name.size() - 2), number) && number >= 1) ||
            attachment) {
            add(field);
        } else if (query::ListedInSelect(select, name)) {
            listed.push_back(&field);
        } else if (!select.empty()) {
            others.push_back(&field);
        }
    }
    // The final order is numbered and attachment fields in dataset order, then listed fields, then
    // the others, then the stamps.
    for (const data::Field* field : listed) {
        add(*field);
    }
    for (const data::Field* field : others) {
        add(*field);
    }
    for (const char* stamp : kStamps) {
        if (const data::Field* field = dataSet->FindField(stamp)) {
            add(*field);
        }
    }
    return fields;
}

} // namespace

// Copies the form's SQL type and date settings into the model and hands it the master. It then
// refills the field lists and the scheme list, and seeds the grid with one row per key field.
void TQBEForm::SetMasterContext(data::DataSet* master, const std::string& alias,
                                const std::string& selectList, const std::string& keyList) {
    Model.SqlType = SqlType;
    Model.DateFormatType = DateFormatType;
    // An empty separator leaves the model's own separator in place.
    if (!DateSeparator.empty()) {
        Model.DateSeparator = DateSeparator;
    }
    Model.SetMasterContext(master, alias, SqlType != 0, selectList, keyList);
    m_masterSelect = selectList;
    // The row limit is offered only when SqlType is 0.
    Panel2->setVisible(SqlType == 0);
    FillFieldLists();
    LoadSchemeList();
    // One row per visible master key field.
    ClearGrid();
    std::vector<TQBERow> rows;
    // The comma-separated key list is split into lines. For example, "NO, DATE" gives two rows
    // when both trimmed names are in the catalogue. Each row shows the field's label, the first
    // operator, an empty value and AND.
    for (const std::string& key : TextLines(ReplaceAll(keyList, ",", "\n"))) {
        const query::TRecordInfo* info = Model.Catalogue().FindName(Trim(key));
        if (info) {
            rows.push_back(
                {info->Label, Model.Operators().empty() ? "" : Model.Operators().front().first, "", "AND"});
        }
    }
    // When no key is found, the grid stays as ClearGrid left it: one row holding only the AND
    // connector.
    if (!rows.empty()) {
        SetGridRows(rows);
    }
    // The cursor starts on the value cell of the first row.
    sg1->setCurrentCell(0, 2);
}

void TQBEForm::SetDetailContext(data::DataSet* detail, const std::string& table, const std::string& joins,
                                const std::string& selectList, const std::string& keyList) {
    Model.SetDetailContext(detail, table, joins, selectList, keyList);
    // The detail checkbox appears only when SqlType is 0 and a detail dataset is given.
    chkBody->setVisible(SqlType == 0 && detail);
    cboField2->clear();
    for (const auto& [label, name] : TextPageFields(detail, table, selectList)) {
        cboField2->addItem(Q(label), Q(name));
    }
}

// Both the master field box and the sort source list come from the same TextPageFields order.
void TQBEForm::FillFieldLists() {
    cboField->clear();
    ListBox1->clear();
    for (const auto& [label, name] : TextPageFields(Model.Master(), Model.MasterAlias(), m_masterSelect)) {
        cboField->addItem(Q(label), Q(name));
        // Sort items carry the label and the field name separated by a tab. That text is what
        // moves to ListBox2 and reaches Model.Ordering.
        ListBox1->addItem(Q(label + "\t" + name));
    }
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
    }
}

void TQBEForm::SetSchemeStore(std::unique_ptr<query::TQBESchemeStore> store) {
    // The form takes ownership of the store and shows its schemes at once.
    m_schemes = std::move(store);
    LoadSchemeList();
}

// ---- grid ----

std::vector<TQBERow> TQBEForm::GridRows() const {
    // Reads every row, empty ones included. A missing cell reads as an empty string.
    std::vector<TQBERow> rows;
    for (int row = 0; row < sg1->rowCount(); ++row) {
        const auto cell = [&](int column) {
            const QTableWidgetItem* item = sg1->item(row, column);
            return item ? S(item->text()) : std::string();
        };
        rows.push_back({cell(0), cell(1), cell(2), cell(3)});
    }
    return rows;
}

void TQBEForm::SetGridRows(const std::vector<TQBERow>& rows) {
    // Filling runs under m_filling. Otherwise setting a field cell would clear the value through
    // PrepareRow, and setting a value would be checked and possibly blanked.
    const TemporaryChange filling(m_filling, true);
    // At least one row always remains, even for an empty list.
    sg1->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const TQBERow& cells = rows[row];
        int column = 0;
        for (const std::string* text : {&cells.Field, &cells.Operator, &cells.Value, &cells.Connector}) {
            sg1->setItem(row, column++, new QTableWidgetItem(Q(*text)));
        }
    }
}

void TQBEForm::ClearGrid() {
    // Leaves one row holding only the AND connector, with m_filling keeping cellChanged quiet.
    const TemporaryChange filling(m_filling, true);
    sg1->clearContents();
    sg1->setRowCount(1);
    sg1->setItem(0, 3, new QTableWidgetItem("AND"));
}

void TQBEForm::SelectCell(int row, int column) {
    // Negative indexes come when the grid loses its current cell. During filling, the code sets
    // cells itself.
    if (row < 0 || column < 0 || m_filling) {
        return;
    }
    const TemporaryChange filling(m_filling, true);
    const auto empty = [&](int c) { return !sg1->item(row, c) || sg1->item(row, c)->text().isEmpty(); };
    if (empty(1) && !Model.Operators().empty()) {
        // The first operator is the default, as in the rows SetMasterContext creates.
        sg1->setItem(row, 1, new QTableWidgetItem(Q(Model.Operators().front().first)));
    }
    if (empty(3)) {
        sg1->setItem(row, 3, new QTableWidgetItem("AND"));
    }
}

void TQBEForm::PrepareRow(int row) {
    // A new field: its value starts empty.
    const TemporaryChange filling(m_filling, true);
    // Runs when the field cell changes, so a value typed for the previous field does not stay
    // behind.
    if (sg1->item(row, 2)) {
        sg1->item(row, 2)->setText(QString());
    }
}

namespace {

// Checks an 8-character yyyymmdd text. The table allows 29 days in February, and the leap rule
// then narrows that. For example, "20240229" passes; "20230229" and "19000229" fail, since 1900 is
// divisible by 100 but not by 400.
bool IsStoredDate(const std::string& stored) {
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    long long year = 0;
    long long month = 0;
    long long day = 0;
    if (stored.size() != 8 || !TryParseInt(stored.substr(0, 4), year) ||
        !TryParseInt(stored.substr(4, 2), month) || !TryParseInt(stored.substr(6, 2), day) || year < 1 ||
        month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) {
        return false;
    }
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month != 2 || day <= 28 || leap;
}

} // namespace

// The F4 choices for a cell. Column 0 gives catalogue labels, column 1 operator texts, column 3
// AND and OR. Column 2 gives Y and N for a checkbox field, otherwise the part before the tab of
// each value-list line; for example, "A\tActive" offers "A". Lines without a tab are skipped.
QStringList TQBEForm::PickList(int row, int column) const {
    QStringList items;
    switch (column) {
    case 0:
        for (int i = 0; i < Model.Catalogue().Count(); ++i) {
            items << Q(Model.Catalogue().Info(i).Label);
        }
        break;
    case 1:
        for (const auto& [shown, code] : Model.Operators()) {
            items << Q(shown);
        }
        break;
    case 3:
        items << "AND"
              << "OR";
        break;
    case 2: {
        const QTableWidgetItem* field = sg1->item(row, 0);
        const query::TRecordInfo* info =
            field ? Model.Catalogue().FindLabel(Trim(S(field->text()))) : nullptr;
        if (info && info->CheckBox) {
            items << "Y"
                  << "N";
        } else if (info) {
            for (const std::string& line : TextLines(info->ValueList)) {
                const size_t tab = line.find('\t');
                if (tab != std::string::npos) {
                    items << Q(line.substr(0, tab));
                }
            }
        }
        break;
    }
    default:
        break;
    }
    return items;
}

void TQBEForm::OnF4Key(int& key, QWidget* control) {
    // F4 elsewhere, or with no current grid cell, keeps the base behaviour.
    if (control != sg1 || sg1->currentRow() < 0 || sg1->currentColumn() < 0) {
        TfrmKtDialog::OnF4Key(key, control);
        return;
    }
    const int row = sg1->currentRow();
    const int column = sg1->currentColumn();
    const QStringList items = PickList(row, column);
    if (items.isEmpty()) {
        return;
    }
    const QTableWidgetItem* cell = sg1->item(row, column);
    TQBEPickList pick(this, items, cell ? cell->text() : QString());
    // Nothing changes when the pick is cancelled or no item is chosen.
    if (ui::ExecModal(pick) != QDialog::Accepted || !pick.List->currentItem()) {
        return;
    }
    const QString chosen = pick.List->currentItem()->text();
    // An unchanged choice writes nothing, so cellChanged does not clear or recheck the value.
    if (cell && cell->text() == chosen) {
        return;
    }
    // This write runs without m_filling on purpose: a new field clears the value through
    // PrepareRow, and a new value is checked.
    sg1->setItem(row, column, new QTableWidgetItem(chosen));
}

bool TQBEForm::NumberCell() const {
    // A number cell is the current value cell of a row whose field has type class 0 and no value
    // list.
    if (sg1->currentColumn() != 2 || sg1->currentRow() < 0) {
        return false;
    }
    const QTableWidgetItem* field = sg1->item(sg1->currentRow(), 0);
    const query::TRecordInfo* info = field ? Model.Catalogue().FindLabel(Trim(S(field->text()))) : nullptr;
    return info && query::TypeClassOf(info->DataType) == 0 && info->ValueList.empty();
}

// Blanks a value that does not fit its field. Numbers must parse; dates must give a valid
// yyyymmdd; year-months must give a month from 1 to 12. Empty values and unknown fields pass. The
// refused index is the message line to show.
void TQBEForm::CheckValueCell(int row) {
    QTableWidgetItem* cell = sg1->item(row, 2);
    const QTableWidgetItem* field = sg1->item(row, 0);
    const QTableWidgetItem* op = sg1->item(row, 1);
    const std::string value = cell ? Trim(S(cell->text())) : std::string();
    const query::TRecordInfo* info = field ? Model.Catalogue().FindLabel(Trim(S(field->text()))) : nullptr;
    if (value.empty() || !info) {
        return;
    }
    // With the IN operator, the value is a list, and the single-value checks below are skipped.
    const bool list = op && SameText(Model.OperatorCode(S(op->text())), "IN");
    int refused = -1;
    if (query::TypeClassOf(info->DataType) == 0 && info->ValueList.empty()) {
        double number = 0;
        // A list of numbers is read item by item when the condition is built.
        if (!list && !TryStrToFloat(value, number)) {
            // A number that does not parse is cleared without a message, since only refusals above
            // 0 are announced.
            refused = 0;
        }
    } else if (info->MaskKind == query::TMaskKind::Date && !list) {
        if (!IsStoredDate(query::DateToStored(value, Model.DateFormatType, Model.DateSeparator))) {
            refused = 6;
        }
    } else if (info->MaskKind == query::TMaskKind::YearMonth && !list) {
        const std::string stored = query::YearMonthToStored(value, Model.DateFormatType, Model.DateSeparator);
        long long month = 0;
        if (stored.size() != 6 || !TryParseInt(stored.substr(4, 2), month) || month < 1 || month > 12) {
            refused = 7;
        }
    }
    if (refused < 0) {
        return;
    }
    {
        // The cell is blanked under m_filling so this change does not call CheckValueCell again.
        const TemporaryChange filling(m_filling, true);
        cell->setText(QString());
    }
    if (refused > 0) {
        // The cell's editor is committing while this runs: its message waits until that is done,
        // or the editor closed meanwhile would be used after it was freed.
        ui::ShowMessageDialogLater({Q(MsgLine(refused)), ui::MsgDlgType::Warning, {ui::mbOK}});
    }
}

bool TQBEForm::RemoveEmptyRows() {
    bool removed = false;
    // Goes from the bottom up so removing a row does not shift rows not yet visited. The last
    // remaining row is never removed, even when empty.
    for (int row = sg1->rowCount() - 1; row >= 0; --row) {
        const QTableWidgetItem* field = sg1->item(row, 0);
        if (field && !Trim(S(field->text())).empty()) {
            continue;
        }
        if (sg1->rowCount() > 1) {
            sg1->removeRow(row);
            removed = true;
        }
    }
    return removed;
}

// A row may be added only when every row has a field. A single row must also have an operator and
// a connector.
bool TQBEForm::MayAddRow() const {
    for (const TQBERow& row : GridRows()) {
        if (Trim(row.Field).empty()) {
            return false;
        }
    }
    if (sg1->rowCount() == 1) {
        const TQBERow row = GridRows().front();
        return !Trim(row.Operator).empty() && !Trim(row.Connector).empty();
    }
    return true;
}

void TQBEForm::AddRow() {
    const int row = sg1->rowCount();
    {
        // The insert runs under m_filling. Moving into the new row then calls SelectCell, which
        // fills its default operator and connector.
        const TemporaryChange filling(m_filling, true);
        sg1->insertRow(row);
    }
    sg1->setCurrentCell(row, 0);
}

// Returns true when the key was used, so the filter swallows it.
bool TQBEForm::GridKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const int row = sg1->currentRow();
    const int column = sg1->currentColumn();
    // Ctrl+Delete removes the current row, or clears the grid when only one row is left.
    if (key == Qt::Key_Delete && (modifiers & Qt::ControlModifier)) {
        if (sg1->rowCount() > 1) {
            sg1->removeRow(row);
        } else {
            ClearGrid();
        }
        return true;
    }
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && modifiers == Qt::NoModifier && row >= 0 &&
        column >= 0) {
        // Clears the cell, as in a spreadsheet; clearing the field clears what the row knew of it.
        if (QTableWidgetItem* cell = sg1->item(row, column)) {
            cell->setText(QString());
        }
        return true;
    }
    if (key == Qt::Key_Tab && modifiers == Qt::NoModifier && row == sg1->rowCount() - 1 &&
        column == sg1->columnCount() - 1) {
        // Tab past the last cell goes on with a new line, when the lines so far are whole.
        if (MayAddRow()) {
            AddRow();
        }
        return true;
    }
    // Up or Down first drops rows without a field. When any row goes, the key is used up and the
    // cursor does not move.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (RemoveEmptyRows()) {
            return true;
        }
        // Down on the last row opens a new row in the same column, when the rows so far are whole.
        if (key == Qt::Key_Down && row == sg1->rowCount() - 1) {
            if (MayAddRow()) {
                const int column = sg1->currentColumn();
                AddRow();
                sg1->setCurrentCell(sg1->rowCount() - 1, column);
            }
            return true;
        }
    }
    // Enter on the connector cell opens a new row from the last row, or returns to the field cell
    // of the current row.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && sg1->currentColumn() == 3) {
        if (row == sg1->rowCount() - 1 && MayAddRow()) {
            AddRow();
        } else {
            sg1->setCurrentCell(row, 0);
        }
        return true;
    }
    return false;
}

bool TQBEForm::eventFilter(QObject* watched, QEvent* event) {
    // The mnemonic both "开启" and "确定" carry: it opens the chosen scheme while the scheme list
    // has the keyboard and runs the query everywhere else.
    if (event->type() == QEvent::Shortcut && (watched == btnOpen || watched == BBOK) &&
        static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
        // The scheme list counts only when it has a current item; otherwise the key runs the
        // query.
        if (lstCondition->hasFocus() && lstCondition->currentItem()) {
            btnOpen->click();
        } else {
            BBOK->click();
        }
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // While a cell is being edited, the grid's keys belong to the editor.
        if (widget == sg1 && !sg1->Editing() && GridKeyDown(key->key(), key->modifiers())) {
            return true;
        }
        // A number field's value takes digits, the point, and the comma, blank and minus of lists and signs.
        if ((widget == sg1 || sg1->isAncestorOf(widget)) && !key->text().isEmpty() &&
            key->text()[0].isPrint() && NumberCell() && !QString("0123456789.,- ").contains(key->text()[0])) {
            return true;
        }
        // A cell editor keeps Enter and the function keys for itself; Tab from the last cell stores the
        // cell and goes on as from the grid.
        if (widget != sg1 && sg1->isAncestorOf(widget)) {
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && sg1->Editing() &&
                sg1->currentRow() == sg1->rowCount() - 1 && sg1->currentColumn() == sg1->columnCount() - 1) {
                // The editor's text is committed to the cell before the focus leaves it. The Tab
                // is then handled as GridKeyDown handles it on the grid.
                sg1->StorePendingEdit();
                sg1->setFocus();
                return GridKeyDown(key->key(), key->modifiers());
            }
            return false;
        }
        // F2 edits a scheme's name in the list.
        if (widget == lstCondition && key->key() == Qt::Key_F2 && lstCondition->currentItem()) {
            lstCondition->editItem(lstCondition->currentItem(), 0);
            return true;
        }
    }
    return TfrmKtDialog::eventFilter(watched, event);
}

void TQBEForm::keyPressEvent(QKeyEvent* event) {
    // Escape cancels just as the Cancel button does.
    if (event->key() == Qt::Key_Escape) {
        m_accepted = false;
        close();
        return;
    }
    TfrmKtDialog::keyPressEvent(event);
}

void TQBEForm::showEvent(QShowEvent* event) {
    TfrmKtDialog::showEvent(event);
    // Only the first showing forces the grid page; later showings keep the page last used.
    if (m_firstShow) {
        m_firstShow = false;
        ExtPageControl1->SetActivePage(TabSheet1);
    }
    // Each showing starts without the detail condition.
    chkBody->SetChecked(false);
    ShowBodyTab(false);
    // A showing that ends without OK leaves RunDialog returning false.
    m_accepted = false;
    // The keyboard starts in the condition grid, on the cell it last stood on (the key field's value at
    // first).
    if (ExtPageControl1->ActivePage() == TabSheet1) {
        if (sg1->currentRow() < 0 && sg1->rowCount() > 0) {
            sg1->setCurrentCell(0, 0);
        }
        sg1->setFocus();
    }
}

// ---- text pages ----

void TQBEForm::UpdateLogic() {
    // Runs on every memo change and once from the constructor.
    rgLogic->setEnabled(!Memo1->toPlainText().isEmpty());
    rgLogic2->setEnabled(!Memo2->toPlainText().isEmpty());
}

// Appends one condition line to the master or detail memo from that page's field, operator, value
// and logic choice.
void TQBEForm::Assign(bool detail) {
    QLineEdit* value = detail ? cboValue2 : cboValue;
    QComboBox* field = detail ? cboField2 : cboField;
    QComboBox* op = detail ? CbOperator2 : CbOperator;
    QPlainTextEdit* memo = detail ? Memo2 : Memo1;
    if (value->text().isEmpty()) {
        ShowLine(0);
        value->setFocus();
        return;
    }
    if (field->currentIndex() < 0) {
        return;
    }
    // Tells the model whether lines already stand before this one.
    const bool existing = !memo->toPlainText().isEmpty();
    const std::string line =
        Model.ConditionLine(detail, S(field->currentData().toString()), op->currentIndex(), S(value->text()),
                            LogicOf(detail ? rgLogic2 : rgLogic), existing);
    memo->appendPlainText(Q(line));
}

// Clears the value when the field changes. A field of type class 0 gets a validator for an
// optional minus, digits and at most one point; for example, "-12.5" is accepted and "1.2.3" is
// not. Other fields take any text.
void TQBEForm::PrepareValueEditor(QComboBox* field, QLineEdit* value, bool detail) {
    value->clear();
    data::DataSet* dataSet = detail ? Model.Detail() : Model.Master();
    const data::Field* chosen = dataSet ? dataSet->FindField(S(field->currentData().toString())) : nullptr;
    if (chosen && query::TypeClassOf(chosen->DataType()) == 0) {
        value->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*\\.?[0-9]*"), value));
    } else {
        value->setValidator(nullptr);
    }
}

void TQBEForm::BbAssignClick() {
    Assign(false);
}
void TQBEForm::BbAssign2Click() {
    Assign(true);
}

void TQBEForm::SpeedButton1Click() {
    controls::TFCheckListBox::CopySelectedItems(*ListBox1, *ListBox2);
}

void TQBEForm::SpeedButton2Click() {
    const int row = ListBox2->currentRow();
    if (row >= 0) {
        // takeItem hands the item over, so it is deleted here.
        delete ListBox2->takeItem(row);
    }
}

void TQBEForm::ShowBodyTab(bool show) {
    TabSheet3->SetTabVisible(show);
    if (show) {
        ExtPageControl1->SetActivePage(TabSheet3);
    } else if (ExtPageControl1->ActivePage() == TabSheet3) {
        ExtPageControl1->SetActivePage(TabSheet2);
    }
}

void TQBEForm::chkBodyClick() {
    ShowBodyTab(chkBody->Checked());
}

std::vector<TOrderItem> TQBEForm::OrderItems() const {
    std::vector<TOrderItem> items;
    // Each sort item is its text and whether it is checked, read as descending.
    for (int i = 0; i < ListBox2->count(); ++i) {
        items.push_back({S(ListBox2->item(i)->text()), ListBox2->IsItemChecked(i)});
    }
    return items;
}

void TQBEForm::SetOrderItems(const std::vector<TOrderItem>& items) {
    ListBox2->clear();
    for (const TOrderItem& item : items) {
        ListBox2->addItem(Q(item.Item));
        ListBox2->SetItemChecked(ListBox2->count() - 1, item.Descending);
    }
}

// ---- running ----

int TQBEForm::TopRows() const {
    return query::TopRowsOf(S(cbTopRow->currentText()));
}

// A value missing from the list is inserted at the top and chosen. For example, 300 becomes a new
// first item "300".
void TQBEForm::PresetTopRows(int rows) {
    const QString text = QString::number(rows);
    int index = cbTopRow->findText(text);
    if (index < 0) {
        cbTopRow->insertItem(0, text);
        index = 0;
    }
    cbTopRow->setCurrentIndex(index);
}

void TQBEForm::DoCondition() {
    // The grid page builds only a master condition, from the rows, and never a sort order.
    if (ExtPageControl1->ActivePage() == TabSheet1) {
        // A pending cell edit is stored first.
        sg1->StorePendingEdit();
        m_master = Model.GridToSql(GridRows());
        m_combined = m_master;
        CurrentCondition = m_master;
        CurrentOrder.clear();
        return;
    }
    // With the detail condition, the trimmed master text is combined with the trimmed detail text.
    // Without it, the master text is used untrimmed.
    if (chkBody->Checked()) {
        m_master = Trim(S(Memo1->toPlainText()));
        m_combined = Model.CombinedCondition(m_master, Trim(S(Memo2->toPlainText())));
    } else {
        m_master = S(Memo1->toPlainText());
        m_combined = m_master;
    }
    CurrentCondition = chkBody->Checked() ? m_combined : m_master;
    CurrentOrder = Model.Ordering(OrderItems());
}

void TQBEForm::Result(std::string& condition, std::string& order) const {
    // The order goes through Model.ResultOrdering and the condition through ConvertString only
    // when the result is handed out.
    order = Model.ResultOrdering(CurrentOrder);
    condition = ConvertString(CurrentCondition);
}

void TQBEForm::BBOKClick() {
    // The condition is built before closing, so RunDialog can read it once its loop ends.
    DoCondition();
    m_accepted = true;
    close();
}

bool TQBEForm::RunDialog(std::string& condition, std::string& order) {
    // Shows the form application-modal and runs a local loop until it is hidden by OK, Cancel,
    // Escape or closing. It returns true only after OK, with the condition and order filled.
    setWindowModality(Qt::ApplicationModal);
    m_accepted = false;
    show();
    QEventLoop loop;
    while (isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!m_accepted) {
        return false;
    }
    Result(condition, order);
    return true;
}

// ---- schemes ----

TQBEScheme TQBEForm::CurrentScheme() const {
    // Captures the active page's state for saving. The grid page keeps only the row limit and
    // rows; the text pages keep both memos, the sort items and the detail switch.
    TQBEScheme scheme;
    scheme.TopRow = S(cbTopRow->currentText());
    if (ExtPageControl1->ActivePage() == TabSheet1) {
        scheme.Page = query::pgGrid;
        scheme.Rows = GridRows();
        return scheme;
    }
    scheme.Page = ExtPageControl1->ActivePage() == TabSheet3 ? query::pgDetail : query::pgMaster;
    scheme.MasterText = S(Memo1->toPlainText());
    scheme.Order = OrderItems();
    scheme.WithBody = chkBody->Checked();
    scheme.DetailText = S(Memo2->toPlainText());
    return scheme;
}

bool TQBEForm::LoadScheme(int page, const std::string& text) {
    TQBEScheme scheme;
    // The parse result is returned, but the widgets are set from the scheme structure either way.
    const bool read = query::ParseScheme(page, text, scheme);
    ExtPageControl1->SetActivePage(page == query::pgGrid     ? TabSheet1
                                   : page == query::pgDetail ? TabSheet3
                                                             : TabSheet2);
    cbTopRow->setCurrentText(Q(scheme.TopRow));
    if (page == query::pgGrid) {
        ClearGrid();
        if (!scheme.Rows.empty()) {
            SetGridRows(scheme.Rows);
        }
    } else {
        Memo1->setPlainText(Q(scheme.MasterText));
        Memo2->setPlainText(Q(scheme.DetailText));
        SetOrderItems(scheme.Order);
        chkBody->SetChecked(scheme.WithBody);
        ShowBodyTab(scheme.WithBody);
        // The detail tab ends up active only for a detail scheme that includes the detail
        // condition; otherwise the master text page is active.
        ExtPageControl1->SetActivePage(scheme.WithBody && page == query::pgDetail ? TabSheet3 : TabSheet2);
    }
    return read;
}

bool TQBEForm::RunLoadedScheme(std::string& condition, std::string& order) {
    // Builds the result of a just-loaded scheme as OK would, without running the dialog. The order
    // is returned as DoCondition built it.
    DoCondition();
    condition = ConvertString(CurrentCondition);
    order = CurrentOrder;
    return true;
}

void TQBEForm::LoadSchemeList() {
    // Without a store there is nothing to list, and the list keeps its items.
    if (!m_schemes) {
        return;
    }
    // Adding items fires itemChanged. m_filling keeps those changes from being taken as renames.
    const TemporaryChange filling(m_filling, true);
    lstCondition->clear();
    const std::vector<std::string> names = m_schemes->Load();
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        // Dates run parallel to names. A missing date, or one that gives 0, is shown blank.
        const TDateTime created = i < m_schemes->Dates().size() ? YYYYMMDDToDate(m_schemes->Dates()[i]) : 0;
        const std::string shown =
            created != 0
                ? FormatDateByType(DateFormatType, DateSeparator.empty() ? "/" : DateSeparator, created)
                : std::string();
        auto* item = new QTreeWidgetItem(lstCondition, {Q(name), Q(shown)});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // The stored name stays in the item's data, so a rename can still find the old name after
        // the user has typed over the text.
        item->setData(0, Qt::UserRole, Q(name));
    }
    lstCondition->sortItems(0, Qt::AscendingOrder);
}

std::string TQBEForm::SelectedScheme() const {
    const QTreeWidgetItem* item = lstCondition->currentItem();
    // Reads the stored name, not the visible text, which may be mid-edit.
    return item ? S(item->data(0, Qt::UserRole).toString()) : std::string();
}

void TQBEForm::btnInsertClick() {
    if (!m_schemes) {
        return;
    }
    // A pending grid edit is stored before the scheme is read.
    sg1->StorePendingEdit();
    TfrmDocuCondition ask(this, windowTitle(), [this](const char* utf8) { return Shown(utf8); });
    // The naming dialog asks the store whether a name is taken, so the user can choose to replace
    // it.
    ask.Exists = [this](const std::string& name) { return m_schemes->Contains(name); };
    if (!ask.Ask()) {
        return;
    }
    std::string answer;
    try {
        // The store answers with an error text, empty on success. An exception's text counts as
        // such an answer, and the date is saved as yyyymmdd, the form LoadSchemeList reads back.
        answer = m_schemes->Save(ask.Name, CurrentScheme(), ask.Replace, FormatDateTime("yyyymmdd", Now()));
    } catch (const std::exception& error) {
        answer = error.what();
    }
    if (!answer.empty()) {
        ShowLine(1);
        return;
    }
    LoadSchemeList();
    if (OnSchemesChanged) {
        OnSchemesChanged();
    }
}

void TQBEForm::btnOpenClick() {
    const std::string name = SelectedScheme();
    if (name.empty() || !m_schemes) {
        return;
    }
    TQBEScheme scheme;
    bool read = false;
    try {
        read = m_schemes->Open(name, scheme) && LoadScheme(scheme.Page, query::SchemeText(scheme));
    } catch (const std::exception&) {
        read = false;
    }
    if (!read) {
        ShowLine(4);
    }
}

void TQBEForm::btnDeleteClick() {
    const std::string name = SelectedScheme();
    if (name.empty() || !m_schemes) {
        return;
    }
    if (ui::ShowMessageDialog({Q(MsgLine(5) + name), ui::MsgDlgType::Confirmation, {ui::mbYes, ui::mbNo}}) !=
        ui::mrYes) {
        return;
    }
    std::string answer;
    try {
        answer = m_schemes->Delete(name);
    } catch (const std::exception& error) {
        answer = error.what();
    }
    if (!answer.empty()) {
        // The server's answer is the error; the list is read again either way.
        ui::ShowMessageDialog({Q(answer), ui::MsgDlgType::Error, {ui::mbOK}});
    }
    LoadSchemeList();
    if (OnSchemesChanged) {
        OnSchemesChanged();
    }
}

void TQBEForm::RenameScheme(QTreeWidgetItem* item) {
    const std::string oldName = S(item->data(0, Qt::UserRole).toString());
    const std::string newName = Trim(S(item->text(0)));
    // Puts the old name back under m_filling, so this change does not come back here through
    // itemChanged. A message line is shown when `line` is not negative.
    const auto keep = [&](int line) {
        {
            const TemporaryChange filling(m_filling, true);
            item->setText(0, Q(oldName));
        }
        if (line >= 0) {
            ShowLine(line);
        }
    };
    if (newName.empty()) {
        return keep(8);
    }
    if (newName.size() > 20) {
        return keep(9);
    }
    // An unchanged name still restores the text, dropping any blanks the user added around it.
    if (newName == oldName) {
        return keep(-1);
    }
    for (int i = 0; i < lstCondition->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* other = lstCondition->topLevelItem(i);
        if (other != item && S(other->data(0, Qt::UserRole).toString()) == newName) {
            return keep(10);
        }
    }
    std::string answer;
    try {
        answer = m_schemes ? m_schemes->Rename(oldName, newName) : std::string("no scheme store");
    } catch (const std::exception& error) {
        answer = error.what();
    }
    if (!answer.empty()) {
        return keep(11);
    }
    {
        // On success, both the shown text and the stored name take the new name, under m_filling.
        const TemporaryChange filling(m_filling, true);
        item->setText(0, Q(newName));
        item->setData(0, Qt::UserRole, Q(newName));
    }
    if (OnSchemesChanged) {
        OnSchemesChanged();
    }
}

} // namespace corvane
