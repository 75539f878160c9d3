#include "module/programs/rovi18/Rovi18CF.h"

#include "platform/sys/CodePage.h"
#include "platform/ui/AlignLayout.h"

#include "platform/sys/SysUtils.h"
#include "platform/ui/UiText.h"
#include "platform/variant/Dispatch.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QToolTip>

namespace corvane {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

template <typename Edit>
Edit* CaptionedEdit(QWidget* page, const char* name, const char* caption, data::DataSource* source,
                    const char* field, QRect bounds) {
    auto* edit = new Edit(page);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(bounds);
    edit->SetDataSource(source);
    edit->SetDataField(QString::fromLatin1(field));
    edit->SetCaption(U(caption));
    return edit;
}

} // namespace

TfrmRovi18::TfrmRovi18(QWidget* parent)
    : TfrmDouble([](QObject* owner, IDataModuleOwner* window) { return new TdmRovi18(owner, window); }, parent) {
    setObjectName(QStringLiteral("frmRovi18"));
    m_versionStamp = "20010723--2.1.1.0";
    resize(780, 560);

    edNA001 = CaptionedEdit<controls::TKtDBEdit>(tbsHead1, "edNA001", "身份别", &dm().dsMain, "NA001",
                                                 QRect(90, 14, 60, 22));
    edNA002 = CaptionedEdit<controls::TKtDBEdit>(tbsHead1, "edNA002", "身份名称", &dm().dsMain, "NA002",
                                                 QRect(90, 44, 160, 22));
    edNA003 = CaptionedEdit<controls::TKtBtnDBEdit>(tbsHead1, "edNA003", "备注", &dm().dsMain, "NA003",
                                                    QRect(90, 74, 420, 22));
    edNA003->setToolTip(U("[F2]常用语开窗"));
    edNA003->SetButtonHint(U("常用语开窗"));
    // The head pages are as tall as their lowest edit needs, below the tabs.
    const int tabs = pgHead->tabBar()->sizeHint().height();
    pgHead->resize(pgHead->width(), tabs + edNA003->geometry().bottom() + 12);
    HeadPageHeight = pgHead->height();

    // The lookup columns tell how to open their lookup when the mouse rests on them.
    m_bodyViewport = gdBody1->viewport();
    m_bodyViewport->installEventFilter(this);
}

TfrmRovi18::~TfrmRovi18() = default;

void TfrmRovi18::ApplyLayout() {
    TfrmDouble::ApplyLayout();
    FitColumnTexts(*gdBody1);
}

QString TfrmRovi18::BodyColumnHint(const std::string& fieldName) const {
    const std::string name = UpperCase(fieldName);
    const char* hint = name == "NB002"   ? "[F2]津贴扣款信息查询"
                       : name == "NB005" ? "[F2]福利金基数信息查询"
                       : name == "NB007" ? "[F2]常用语开窗"
                                         : nullptr;
    if (!hint) {
        return BodyUdfHint(fieldName);
    }
    // The hints are written in simplified Chinese and shown in the interface's code page.
    return Text(ConvertString(codepage::FromUtf8(hint, "936")));
}

bool TfrmRovi18::eventFilter(QObject* watched, QEvent* event) {
    if (m_bodyViewport && watched == m_bodyViewport && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int column = gdBody1->columnAt(help->pos().x());
        const auto& columns = gdBody1->Model().Columns();
        const QString hint = column >= 0 && column < static_cast<int>(columns.size())
                                 ? BodyColumnHint(columns[static_cast<size_t>(column)].FieldName)
                                 : QString();
        if (hint.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), hint, gdBody1->viewport());
        }
        return true;
    }
    return TfrmDouble::eventFilter(watched, event);
}

void TfrmRovi18::InitSettings() {
    TfrmDouble::InitSettings();
    // Neither the type code nor the item code is numbered by the system: the user types them.
    AddFocusControl = edNA001;
    EditFocusControl = edNA002;
    dm().SetAutoNumber(false);
    dm().SetBodyAutoNumber(false);
    SetRequiredFields("CdsMain:NA001;CdsBody1:NB002,NB005,NB006,NB008");
    // The two shares are fractions of four decimals (two of the percentage the user sees).
    dm().NumberDisplay.SetDecimalKindFields(4, "CdsBody1:NB003,NB004");
}

void TfrmRovi18::SetupForm() {
    TfrmDouble::SetupForm();
    std::string mask;
    dm().PercentFieldEditMask(mask);
    if (mask.empty()) {
        mask = "###.##%;1; ";
    }
    for (const char* name : {"NB003", "NB004"}) {
        if (data::Field* field = dm().cdsBody1.FindField(name)) {
            field->SetEditMask(mask);
        }
    }
    // The decimals and the rounding show the text of their code in the grid ("2:小数二位"); the
    // edit text stays the stored code.
    for (const char* name : {"NB006", "NB008"}) {
        if (data::Field* field = dm().cdsBody1.FindField(name)) {
            field->OnGetText = [this](data::Field& source, std::string& text, bool displayText) {
                text = source.AsString();
                if (displayText && !text.empty()) {
                    text = KtConverter->ToDisplayText(TdmRovi18::ChoiceText(source.FieldName(), text));
                }
            };
        }
    }
    SetupBodyColumns();
}

void TfrmRovi18::SetupBodyColumns() {
    if (gdBody1->Model().Columns().empty()) {
        gdBody1->RebuildColumns();
    }
    for (const char* name : {"NB002", "NB005", "NB007"}) {
        if (ui::GridColumn* column = gdBody1->ColumnOf(name)) {
            column->Editor = ui::CellEditor::Lookup;
        }
    }
    for (const char* name : {"NB006", "NB008"}) {
        if (ui::GridColumn* column = gdBody1->ColumnOf(name)) {
            // Entries in the order they are declared, each the shown text, a tab and the stored code.
            QStringList items;
            for (const std::string& item : TdmRovi18::ChoiceItems(name)) {
                items << ui::ToQString(KtConverter->ToDisplayText(item));
            }
            column->Editor = ui::CellEditor::PickList;
            column->PickList = items;
            column->MapList = true;
        }
    }
    FitColumnTexts(*gdBody1);
}

void TfrmRovi18::FitColumnTexts(ui::DBGrid& grid) {
    // A column narrower than its title (a two-character code under a five-character label) or than the
    // texts of its drop-down list is widened so that they read whole.
    const QFontMetrics titleMetrics = grid.horizontalHeader()->fontMetrics();
    const QFontMetrics cellMetrics = grid.fontMetrics();
    auto& columns = grid.Model().MutableColumns();
    for (size_t c = 0; c < columns.size(); ++c) {
        const QString title = grid.Model().headerData(static_cast<int>(c), Qt::Horizontal, Qt::DisplayRole).toString();
        int width = titleMetrics.horizontalAdvance(title) + 12;
        for (const QString& item : columns[c].PickList) {
            const QString shown = columns[c].MapList ? item.section(QLatin1Char('\t'), 0, 0) : item;
            width = std::max(width, cellMetrics.horizontalAdvance(shown) + 12);
        }
        columns[c].Width = std::max(columns[c].Width, width);
    }
    grid.ColumnsChanged();
}

namespace {

bool IsInside(const QWidget* control, const QWidget* container) {
    for (const QWidget* widget = control; widget; widget = widget->parentWidget()) {
        if (widget == container) {
            return true;
        }
    }
    return false;
}

} // namespace

void TfrmRovi18::OnF2Key(int& key, QWidget* control) {
    TfrmDouble::OnF2Key(key, control);
    // Lookups fill fields: only while the document is added or edited.
    if (State() == TEditState::Browse) {
        return;
    }
    if (IsInside(control, gdBody1)) {
        data::Field* field = gdBody1->SelectedField();
        if (!field) {
            return;
        }
        data::DataSet& body = dm().cdsBody1;
        const std::string name = UpperCase(field->FieldName());
        if (name != "NB002" && name != "NB005" && name != "NB007") {
            return;
        }
        if (!body.IsEditing()) {
            body.Edit();
        }
        if (name == "NB002") {
            LookupField(*field, "PALMB", VarArrayOf({-1}), "03");
        } else if (name == "NB005") {
            LookupField(*field, "PALNC", Variant(std::string()), "01");
        } else {
            PhraseLookup(*field);
        }
        return;
    }
    if (control) {
        const QString dataField = control->property("DataField").toString().trimmed();
        if (dataField.compare(QStringLiteral("NA003"), Qt::CaseInsensitive) == 0) {
            PhraseLookup(dm().cdsMain.FieldByName("NA003"));
        }
    }
}

IProgramWindow* NewRovi18Window() { return new TfrmRovi18(); }

} // namespace corvane
