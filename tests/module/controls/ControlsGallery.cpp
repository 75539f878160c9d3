// A window built from every control of the framework, the way a
// master-detail work window is laid out: a tool bar of library pictures, the
// edit page of the header with captioned edits, lookup buttons, check boxes,
// radio buttons and a check list, a hidden user page, and the detail grid
// with ledger amounts and ruled blank rows. Given a file name it saves a
// picture of the window and ends; otherwise it stays open.

#include "module/controls/BtChkBox.h"
#include "module/controls/DBLabel.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FCheckListBox.h"
#include "module/controls/FDBGrid.h"
#include "module/controls/GSpeedButton.h"
#include "module/controls/KtCheckBox.h"
#include "module/controls/KtcEdit.h"
#include "module/controls/SelectPanel.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Components.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTimer>
#include <QTreeWidget>

using namespace corvane;
using namespace corvane::controls;

namespace {

// Data set strings are kept as 8-bit text in code page 936, so field values and labels go through
// Gb. Widget texts go through U as QStrings.
std::string Gb(const char* utf8) { return codepage::FromUtf8(utf8, "936"); }
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The master set holds one row and the lines set holds five. Both sources are bound to widgets, so
// this object has to live as long as the form does.
struct Data {
    Data() {
        master.AddField("NA001", data::FieldType::String, 2).SetDisplayLabel(Gb("类别代号"));
        master.AddField("NA002", data::FieldType::String, 20).SetDisplayLabel(Gb("类别名称"));
        master.AddField("NA003", data::FieldType::String, 60).SetDisplayLabel(Gb("备注"));
        master.AddField("NA004", data::FieldType::String, 1).SetDisplayLabel(Gb("计算基准"));
        master.AddField("NA005", data::FieldType::String, 1).SetDisplayLabel(Gb("有效"));
        master.CreateDataSet();
        master.Append();
        master.FieldByName("NA001").SetAsString("01");
        master.FieldByName("NA002").SetAsString(Gb("正式员工"));
        master.FieldByName("NA003").SetAsString(Gb("适用于全体正式聘用人员"));
        master.FieldByName("NA004").SetAsString("2");
        master.FieldByName("NA005").SetAsString("Y");
        master.Post();
        masterSource.SetDataSet(&master);

        lines.AddField("NB002", data::FieldType::String, 6).SetDisplayLabel(Gb("项目代号"));
        lines.AddField("NB003", data::FieldType::String, 20).SetDisplayLabel(Gb("项目名称"));
        lines.AddField("NB004", data::FieldType::Float).SetDisplayLabel(Gb("员工负担%"));
        lines.AddField("NB005", data::FieldType::Float).SetDisplayLabel(Gb("金额"));
        lines.AddField("NB006", data::FieldType::String, 1).SetDisplayLabel(Gb("扣款"));
        lines.CreateDataSet();
        const char* items[][2] = {{"A01", "养老保险"}, {"A02", "医疗保险"}, {"A03", "失业保险"}, {"B01", "住房公积金"},
                                  {"C01", "交通补贴"}};
        const double amounts[] = {1234.5, 456.78, 45.6, 1800, -120};
        for (int i = 0; i < 5; ++i) {
            lines.Append();
            lines.FieldByName("NB002").SetAsString(items[i][0]);
            lines.FieldByName("NB003").SetAsString(Gb(items[i][1]));
            // The first four lines get 8, 9, 10 and 11 percent and are marked "Y". The fifth gets
            // 0, is marked "N", and carries the negative amount.
            lines.FieldByName("NB004").SetAsFloat(i < 4 ? 8 + i : 0);
            lines.FieldByName("NB005").SetAsFloat(amounts[i]);
            lines.FieldByName("NB006").SetAsString(i < 4 ? "Y" : "N");
            lines.Post();
        }
        // Moved before the source is bound, so the grid opens on this record rather than on the
        // last one appended.
        lines.SetRecNo(2);
        lineSource.SetDataSet(&lines);
    }
    data::DataSet master{"cdsMain"};
    data::DataSource masterSource;
    data::DataSet lines{"cdsBody1"};
    data::DataSource lineSource;
};

// Buttons are 25 pixels wide at a 26-pixel step from x 4, with a 34-pixel step after pictures 31
// and 39, which leaves a gap. So picture 31 sits at x 82 and picture 8 at x 116. The width of 10
// is only a placeholder until SetAlign stretches the bar across the top.
QWidget* Toolbar(QWidget* form) {
    auto* bar = new QWidget(form);
    bar->setObjectName("pnlTool");
    bar->setGeometry(0, 0, 10, 32);
    const std::pair<int, const char*> buttons[] = {{30, "第一笔"}, {28, "上一笔"}, {29, "下一笔"}, {31, "最后一笔"},
                                                   {8, "开窗查询"}, {9, "日期快手"}, {11, "常用语"}, {39, "签核设置"},
                                                   {4, "清除"}, {47, "删除"}};
    int x = 4;
    for (const auto& [picture, hint] : buttons) {
        auto* button = new TGSpeedButton(bar);
        button->SetGlyphIndex(picture);
        button->setToolTip(U(hint));
        button->setGeometry(x, 4, 25, 25);
        x += picture == 31 || picture == 39 ? 34 : 26;
    }
    ui::SetAlign(bar, ui::TAlign::alTop);
    return bar;
}

} // namespace

int main(int argc, char** argv) {
    ui::Application app(argc, argv);
    // Fusion style and a fixed font and pixel size keep the saved picture the same whatever the
    // desktop settings are.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFont font(U("WenQuanYi Zen Hei"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    Data data;

    ui::Form form;
    form.setObjectName("frmRovi18");
    form.SetCaption(U("身份类别设置 [ROVI18]"));
    form.resize(860, 680);
    Toolbar(&form);

    auto* pages = new TExtPageControl(&form);
    pages->setObjectName("pgHead");
    // The width of 10 is replaced when alTop stretches the control, while the height of 342 is
    // kept.
    pages->setGeometry(0, 40, 10, 342);
    auto* head = new TTabSheet(pages, "tbsHead1", U("详细字段"));
    auto* udf = new TTabSheet(pages, "tbsUDF", U("自定义信息"));
    auto* browse = new TTabSheet(pages, "tbsBrowse", U("信息浏览"));
    udf->SetTabVisible(false);
    ui::SetAlign(pages, ui::TAlign::alTop);
    (void)browse;

    auto* code = new TKtDBEdit(head);
    code->setObjectName("edNA001");
    code->setGeometry(96, 16, 80, 22);
    code->SetDataSource(&data.masterSource);
    code->SetDataField("NA001");
    code->SetCaption(U("类别代号"));

    auto* name = new TKtDBEdit(head);
    name->setObjectName("edNA002");
    name->setGeometry(96, 48, 200, 22);
    name->SetDataSource(&data.masterSource);
    name->SetDataField("NA002");
    name->SetCaption(U("类别名称"));

    auto* remark = new TKtBtnDBEdit(head);
    remark->setObjectName("edNA003");
    remark->setGeometry(96, 80, 300, 22);
    remark->SetDataSource(&data.masterSource);
    remark->SetDataField("NA003");
    remark->SetCaption(U("备注"));
    remark->SetGlyphIndex(11);
    remark->SetButtonHint(U("常用语开窗"));

    auto* base = new TKtDBComboBox(head);
    base->setObjectName("cboNA004");
    base->SetMapList(true);
    // As a map list, each item carries after the tab a code of the kind NA004 stores, so the row's
    // "2" shows as the second item.
    base->SetItems({U("1.应发工资\t1"), U("2.基本工资\t2"), U("3.固定金额\t3")});
    base->SetStyle(ui::DBComboBox::csDropDownList);
    base->setGeometry(96, 112, 140, 22);
    base->SetDataSource(&data.masterSource);
    base->SetDataField("NA004");
    base->SetCaption(U("计算基准"));

    auto* valid = new TFDbCheckBox(head);
    valid->setObjectName("chkNA005");
    valid->setGeometry(96, 146, 120, 19);
    valid->SetDataSource(&data.masterSource);
    valid->SetDataField("NA005");
    // The "&V" marks Alt+V as the accelerator for this bound check box.
    valid->SetCaption(U("有效(&V)"));

    auto* grayed = new TBitCheckBox(head);
    grayed->setGeometry(96, 172, 140, 19);
    grayed->SetAllowGrayed(true);
    // SetState to grayed works here only because AllowGrayed is set on the line before.
    grayed->SetState(cbGrayed);
    grayed->SetCaption(U("含下级类别"));

    auto* rows = new TKtComboBox(head);
    rows->setGeometry(96, 200, 80, 22);
    rows->addItems({"100", "500", "1000", U("全部")});
    rows->SetCaption(U("查询笔数"));

    auto* date = new QLineEdit(head);
    date->setObjectName("edDate");
    date->setGeometry(520, 16, 100, 22);
    date->setText("2026/12/12");
    auto* dateButton = new TF2Button(head);
    dateButton->SetGlyphIndex(9);
    dateButton->setToolTip(U("日期快手"));
    // The F2 button serves the plain date edit, and the label's focus control sends the label's
    // focus to the same edit.
    dateButton->SetF2Control(date);
    auto* dateLabel = new TDBLabel(head);
    dateLabel->SetCaption(U("生效日期"));
    dateLabel->SetFocusControl(date);

    auto* direction = new QGroupBox(U("搜索方向"), head);
    direction->setGeometry(440, 52, 180, 74);
    auto* forward = new TKtRadioButton(direction);
    forward->setText(U("向前"));
    forward->setGeometry(12, 22, 113, 17);
    auto* backward = new TKtRadioButton(direction);
    backward->setText(U("向后"));
    backward->setGeometry(12, 46, 113, 17);
    forward->SetChecked(true);

    auto* caseBox = new TKTCheckBox(head);
    caseBox->setText(U("区分大小写"));
    caseBox->setGeometry(440, 136, 140, 20);
    caseBox->setChecked(true);

    auto* fields = new TFCheckListBox(head);
    fields->setGeometry(650, 16, 190, 170);
    fields->SetItems({U("类别代号"), U("类别名称"), U("备注"), U("计算基准"), U("有效")});
    fields->SetItemChecked(0, true);
    fields->SetItemChecked(1, true);
    fields->setCurrentRow(1);

    // The range selection panel: a date range, and a list of chosen types.
    auto* period = new TSelectPanel(head);
    period->setObjectName("spDate");
    period->setTitle(U("生效日期"));
    period->SetValueType(vt_Date);
    period->setGeometry(16, 236, 400, 52);
    period->BeginEdit()->setText("2026/01/01");
    period->FinalEdit()->setText("2026/12/31");
    auto* types = new TSelectPanel(head);
    types->setObjectName("spType");
    types->setTitle(U("身份类别"));
    types->SetStyle(sp_Discrete);
    types->setGeometry(440, 196, 400, 110);
    types->SetColumnCaptions({U("代号"), U("名称")});
    types->AddItem({"01", U("正式员工")});
    types->AddItem({"03", U("外籍员工")});
    types->SetShowColumnHeader(true);
    types->ItemList()->resizeColumnToContents(0);

    auto* grid = new TFDBGrid(&form);
    grid->setObjectName("gdBody1");
    grid->SetDataSource(&data.lineSource);
    // ColumnOf returns null for a field the grid has no column for, so each tweak is guarded.
    // ColumnsChanged then applies them together.
    if (ui::GridColumn* deduct = grid->ColumnOf("NB006")) {
        deduct->Editor = ui::CellEditor::CheckBox;
        deduct->Width = 50;
    }
    if (ui::GridColumn* amount = grid->ColumnOf("NB005")) {
        amount->Width = 170;
    }
    grid->ColumnsChanged();
    // The NB005 column is named as a currency field before the currency display is enabled, so the
    // amounts draw in ledger form.
    grid->CHNCurrencyFields()->SetCurrencyNames("NB005=2");
    grid->CHNCurrencyFields()->SetEnabled(true);
    ui::SetAlign(grid, ui::TAlign::alClient);

    form.show();
    name->setFocus();
    // The last argument is the file name. The zero-delay timer fires once the loop runs after
    // show, so the grab sees the laid-out window before quitting. Without a file name, exec runs
    // until the user closes the form.
    if (argc > 1) {
        const QString file = QString::fromLocal8Bit(argv[argc - 1]);
        QTimer::singleShot(0, &form, [&form, file] {
            form.grab().save(file);
            QApplication::quit();
        });
    }
    return QApplication::exec();
}
