// TfrmSingle's user-defined fields: the designed controls of tbsUDF, their
// labels from the field dictionary, their hints, F2 on them (an F2 lookup the
// layout document names, or the phrase list) and the derived fields whose
// value the server computes from other fields.
#include "module/windows/SingleCF.h"

#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/controls/KtcEdit.h"
#include "module/settings/MT_Doc.h"
#include "platform/suite/GbText.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/ScopeGuard.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/AlignLayout.h"
#include "platform/ui/UiText.h"
#include "platform/variant/VarElements.h"

#include <QScrollArea>

#include <algorithm>

namespace corvane {

namespace {

// "UDF01" .. "UDF99", "UDF100".
std::string UdfName(int i) {
    // Numbers below ten get a leading zero: 7 gives "UDF07", 12 gives "UDF12", 100 gives "UDF100".
    return (i < 10 ? "UDF0" : "UDF") + std::to_string(i);
}

// The text with its first "%s" replaced by `value`.
std::string FormatOne(std::string text, const std::string& value) {
    // Only the first "%s" is filled, so two nested calls fill two placeholders in order; text
    // without one comes back unchanged.
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, value);
}

} // namespace

// ---- the designed controls ----

void TfrmSingle::CreateUdfControls() {
    // Builds the scrolling page of user-defined field editors; SetupUdfFields later finds, binds
    // or hides them by object name, so those names must stay "ed" or "cbo" followed by the field
    // name.
    auto* scroll = new QScrollArea(tbsUDF);
    scroll->setObjectName(QStringLiteral("sbUDF"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    ui::SetAlign(scroll, ui::TAlign::alClient);
    pnlUDF = new QWidget;
    pnlUDF->setObjectName(QStringLiteral("pnlUDF"));
    // Three columns of eight: UDF01..UDF12 first, then UDF51..UDF62; the page scrolls when it is lower.
    constexpr int kRows = 8;
    constexpr int kColumnWidth = 250;
    for (int k = 0; k < 24; ++k) {
        // Slot k maps to UDF01..UDF12 while k is below 12 and to UDF51..UDF62 after that: k=12
        // gives 51+12-12, which is UDF51.
        const std::string name = UdfName(k < 12 ? k + 1 : 51 + k - 12);
        // Column k/8, row k%8: k=9 lands in column 1, row 1, at x=86+250=336 and y=8+28=36.
        const QRect bounds(86 + (k / kRows) * kColumnWidth, 8 + (k % kRows) * 28, 130, 22);
        // The caption counts slots, not field numbers, so the edit of UDF51 is captioned with 13.
        const QString caption = QString::fromUtf8("自定义项") + QString::number(k + 1);
        auto* edit = new controls::TKtBtnDBEdit(pnlUDF);
        edit->setObjectName(QString::fromLatin1("ed" + name));
        edit->setGeometry(bounds);
        edit->SetCaption(caption);
        // Only the first twelve fields also get a drop-down list, placed on exactly the edit's
        // rectangle; SetupUdfFields later moves it aside.
        if (k < 12) {
            auto* combo = new controls::TKtDBComboBox(pnlUDF);
            combo->setObjectName(QString::fromLatin1("cbo" + name));
            combo->setGeometry(bounds);
            combo->SetStyle(ui::DBComboBox::csDropDownList);
            combo->SetCaption(caption);
        }
    }
    // 86+750 by 16+224, that is 836 by 240, holds all three columns; FitUdfPanel later shrinks it
    // to what stays visible.
    pnlUDF->resize(86 + 3 * kColumnWidth, 16 + kRows * 28);
    scroll->setWidget(pnlUDF);
}

void TfrmSingle::SetupUdfFields() {
    TfrmBase::SetupUdfFields();
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    // The dictionary query runs at most once per call, and only when the first bound field is met;
    // a failed query leaves it empty, so every label falls back to the numbered default.
    bool dictionaryRead = false;
    std::vector<Variant> dictionary;
    int found = 0;
    // With UI code page 950 or 936 the label comes from a dictionary row's second cell, with any
    // other from its third.
    const bool chineseLabels = UICodePage() == "950" || UICodePage() == "936";
    // `found` counts only the names that have both a designed edit and a field, and numbers the
    // default labels.
    for (int i = 1; i <= 100; ++i) {
        const std::string name = UdfName(i);
        auto* edit = findChild<controls::TKtBtnDBEdit*>(QString::fromLatin1("ed" + name));
        auto* combo = findChild<controls::TKtDBComboBox*>(QString::fromLatin1("cbo" + name));
        data::Field* field = dm->cdsMain.FindField(name);
        if (!edit || !field) {
            // A designed control without its field has nothing to show.
            if (edit) {
                edit->hide();
            }
            if (combo) {
                combo->hide();
            }
            continue;
        }
        ++found;
        edit->SetDataSource(&dm->dsMain);
        edit->SetDataField(QString::fromLatin1(name));
        field->SetVisible(false);
        if (combo) {
            combo->SetDataSource(&dm->dsMain);
            combo->SetDataField(QString::fromLatin1(name));
            // The combo is parked 1000 pixels left of the panel; FitUdfPanel and OrderUdfTabs
            // treat any control with a negative x as out of sight, so the edit is what shows until
            // something moves the combo back.
            combo->move(-1000, combo->y());
        }
        if (!dictionaryRead) {
            dictionaryRead = true;
            Variant rows;
            if (Broker().QueryData("ADMMD", "03", VarArrayOf({Broker().ServerInfo.Value("M11_TABLE")}), rows)) {
                dictionary = VarArrayElements(rows);
            }
        }
        std::string label;
        for (const Variant& row : dictionary) {
            const std::vector<Variant> cells = VarArrayElements(row);
            // A row matches when it has at least three cells and its trimmed first cell names this
            // field, regardless of case.
            if (cells.size() >= 3 && SameText(Trim(VarToStr(cells[0])), name)) {
                label = ToClient(VarToStr(cells[chineseLabels ? 1 : 2]));
                break;
            }
        }
        if (label.empty()) {
            // The default is numbered by bound fields, not by the name: if UDF02 is the first
            // field found, it is labelled with 1.
            label = ReplaceAll(LangText("TfrmSingle", "sUdfFieldDisplay", GbText("自定义项%d")), "%d", std::to_string(found));
        }
        field->SetDisplayLabel(label);
        edit->SetCaption(Text(label));
        if (combo) {
            combo->SetCaption(Text(label));
        }
    }
}

void TfrmSingle::FitUdfPanel() {
    // The panel is as large as the controls the layout left visible, so the page scrolls only when it must.
    QRect used;
    // Combos parked at a negative x are left out of the bounding rectangle.
    for (QWidget* child : pnlUDF->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(pnlUDF) && child->x() >= 0) {
            used = used.united(child->geometry());
        }
    }
    // The lookup button right of an edit is placed when the edit is shown: room is kept for it.
    pnlUDF->resize(std::max(used.right() + 40, 1), std::max(used.bottom() + 8, 1));
}

void TfrmSingle::OrderUdfTabs() {
    // The edit and the combo of a field are alternatives at one place: the one the layout does not bring
    // into sight stays left of the panel. Only what the page shows takes the focus, so Tab and Enter go
    // down the fields in their designed order (down a column, then the next) and never land out of sight.
    static const char* const kOwnPolicy = "udfFocusPolicy";
    QWidget* previous = nullptr;
    // children() lists the controls in the order they were added, an edit then its combo per slot,
    // down each column; the tab chain links the visible ones in that order.
    for (QObject* child : pnlUDF->children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (!control) {
            continue;
        }
        if (!control->property(kOwnPolicy).isValid()) {
            control->setProperty(kOwnPolicy, static_cast<int>(control->focusPolicy()));
        }
        const bool inSight = control->isVisibleTo(pnlUDF) && control->x() >= 0;
        control->setFocusPolicy(inSight ? static_cast<Qt::FocusPolicy>(control->property(kOwnPolicy).toInt())
                                        : Qt::NoFocus);
        if (!inSight) {
            continue;
        }
        if (previous) {
            setTabOrder(previous, control);
        }
        previous = control;
    }
}

void TfrmSingle::SetUdfHints() {
    // The panel is fitted on every call, even when there is no data module.
    FitUdfPanel();
    TdmSingle* dm = SingleModule();
    if (!dm) {
        return;
    }
    TMT_Doc& doc = GetLayoutDoc();
    for (int i = 0; i < dm->cdsMain.FieldCount(); ++i) {
        const data::Field& field = dm->cdsMain.Fields(i);
        // rfind at position 0 is a prefix test, so only fields whose upper-cased name starts with
        // UDF get a hint.
        if (UpperCase(field.FieldName()).rfind("UDF", 0) != 0) {
            continue;
        }
        auto* edit = findChild<controls::TKtBtnDBEdit*>(QString::fromLatin1("ed" + field.FieldName()));
        if (!edit) {
            continue;
        }
        std::string source = doc.GetComponentProperty(ui::FromQString(edit->objectName()), "DataSource");
        source = source == TMT_Doc::kAbsent ? std::string() : Trim(source);
        QString buttonHint;
        // A DataSource other than empty or Custom means an F2 lookup, hinted with the edit's
        // caption in place of %s; otherwise F2 opens the phrase list, the same split UdfLookup
        // makes.
        if (!source.empty() && !SameText(source, "Custom")) {
            buttonHint = Text(LangText("TfrmSingle", "sQuery", GbText("%s查询"))).replace(QStringLiteral("%s"), edit->Caption());
        } else {
            buttonHint = Text(LangText("TfrmSingle", "sHINT_PHRASE", GbText("常用语查询")));
        }
        edit->SetButtonHint(buttonHint);
        edit->setToolTip(QStringLiteral("[F2]") + buttonHint);
    }
}

// ---- F2 on a user-defined field ----

void TfrmSingle::UdfLookup(data::DataSet& dataSet, QWidget* target, data::Field* field, const std::string& gridName) {
    // Without a given field, the field the target control is bound to is used; with neither,
    // nothing happens.
    if (!field && target) {
        if (const auto* aware = dynamic_cast<const ui::DataAware*>(target)) {
            field = aware->BoundField();
        }
    }
    TdmSingle* dm = SingleModule();
    if (!field || !dm) {
        return;
    }
    TMT_Doc& doc = GetLayoutDoc();
    const std::string controlName = target ? ui::FromQString(target->objectName()) : std::string();
    // For a grid, properties are read per grid column by field name, otherwise per control name;
    // an absent property reads as empty.
    const auto property = [&](const char* name) {
        const std::string value = gridName.empty() ? doc.GetComponentProperty(controlName, name)
                                                   : doc.GetFieldProperty(gridName, field->FieldName(), name);
        return value == TMT_Doc::kAbsent ? std::string() : value;
    };
    const std::string source = Trim(property("DataSource"));
    if (source.empty() || SameText(source, "Custom")) {
        // The phrase list. A cancelled window leaves what the user typed.
        const std::string phrase = Broker().GetPhrase(field->DisplayText());
        if (phrase.empty()) {
            return;
        }
        if (!dataSet.IsEditing()) {
            dataSet.Edit();
        }
        dm->SetFieldValue(field, phrase);
        return;
    }
    // RefFileID is split at its first dash, each side trimmed: "A - B" gives "A" and "B"; without
    // a dash the whole text is the first part and the second is empty.
    const std::string reference = Trim(property("RefFileID"));
    const size_t dash = reference.find('-');
    const std::string first = Trim(reference.substr(0, dash));
    const std::string second = dash == std::string::npos ? std::string() : Trim(reference.substr(dash + 1));
    Variant definition;
    const bool known = Broker().CheckValue("F2LINK", "01", VarArrayOf({"1", first, second}), definition);
    const std::vector<Variant> link = VarElements(definition);
    // The definition needs at least two elements with a non-empty first one; those two are the
    // first two arguments of F2Lookup.
    if (!known || link.size() < 2 || Trim(VarToStr(link[0])).empty()) {
        // The layout names a lookup the company has not defined: say so, and leave the field.
        Broker().ShowMsg("E", "000032",
                         {Variant(FormatOne(FormatOne(LangText("TfrmSingle", "sUdfNoLookup",
                                                               GbText("自定义栏位(%s)的开窗设定(%s)不存在！")),
                                                      field->DisplayLabel()),
                                            reference))},
                         false);
        return;
    }
    // Ten parameters, each an empty string unless a condition field fills it.
    std::vector<Variant> params(10, Variant(std::string()));
    // RefCondID names fields of the data set, comma-separated; their current texts fill the
    // parameters in order, any past the tenth are dropped, and one unknown name stops the lookup
    // with a message.
    const std::vector<std::string> conditions = SplitList(property("RefCondID"), ',');
    for (size_t j = 0; j < conditions.size(); ++j) {
        const data::Field* condition = dataSet.FindField(conditions[j]);
        if (!condition) {
            Broker().ShowMsg("E", "000032",
                             {Variant(FormatOne(FormatOne(LangText("TfrmSingle", "sUdfNoCondition",
                                                                   GbText("自定义栏位(%s)的开窗条件栏位(%s)不存在！")),
                                                          field->DisplayLabel()),
                                                conditions[j]))},
                             false);
            return;
        }
        if (j < params.size()) {
            params[j] = Variant(condition->Text());
        }
    }
    const Variant answer =
        Broker().F2Lookup(VarToStr(link[0]), VarToStr(link[1]), VarArrayOf(params), CurrentLookupText(*field), false,
                          false, 0, property("F2Field"), property("F2FieldID"), property("RefFieldID"));
    const std::vector<Variant> rows = VarArrayElements(answer);
    // An empty answer leaves the field unchanged.
    if (rows.empty()) {
        return;
    }
    // The first row's values are joined with commas: values A01 and B give "A01,B".
    std::string joined;
    const std::vector<Variant> values = VarElements(rows.front());
    for (size_t i = 0; i < values.size(); ++i) {
        joined += (i ? "," : "") + VarToStr(values[i]);
    }
    if (!dataSet.IsEditing()) {
        dataSet.Edit();
    }
    dm->SetFieldValue(field, ToClient(joined));
}

// ---- derived fields ----

TUDFFields TfrmSingle::LoadUdfDefinitions(const std::string& programID, const std::string& group,
                                          const std::string& mode) {
    TUDFFields definitions;
    // Mode Y keeps definitions whose TL012 list of related fields is non-empty, N those whose list
    // is empty, and any other mode, such as ALL, keeps every definition.
    const std::string filter = mode == "Y" ? " TL012 <> '' " : mode == "N" ? " TL012 = '' " : " 1=1 ";
    const std::string sql = " SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 "
                            "AND TL010 = 'Y'  WHERE " +
                            filter + " AND TK003 = 'Y' AND TL005 = " + QuotedSql(group) +
                            " AND TL003 = " + QuotedSql(programID) + " ORDER BY TL011 ";
    // Raw rows are cached by program, group and mode in m_udfDefinitionRows and reused by later
    // calls; a failed query is not cached, so the next call asks again.
    const std::string key = programID + "\t" + group + "\t" + mode;
    auto read = m_udfDefinitionRows.find(key);
    if (read == m_udfDefinitionRows.end()) {
        try {
            const Variant rows = Broker().CallCounter("SimpleSql", VarArrayOf({Variant(sql), Variant("TL006,TL013,TL012"),
                                                                               Variant(Broker().DBName), Variant("N")}));
            read = m_udfDefinitionRows.emplace(key, rows).first;
        } catch (const std::exception& error) {
            // Without its definitions a field is simply not derived; the alert log keeps why.
            WriteAlertLog(programID, std::string("LoadUdfDefinitions: ") + error.what(), "D");
            return definitions;
        }
    }
    const Variant& rows = read->second;
    for (const Variant& row : VarArrayElements(rows)) {
        const std::vector<Variant> cells = VarElements(row);
        // Rows with fewer than three cells or no field name are skipped.
        if (cells.size() < 3 || Trim(VarToStr(cells[0])).empty()) {
            continue;
        }
        TUDFField& definition = definitions.Add();
        definition.FieldName = Trim(VarToStr(cells[0]));
        definition.UDFCode = Trim(VarToStr(cells[1]));
        // Each semicolon-separated related name keeps its main-table field, or null when
        // FieldOfQualifiedName cannot resolve it; a null entry is later filled from a value list
        // by name.
        for (const std::string& name : SplitList(VarToStr(cells[2]), ';')) {
            definition.RelatedFields.Add(name, FieldOfQualifiedName(name));
        }
    }
    return definitions;
}

TUDFFields TfrmSingle::HookUdfDefinitions(const std::string& programID, const std::string& group) {
    // Only definitions that have related fields are loaded; each resolved related field gets its
    // change handler wrapped once.
    TUDFFields definitions = LoadUdfDefinitions(programID, group, "Y");
    for (int d = 0; d < definitions.Count(); ++d) {
        const TUDFRelatedFields& related = definitions.Items(d).RelatedFields;
        for (int r = 0; r < related.Count(); ++r) {
            data::Field* field = related.Items(r).Field;
            // m_udfHooked keeps repeated calls from wrapping a handler twice, which would compute
            // twice per change; unresolved related fields have no field to hook.
            if (!field || std::find(m_udfHooked.begin(), m_udfHooked.end(), field) != m_udfHooked.end()) {
                continue;
            }
            m_udfHooked.push_back(field);
            // The field's own change handler runs first, as before.
            data::FieldNotify previous = field->OnChange;
            field->OnChange = [this, previous](data::Field& changed) {
                if (previous) {
                    previous(changed);
                }
                OnUdfSourceChange(changed);
            };
        }
    }
    return definitions;
}

TUDFFields TfrmSingle::LoadUdfDefinitions(std::string_view group, std::string_view kind) {
    // The program ID is taken from the broker.
    return LoadUdfDefinitions(Broker().ProgramID, std::string(group), std::string(kind));
}

data::Field* TfrmSingle::FieldOfQualifiedName(const std::string& name) {
    TdmSingle* dm = SingleModule();
    const size_t dot = name.find('.');
    // A name without a dot, or with nothing after it, resolves to no field.
    if (!dm || dot == std::string::npos || dot + 2 > name.size()) {
        return nullptr;
    }
    // Only names whose part before the dot equals the M11_TABLE server value, ignoring case,
    // belong to the main data set.
    if (!SameText(Trim(name.substr(0, dot)), Trim(Broker().ServerInfo.Value("M11_TABLE")))) {
        return nullptr;
    }
    // The field name is the trimmed text between the dot and the last character, which is dropped.
    return dm->cdsMain.FindField(Trim(name.substr(dot + 1, name.size() - dot - 2)));
}

std::string TfrmSingle::ComputeUdfValue(const TUDFField& definition, const NameValueList* values) {
    // Related values go in definition order: a resolved field gives its own text, an unresolved
    // one its value by name from `values`, or an empty string when there is no list.
    std::vector<Variant> related;
    for (int r = 0; r < definition.RelatedFields.Count(); ++r) {
        const TUDFRelatedField& item = definition.RelatedFields.Items(r);
        if (item.Field) {
            related.emplace_back(UdfRelatedText(*item.Field));
        } else {
            related.emplace_back(values ? values->Value(item.FieldName) : std::string());
        }
    }
    const Variant answer =
        Broker().CallCounter("QueryUDFData", VarArrayOf({Variant(definition.UDFCode), Variant(std::string()),
                                                         Variant(Broker().DBName), Variant("N"), VarArrayOf(related)}));
    // The result is the first cell of the first row; no rows or an empty first row give an empty
    // string.
    const std::vector<Variant> rows = VarArrayElements(answer);
    if (rows.empty()) {
        return {};
    }
    const std::vector<Variant> first = VarArrayElements(rows.front());
    return first.empty() ? std::string() : VarToStr(first.front());
}

bool TfrmSingle::AssignUdfValue(data::Field& field, const std::string& text) {
    // m_udfComputing stays true until return, so the change event SetFieldValue raises reaches
    // OnUdfSourceChange and returns there instead of computing again.
    const TemporaryChange computing(m_udfComputing, true);
    data::DataSet& dataSet = field.DataSet();
    if (!dataSet.IsEditing()) {
        dataSet.Edit();
    }
    return SingleModule()->SetFieldValue(&field, text, true);
}

void TfrmSingle::ShowUdfError(const data::Field& field, const std::string& reason) {
    Broker().ShowMsg("E", "000032",
                     {Variant(FormatOne(LangText("TfrmSingle", "sUDFError", GbText("自定义栏位(%s)赋值错误，可能是类型不匹配！！")),
                                        field.DisplayLabel()))},
                     false, ui::mbOK, ToClient(reason));
}

void TfrmSingle::OnUdfSourceChange(data::Field& field) {
    TdmSingle* dm = SingleModule();
    // Ignored while a derived value is being assigned, for fields outside cdsMain, and when no
    // definitions are loaded.
    if (m_udfComputing || !dm || &field.DataSet() != &dm->cdsMain || UdfDefinitions.Count() == 0) {
        return;
    }
    // While UdfCopying() holds, m_udfCopyValues supplies the values of unresolved related fields.
    ComputeUdfFieldsOf(UdfDefinitions, dm->cdsMain, field, UdfCopying() ? m_udfCopyValues : nullptr);
}

void TfrmSingle::ComputeUdfFieldsOf(const TUDFFields& definitions, data::DataSet& dataSet, const data::Field& source,
                                    const NameValueList* values) {
    bool reported = false;
    for (int d = 0; d < definitions.Count(); ++d) {
        const TUDFField& definition = definitions.Items(d);
        data::Field* target = dataSet.FindField(definition.FieldName);
        // Only definitions that list the changed field among their related fields are computed.
        if (!target || !definition.RelatedFields.FindByField(&source)) {
            continue;
        }
        std::string reason;
        bool assigned = false;
        // A raised error counts as a failed assignment with its message as the reason; a false
        // return without one leaves the reason empty.
        try {
            assigned = AssignUdfValue(*target, ComputeUdfValue(definition, values));
        } catch (const std::exception& error) {
            reason = error.what();
        }
        if (!assigned && !reported) {
            // One message per change; the other definitions are still computed.
            reported = true;
            ShowUdfError(*target, reason);
        }
    }
}

void TfrmSingle::RecomputeUdfFields(const std::string& programID, const std::string& group, data::DataSet& dataSet,
                                    const Variant& sourceValues) {
    // Computes every derived field of the group at once, with values for other-table related
    // fields taken from sourceValues by position.
    NameValueList values;
    const std::vector<Variant> given = VarElements(sourceValues);
    try {
        const std::string sql = "SELECT TJ003,TJ005 FROM ADMTJ ADMTJ  WHERE TJ002 = " + QuotedSql(group) +
                                " AND TJ001 = " + QuotedSql(programID);
        const Variant rows = Broker().CallCounter(
            "SimpleSql", VarArrayOf({Variant(sql), Variant("TJ003,TJ005"), Variant(Broker().DBName), Variant("N")}));
        size_t i = 0;
        // The i-th ADMTJ row names the i-th element of sourceValues: trimmed cells H and 01 with
        // element X give other.H01 = X; rows past the end of sourceValues add nothing.
        for (const Variant& row : VarArrayElements(rows)) {
            const std::vector<Variant> cells = VarElements(row);
            if (cells.size() >= 2 && i < given.size()) {
                values.SetValue("other." + Trim(VarToStr(cells[0])) + Trim(VarToStr(cells[1])), VarToStr(given[i]));
            }
            ++i;
        }
    } catch (const std::exception& error) {
        WriteAlertLog(programID, std::string("RecomputeUdfFields: ") + error.what(), "D");
    }
    // ALL matches neither Y nor N, so every definition is loaded.
    const TUDFFields definitions = LoadUdfDefinitions(programID, group, "ALL");
    // m_udfCopyValues points at the local list only until return, so change handlers fired by the
    // assignments read it while it exists.
    const TemporaryChange<const NameValueList*> copying(m_udfCopyValues, &values);
    bool reported = false;
    // Unlike ComputeUdfFieldsOf, every definition with a field in the data set is computed,
    // whatever changed.
    for (int d = 0; d < definitions.Count(); ++d) {
        const TUDFField& definition = definitions.Items(d);
        data::Field* target = dataSet.FindField(definition.FieldName);
        if (!target) {
            continue;
        }
        std::string reason;
        bool assigned = false;
        try {
            assigned = AssignUdfValue(*target, ComputeUdfValue(definition, &values));
        } catch (const std::exception& error) {
            reason = error.what();
        }
        if (!assigned && !reported) {
            reported = true;
            ShowUdfError(*target, reason);
        }
    }
}

} // namespace corvane
