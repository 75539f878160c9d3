// The single-table window's browse page: the grid's double click and title sorting, links from
// grid cells to other programs, and the colour filter with its menu.
#include "module/windows/SingleCF.h"
#include "platform/ui/WaitCursor.h"

#include "contracts/AppServerContract.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/query/QBEForm.h"
#include "module/query/QBEScheme.h"
#include "module/settings/OptionsCF.h"
#include "module/settings/UserDefINI.h"
#include "module/windows/ColourConditions.h"
#include "module/windows/RecordRights.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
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

// ---- grid ----

void TfrmSingle::gdHeadDblClick() {
    TdmSingle* dm = SingleModule();
    data::Field* field = gdHead->SelectedField();
    // A double click on the multi-select column leaves the page alone. Any other double click
    // remembers the page and opens page 0.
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
    // The multi-select column never sorts.
    if (dm->MultiSelectField && SameText(dm->MultiSelectField->FieldName(), fieldName.toStdString())) {
        return;
    }
    dm->SortByField(fieldName.toStdString());
    // Runs the same handling as a change of the current master row, since the sort reorders the
    // rows.
    AfterMasterScroll(dm->cdsMain);
}

// ---- links ----

data::Field* TfrmSingle::FindMasterField(const std::string& table, const std::string& field) {
    TdmSingle* dm = SingleModule();
    // Only fields of the program's master table (M11_TABLE) are found; any other table gives null.
    if (!dm || table != Broker().ServerInfo.Value("M11_TABLE")) {
        return nullptr;
    }
    return dm->cdsMain.FindField(field);
}

bool TfrmSingle::IsLinkCell(int column) const {
    if (State() != TEditState::Browse || LinkFields.Empty()) {
        return false;
    }
    const data::Field* field = gdHead->FieldOfColumn(column);
    if (!field) {
        return false;
    }
    // Cell colours compare whole names; the hint below looks for the name anywhere in the list.
    return LinkFields.Links(field->FieldName());
}

void TfrmSingle::gdHeadMouseMove(const QPoint& position, Qt::KeyboardModifiers modifiers) {
    if (State() != TEditState::Browse) {
        return;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    const QModelIndex index = gdHead->indexAt(position);
    const data::Field* field = index.isValid() ? gdHead->FieldOfColumn(index.column()) : nullptr;
    // A cell counts as a link only if it shows non-blank text and its field is mentioned in the
    // link list.
    const bool onLink = field && !index.data(Qt::DisplayRole).toString().trimmed().isEmpty() &&
                        LinkFields.Mentions(field->FieldName());
    if (!onLink) {
        // Leaving a link also disarms it, so a later Ctrl press elsewhere does not show the hand.
        gdHead->setToolTip(QString());
        gdHead->viewport()->unsetCursor();
        LinkArmed = false;
        return;
    }
    // The non-empty tooltip also marks the cursor as over a link: the Ctrl key handler in
    // eventFilter reads it.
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
    // Only these four event types reach the grid handling below; every other event goes straight
    // to the base filter.
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return TfrmBase::eventFilter(watched, event);
    }
    // Moves are watched on the viewport, while key events are watched on the grid widget itself.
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
            // Over a link means the tooltip that gdHeadMouseMove left is non-empty, and the window
            // is in browse.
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
            // The clicked cell becomes current first, because SelectedField and FollowLink read
            // the current cell.
            gdHead->setCurrentIndex(index);
            const data::Field* field = gdHead->SelectedField();
            LinkArmed = field && !field->FieldName().empty() && LinkFields.Mentions(field->FieldName());
            if (LinkArmed) {
                TdmSingle* dm = SingleModule();
                ui::RunGuarded([&] {
                    const ui::WaitCursor wait;
                    FollowLink(gdHead, dm->cdsMain);
                });
                LinkArmed = false;
                // Returning true consumes the click, so the grid does not handle it as well.
                return true;
            }
        }
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmSingle::ReadLinkFields() {
    // Cleared first, so a failed read leaves no links from a previous read.
    LinkFields.Clear();
    LinkArmed = false;
    try {
        const Variant rows = Broker().CallCounter(
            "SimpleSql",
            VarArrayOf({Variant("SELECT MR004,MR005 FROM ADMMR WHERE MR001= '" + ProgramID() + "'"),
                        Variant(std::string("MR004,MR005")), Variant(DBName), Variant(std::string("N"))}));
        for (const Variant& row : VarArrayElements(rows)) {
            for (const Variant& cell : VarArrayElements(row)) {
                // Both columns of every row are added to the list.
                LinkFields.Add(VarToStr(cell));
            }
        }
    } catch (const std::exception&) {
        // Without link definitions no cell links anywhere.
        LinkFields.Clear();
    }
}

void TfrmSingle::FollowLink(ui::DBGrid* grid, data::DataSet& dataSet) {
    const data::Field* selected = grid ? grid->SelectedField() : nullptr;
    // A blank cell follows nothing.
    if (!selected || Trim(selected->AsString()).empty()) {
        return;
    }
    const std::string f = selected->FieldName();
    // All definitions naming the field in either MR004 or MR005, ordered by MR011; ChooseLink
    // decides which one is used.
    const std::string sql = "SELECT * FROM ADMMR AS ADMMR  WHERE MR001='" + ProgramID() + "' and (MR004='" +
                            f + "' or MR005='" + f + "')  order by MR011";
    const Variant rows = Broker().CallCounter(
        "SimpleSql", VarArrayOf({Variant(sql),
                                 Variant(std::string("MR002,MR003,MR004,MR005,MR006,MR007,MR008,"
                                                     "MR009,MR010,MR011")),
                                 Variant(DBName), Variant(std::string("N"))}));
    const std::optional<TLinkDefinition> link = ChooseLink(VarArrayElements(rows), dataSet);
    if (!link) {
        return;
    }
    const data::Field* s1 = dataSet.FindField(link->SourceField1);
    const data::Field* s2 = dataSet.FindField(link->SourceField2);
    const std::optional<std::string> condition = BuildLinkCondition(
        *link, s1 ? s1->AsString() : std::string(), s2 ? s2->AsString() : std::string(), SqlType);
    // BuildLinkCondition may answer nothing, and then no program opens.
    if (condition) {
        OpenProgram(link->TargetProgram, *condition);
    }
}

// ---- colour filter ----

void TfrmSingle::ApplyColourFilter() {
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    const std::string previous = CurrentCondition;
    // "$$" becomes the database prefix: with DBName "DEMO", "$$INVMB" turns into "DEMO..INVMB".
    const std::string condition = ReplaceAll(ColourConditions.FilterCondition(CurrentCondition), "$$", DBName + "..");
    try {
        const ui::WaitCursor wait;
        // The top-row count of the query form is sent to the app server before the reopen.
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
        // The current condition is set back whether or not the filter held, so the colour filter
        // never becomes part of it.
        CurrentCondition = previous;
        if (refused) {
            Broker().ShowMsg("E", "000032",
                             {Variant(ConvertString(codepage::FromUtf8("颜色筛选出错！！", "936")))}, false);
            // The list reopens with the condition it had before the filter.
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
    // Runs after errors too: the browse page and the grid always end up shown.
    pgHead->setCurrentWidget(tbsBrowse);
    FocusGrid();
}

void TfrmSingle::CreateColourComponents(const std::string& definition) {
    // The conditions and the components are both read from the same definition text.
    ColourConditions.Load(definition, "gdHead");
    ColourComponents.Load(this, "head", definition);
}

void TfrmSingle::PaintColourCell(const TColorComponents& components, ui::DBGrid& grid, data::DataSet& rows,
                                 data::DataSet& colourRows, const std::string& keyFields, int row, int column,
                                 QColor* background, QColor* text, QFont* font) {
    if (components.Empty() || !IsColorManage() || State() != TEditState::Browse || !colourRows.Active() ||
        !rows.Active() || row < 0 || row >= static_cast<int>(rows.DisplayCount())) {
        return;
    }
    const data::Field* field = grid.Model().FieldOf(column);
    if (!field) {
        return;
    }
    // The grid asks for a cell's font right after its colours: the style found for the colours serves.
    if (!background && !text && font && m_lastColourCell.Grid == &grid && m_lastColourCell.Row == row &&
        m_lastColourCell.Column == column) {
        // The cache serves only one font request and is cleared before any new lookup.
        m_lastColourCell.Grid = nullptr;
        font->setBold(font->bold() || m_lastColourCell.Bold);
        font->setItalic(font->italic() || m_lastColourCell.Italic);
        return;
    }
    m_lastColourCell.Grid = nullptr;
    try {
        // The key list is split once: every cell of every row asks with the same one.
        if (keyFields != m_colourKeyList) {
            m_colourKeyList = keyFields;
            m_colourKeyNames.clear();
            m_colourKeyFields.clear();
            for (const std::string& name : SplitList(keyFields, ',')) {
                const std::string key = Trim(name);
                if (!key.empty()) {
                    m_colourKeyFields += (m_colourKeyFields.empty() ? "" : ";") + key;
                    m_colourKeyNames.push_back(key);
                }
            }
        }
        const std::string& fields = m_colourKeyFields;
        std::vector<Variant> values;
        values.reserve(m_colourKeyNames.size());
        {
            // The key values are read from the painted row `row`.
            const data::DataSet::ReadScope read(rows, static_cast<uint32_t>(row));
            for (const std::string& key : m_colourKeyNames) {
                values.emplace_back(rows.FieldByName(key).AsString());
            }
        }
        // Without key fields no row can be matched, so no colours apply.
        if (values.empty()) {
            return;
        }
        // One key is passed as a plain value and several keys as an array.
        const Variant keys = values.size() == 1 ? values.front() : VarArrayOf(values);
        QColor brush = background ? *background : QColor();
        QColor pen = text ? *text : QColor();
        QFont cellFont = font ? *font : QFont();
        components.ApplyGridColours(&grid, field->FieldName(), brush, pen, cellFont, colourRows, keys, fields);
        if (background) {
            *background = brush;
        }
        if (text) {
            *text = pen;
        }
        if (font) {
            // Only bold and italic are taken from the computed font.
            font->setBold(cellFont.bold());
            font->setItalic(cellFont.italic());
        }
        // Only a colour request fills the cache, for the font request that follows for the same
        // cell.
        if (background || text) {
            m_lastColourCell = {&grid, row, column, cellFont.bold(), cellFont.italic()};
        }
    } catch (const std::exception&) {
        // A cell that cannot be coloured keeps the grid's colours.
    }
}

void TfrmSingle::LoadColourConditions() {
    ColourConditions.Clear();
    ColourComponents.Clear();
    // With colour management off, the conditions stay cleared, and the menu and query form are
    // rebuilt empty.
    if (m_isColorManage) {
        try {
            const Variant rows = Broker().CallCounter(
                "SimpleSql", VarArrayOf({Variant("SELECT NH003 FROM $$ADMNH WHERE NH001 = '" +
                                                 ReplaceAll(UpperCase(ProgramID()), "'", "''") + "'"),
                                         Variant(std::string("NH003")), Variant(DBName), Variant(std::string("N"))}));
            const std::vector<Variant> list = VarArrayElements(rows);
            if (!list.empty()) {
                const std::vector<Variant> cells = VarArrayElements(list.front());
                // The definition is the first cell of the first row, or the row itself when it is
                // not an array.
                const std::string text = VarToStr(cells.empty() ? list.front() : cells.front());
                if (!Trim(text).empty()) {
                    CreateColourComponents(text);
                }
            }
        } catch (const std::exception& error) {
            // Without a readable definition the window runs without colours.
            WriteAlertLog("SingleCF", error.what(), "D");
            ColourConditions.Clear();
            ColourComponents.Clear();
        }
    }
    BuildColourMenu();
    // The old query form is deleted on every load; a new one is made only when there are
    // conditions.
    delete ColourQueryForm.data();
    if (!ColourConditions.Empty()) {
        ColourQueryForm = new TColorQBEForm(this, &Broker(), ColourConditions.Items);
    }
    ShowColourButton();
}

void TfrmSingle::BuildColourMenu() {
    pmColorCondition->clear();
    int index = 0;
    for (const TColorCondition& condition : ColourConditions.Items) {
        QAction* item = pmColorCondition->addAction(Text(ToClient(condition.Msg)));
        // Items are added in the order of Items, so a menu position is the condition's index in
        // OnColourMenuClick.
        item->setObjectName(QStringLiteral("mnuColor%1").arg(index++));
        item->setCheckable(true);
        item->setChecked(condition.Checked);
        // The item shows the condition's colours: its background, with a bar in its font colour.
        QPixmap swatch(16, 16);
        // A condition without a colour uses the palette's base colour for the background and black
        // for the bar.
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
    // Shown only with colour management on, the query button shown, and at least one condition.
    btnColorQuery->setVisible(m_isColorManage && !btnQuery->isHidden() && !ColourConditions.Empty());
    LayoutToolBar(ToolBar1);
}

void TfrmSingle::OnColourMenuClick(QAction* item) {
    ColourConditions.Choose(static_cast<int>(pmColorCondition->actions().indexOf(item)));
    for (QAction* action : pmColorCondition->actions()) {
        // Only the clicked item stays checked: one colour condition at a time.
        action->setChecked(action == item);
    }
    ApplyColourFilter();
}

void TfrmSingle::btnColorQueryClick() {
    if (!ColourQueryForm || !btnColorQuery->isEnabled()) {
        return;
    }
    // If Execute returns false, nothing changes and the filter is not reapplied.
    if (!ColourQueryForm->Execute(m_isColorManage, ColourConditions.Items)) {
        return;
    }
    if (!ColourQueryForm->IsColourManageOn()) {
        SwitchColourManageOff();
    }
    const QList<QAction*> items = pmColorCondition->actions();
    // The menu checks are copied from the conditions, up to the shorter of the two lists.
    for (qsizetype i = 0; i < items.size() && i < static_cast<qsizetype>(ColourConditions.Items.size()); ++i) {
        items[i]->setChecked(ColourConditions.Items[static_cast<size_t>(i)].Checked);
    }
    ApplyColourFilter();
}

void TfrmSingle::SwitchColourManageOff() {
    m_isColorManage = false;
    // Nothing is chosen and every item is unchecked; this method does not reopen the list itself.
    ColourConditions.Choose(-1);
    for (QAction* item : pmColorCondition->actions()) {
        item->setChecked(false);
    }
    ColourComponents.RestoreControlColours();
    ShowColourButton();
    update();
}

} // namespace corvane
