// The single-table window's browse page: the grid's double click and title sorting, links from
// grid cells to other programs, and the colour filter with its menu.
#include "module/windows/SingleCF.h"

#include "contracts/AppServerContract.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/query/DocuConditionCF.h"
#include "module/query/QBEScheme.h"
#include "module/settings/OptionsCF.h"
#include "module/settings/UserDefINI.h"
#include "platform/suite/LibStrs.h"
#include "module/windows/RecordRights.h"
#include "module/windows/SingleCFHelpers.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/MessageDialog.h"
#include "platform/variant/Dispatch.h"
#include "platform/variant/VarElements.h"

#include <pugixml.hpp>

#include <optional>

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace corvane {

using data::DataSetState;

namespace {
using single_cf::SplitText;
} // namespace

// ---- grid ----

void TfrmSingle::gdHeadDblClick() {
    TdmSingle* dm = SingleModule();
    data::Field* field = gdHead->SelectedField();
    if (dm && field && field == dm->MultiSelectField) {
        return;
    }
    PreviousPage = pgHead->currentIndex();
    pgHead->setCurrentIndex(0);
}

void TfrmSingle::gdHeadTitleButtonClick(const QString& fieldName) {
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    if (dm->MultiSelectField && SameText(dm->MultiSelectField->FieldName(), fieldName.toStdString())) {
        return;
    }
    dm->SortByField(fieldName.toStdString());
    AfterMasterScroll(dm->cdsMain);
}

// ---- links ----

data::Field* TfrmSingle::FindMasterField(const std::string& table, const std::string& field) {
    TdmSingle* dm = SingleModule();
    if (!dm || table != Broker().ServerInfo.Value("M11_TABLE")) {
        return nullptr;
    }
    return dm->cdsMain.FindField(field);
}

bool TfrmSingle::IsLinkCell(int column) const {
    if (State() != TEditState::Browse || LinkFields.empty()) {
        return false;
    }
    const data::Field* field = gdHead->FieldOfColumn(column);
    if (!field) {
        return false;
    }
    // Cell colours compare whole names; the hint below looks for the name anywhere in the list.
    const std::string name = UpperCase(field->FieldName());
    for (const std::string& link : SplitText(LinkFields, '\x03')) {
        if (link == name) {
            return true;
        }
    }
    return false;
}

void TfrmSingle::gdHeadMouseMove(const QPoint& position, Qt::KeyboardModifiers modifiers) {
    if (State() != TEditState::Browse) {
        return;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    const QModelIndex index = gdHead->indexAt(position);
    const data::Field* field = index.isValid() ? gdHead->FieldOfColumn(index.column()) : nullptr;
    const bool onLink = field && !index.data(Qt::DisplayRole).toString().trimmed().isEmpty() &&
                        LinkFields.find(UpperCase(field->FieldName())) != std::string::npos;
    if (!onLink) {
        gdHead->setToolTip(QString());
        gdHead->viewport()->unsetCursor();
        LinkArmed = false;
        return;
    }
    gdHead->setToolTip(Text(ToClient(
        LangText("TfrmSingle", "sGridHint", codepage::FromUtf8("按住CTRL并单击鼠标以跟踪链接", "936")))));
    if (ctrl) {
        gdHead->viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        gdHead->viewport()->unsetCursor();
    }
    LinkArmed = ctrl;
}

bool TfrmSingle::eventFilter(QObject* watched, QEvent* event) {
    // The window filters every event of the application (its key preview): the grid's few kinds are
    // picked out by type first.
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return TfrmBase::eventFilter(watched, event);
    }
    if (gdHead && watched == gdHead->viewport() && event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        ui::RunGuarded([&] { gdHeadMouseMove(mouse->position().toPoint(), mouse->modifiers()); });
    }
    if (gdHead && watched == gdHead &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Control) {
            // Ctrl pressed over a link shows the hand; released, the link is no longer armed.
            const bool pressed = event->type() == QEvent::KeyPress;
            const bool overLink = pressed && State() == TEditState::Browse && !gdHead->toolTip().isEmpty();
            LinkArmed = overLink;
            if (overLink) {
                gdHead->viewport()->setCursor(Qt::PointingHandCursor);
            } else {
                gdHead->viewport()->unsetCursor();
            }
        }
    }
    if (gdHead && watched == gdHead->viewport() && event->type() == QEvent::MouseButtonPress &&
        State() == TEditState::Browse) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = gdHead->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) &&
            index.isValid()) {
            gdHead->setCurrentIndex(index);
            const data::Field* field = gdHead->SelectedField();
            const std::string name = field ? UpperCase(field->FieldName()) : std::string();
            LinkArmed = !name.empty() && LinkFields.find(name) != std::string::npos;
            if (LinkArmed) {
                TdmSingle* dm = SingleModule();
                ui::RunGuarded([&] {
                    QApplication::setOverrideCursor(Qt::WaitCursor);
                    struct Restore {
                        ~Restore() { QApplication::restoreOverrideCursor(); }
                    } restore;
                    FollowLink(gdHead, dm->cdsMain);
                });
                LinkArmed = false;
                return true;
            }
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmSingle::ReadLinkFields() {
    LinkFields.clear();
    LinkArmed = false;
    try {
        const Variant rows = Broker().CallCounter(
            "SimpleSql",
            VarArrayOf({Variant("SELECT MR004,MR005 FROM ADMMR WHERE MR001= '" + ProgramID() + "'"),
                        Variant(std::string("MR004,MR005")), Variant(DBName), Variant(std::string("N"))}));
        for (const Variant& row : VarArrayElements(rows)) {
            for (const Variant& cell : VarArrayElements(row)) {
                const std::string name = UpperCase(Trim(VarToStr(cell)));
                // A name already contained in the list is not added again.
                if (!name.empty() && LinkFields.find(name) == std::string::npos) {
                    LinkFields += (LinkFields.empty() ? "" : "\x03") + name;
                }
            }
        }
    } catch (const std::exception&) {
        // Without link definitions no cell links anywhere.
        LinkFields.clear();
    }
}

void TfrmSingle::FollowLink(ui::DBGrid* grid, data::DataSet& dataSet) {
    const data::Field* selected = grid ? grid->SelectedField() : nullptr;
    if (!selected || Trim(selected->AsString()).empty()) {
        return;
    }
    const std::string f = selected->FieldName();
    const std::string sql = "SELECT * FROM ADMMR AS ADMMR  WHERE MR001='" + ProgramID() + "' and (MR004='" +
                            f + "' or MR005='" + f + "')  order by MR011";
    const Variant rows = Broker().CallCounter(
        "SimpleSql", VarArrayOf({Variant(sql),
                                 Variant(std::string("MR002,MR003,MR004,MR005,MR006,MR007,MR008,"
                                                     "MR009,MR010,MR011")),
                                 Variant(DBName), Variant(std::string("N"))}));
    const std::vector<Variant> list = VarArrayElements(rows);
    if (list.empty()) {
        return;
    }
    auto cell = [](const Variant& row, int index) {
        const std::vector<Variant> cells = VarArrayElements(row);
        return index < static_cast<int>(cells.size()) ? VarToStr(cells[static_cast<size_t>(index)])
                                                      : std::string();
    };
    const Variant* chosen = &list.front();
    const std::string selector = Trim(cell(list.front(), 1));
    if (!selector.empty()) {
        chosen = nullptr;
        const data::Field* selectorField = dataSet.FindField(selector);
        const std::string value = selectorField ? Trim(selectorField->AsString()) : std::string();
        for (const Variant& row : list) {
            const std::string wanted = Trim(cell(row, 8));
            if (!wanted.empty() && wanted == value) {
                chosen = &row;
                break;
            }
        }
        if (!chosen) {
            return;
        }
    }
    TLinkDefinition link;
    link.SourceField1 = Trim(cell(*chosen, 2));
    link.SourceField2 = Trim(cell(*chosen, 3));
    link.TargetProgram = Trim(cell(*chosen, 4));
    link.TargetField1 = Trim(cell(*chosen, 5));
    link.TargetField2 = Trim(cell(*chosen, 6));
    link.Separator = Trim(cell(*chosen, 7));
    const data::Field* s1 = dataSet.FindField(link.SourceField1);
    const data::Field* s2 = dataSet.FindField(link.SourceField2);
    const std::optional<std::string> condition = BuildLinkCondition(
        link, s1 ? s1->AsString() : std::string(), s2 ? s2->AsString() : std::string(), SqlType);
    if (condition) {
        OpenProgram(link.TargetProgram, *condition);
    }
}

// ---- colour filter ----

void TfrmSingle::ApplyColourFilter() {
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    std::string chosen;
    for (const TGridColourCondition& condition : ColourConditions) {
        if (condition.Checked) {
            chosen += " ( " + condition.Value + " ) or ";
        }
    }
    if (!chosen.empty()) {
        chosen.erase(chosen.size() - 3); // the last "or "
    }
    const std::string previous = CurrentCondition;
    std::string condition = CurrentCondition;
    if (!chosen.empty()) {
        condition = Trim(CurrentCondition).empty() || CurrentCondition.find(chosen) != std::string::npos
                        ? chosen
                        : "(" + CurrentCondition + ") and (" + chosen + ")";
    }
    condition = ReplaceAll(condition, "$$", DBName + "..");
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        if (SqlType == 0 && dm->AppServer.IsDispatch() && m_queryForm) {
            std::vector<Arg> args{Arg(Variant(m_queryForm->TopRows()))};
            dm->AppServer.Call(contract::appserver::SetTopRow, std::move(args));
        }
        // The list reopens with the filter; a filter the server refuses leaves the list closed (the
        // reopen tells no error), so the list comes back with the condition it had.
        bool refused = false;
        try {
            dm->ReopenWithCondition(dm->cdsMain, condition, CurrentOrder);
            refused = !dm->cdsMain.Active();
        } catch (const std::exception&) {
            refused = true;
        }
        CurrentCondition = previous;
        if (refused) {
            Broker().ShowMsg("E", "000032",
                             {Variant(ConvertString(codepage::FromUtf8("颜色筛选出错！！", "936")))}, false);
            dm->ReopenWithCondition(dm->cdsMain, previous, CurrentOrder);
        }
        ReapplyFieldProtection();
        AfterMasterScroll(dm->cdsMain);
        SetEditState(TEditState::Browse);
    } catch (const EAbort&) {
        // Told already.
    } catch (const std::exception& error) {
        Broker().ShowMsg("W", "000001", {Variant(ToClient(error.what()))}, false);
    }
    pgHead->setCurrentWidget(tbsBrowse);
    FocusGrid();
}

namespace {
// A colour as the definitions write it: a decimal number with red in the low byte.
std::optional<QColor> DefinitionColour(const std::string& text) {
    long long value = 0;
    if (Trim(text).empty() || !TryParseInt(Trim(text), value) || value < 0) {
        return std::nullopt;
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}
} // namespace

void TfrmSingle::CreateColourComponents(const std::string& definition) {
    ColourConditions.clear();
    pugi::xml_document doc;
    if (!doc.load_buffer(definition.data(), definition.size())) {
        throw Exception(codepage::FromUtf8("颜色管理xml格式错误", "936"));
    }
    for (const pugi::xpath_node& component :
         doc.select_nodes("//colormanager/head/component[@enable=\"Y\"]")) {
        if (std::string_view(component.node().attribute("name").value()) != "gdHead") {
            continue;
        }
        for (const pugi::xml_node condition : component.node().children("condition")) {
            TGridColourCondition item;
            item.Value = condition.attribute("value").value();
            item.ColorX = condition.attribute("colorx").value();
            item.BkColor = condition.attribute("bkcolor").value();
            item.Msg = condition.attribute("msg").value();
            ColourConditions.push_back(std::move(item));
        }
    }
}

void TfrmSingle::LoadColourConditions() {
    ColourConditions.clear();
    if (m_isColorManage) {
        try {
            const Variant rows = Broker().CallCounter(
                "SimpleSql", VarArrayOf({Variant("SELECT NH003 FROM $$ADMNH WHERE NH001 = '" +
                                                 ReplaceAll(UpperCase(ProgramID()), "'", "''") + "'"),
                                         Variant(std::string("NH003")), Variant(DBName), Variant(std::string("N"))}));
            const std::vector<Variant> list = VarArrayElements(rows);
            if (!list.empty()) {
                const std::vector<Variant> cells = VarArrayElements(list.front());
                const std::string text = VarToStr(cells.empty() ? list.front() : cells.front());
                if (!Trim(text).empty()) {
                    CreateColourComponents(text);
                }
            }
        } catch (const std::exception& error) {
            // Without a readable definition the window runs without colours.
            WriteAlertLog("SingleCF", error.what(), "D");
            ColourConditions.clear();
        }
    }
    BuildColourMenu();
    ShowColourButton();
}

void TfrmSingle::BuildColourMenu() {
    pmColorCondition->clear();
    int index = 0;
    for (const TGridColourCondition& condition : ColourConditions) {
        QAction* item = pmColorCondition->addAction(Text(ToClient(condition.Msg)));
        item->setObjectName(QStringLiteral("mnuColor%1").arg(index++));
        item->setCheckable(true);
        item->setChecked(condition.Checked);
        // The item shows the condition's colours: its background, with a bar in its font colour.
        QPixmap swatch(16, 16);
        swatch.fill(DefinitionColour(condition.BkColor).value_or(palette().color(QPalette::Base)));
        QPainter painter(&swatch);
        painter.fillRect(3, 11, 10, 3, DefinitionColour(condition.ColorX).value_or(QColor(Qt::black)));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(0, 0, 15, 15);
        painter.end();
        item->setIcon(QIcon(swatch));
        connect(item, &QAction::triggered, this, ui::Guarded([this, item](bool) { OnColourMenuClick(item); }));
    }
}

void TfrmSingle::ShowColourButton() {
    btnColorQuery->setVisible(m_isColorManage && !btnQuery->isHidden() && !ColourConditions.empty());
    LayoutToolBar(ToolBar1);
}

void TfrmSingle::OnColourMenuClick(QAction* item) {
    const int clicked = static_cast<int>(pmColorCondition->actions().indexOf(item));
    for (int i = 0; i < static_cast<int>(ColourConditions.size()); ++i) {
        ColourConditions[static_cast<size_t>(i)].Checked = i == clicked;
    }
    for (QAction* action : pmColorCondition->actions()) {
        action->setChecked(action == item);
    }
    ApplyColourFilter();
}

void TfrmSingle::btnColorQueryClick() {
    throw Exception("The colour filter dialog is not available in this window");
}

} // namespace corvane
