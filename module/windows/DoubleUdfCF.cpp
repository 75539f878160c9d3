// TfrmDouble's user-defined fields of the lines: their labels, the editors of
// their grid columns, F2 on them, and the line fields derived from other
// fields of the line or of the master.
#include "module/windows/DoubleCF.h"

#include "module/controls/FDBGrid.h"
#include "module/controls/KtcEdit.h"
#include "module/settings/MT_Doc.h"
#include "platform/suite/GbText.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/ErrorBoundary.h"
#include "platform/ui/UiText.h"
#include "platform/variant/VarElements.h"

#include <algorithm>

namespace corvane {

namespace {

// Builds the field name for index i, zero-padded to two digits below 10: 7 gives "UDF07", 12 gives
// "UDF12", 100 gives "UDF100".
std::string UdfName(int i) {
    return (i < 10 ? "UDF0" : "UDF") + std::to_string(i);
}

// True when the name starts with "UDF" in any letter case, since the name is upper-cased before
// the prefix test at position 0.
bool IsUdfName(const std::string& name) {
    return UpperCase(name).rfind("UDF", 0) == 0;
}

} // namespace

void TfrmDouble::LoadRights() {
    TfrmSingle::LoadRights();
    // Keeps the line-field formula definitions; OnUdfSourceChange reads them and does nothing
    // while there are none.
    m_bodyFormulas = HookUdfDefinitions(Broker().ProgramID, "Z01D");
}

void TfrmDouble::SetupUdfFields() {
    TfrmSingle::SetupUdfFields();
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return;
    }
    const std::string table = Broker().ServerInfo.Value("D11_TABLE");
    int found = 0;
    // Probes UDF01 to UDF100 and skips the names the line dataset lacks.
    for (int i = 1; i <= 100; ++i) {
        const std::string name = UdfName(i);
        data::Field* field = dm->cdsBody1.FindField(name);
        if (!field) {
            continue;
        }
        // Counts only fields that exist, so default labels are numbered without gaps: with just
        // UDF01 and UDF03 present, UDF03 gets number 2.
        ++found;
        std::string label;
        Variant data;
        if (Broker().CheckValue("ADMMD", "02", VarArrayOf({table, name}), data)) {
            const std::vector<Variant> labels = VarElements(data);
            // The English label under code page 437, when the dictionary has one.
            if (UICodePage() == "437" && labels.size() > 1 && !Trim(VarToStr(labels[1])).empty()) {
                label = ToClient(VarToStr(labels[1]));
            } else if (!labels.empty()) {
                // Falls back to the first label when the code page is not 437 or the second label
                // is missing or blank.
                label = ToClient(VarToStr(labels[0]));
            }
        }
        if (Trim(label).empty()) {
            label = ReplaceAll(LangText("TfrmDouble", "sDefItem", GbText("自定义项%d")), "%d", std::to_string(found));
        }
        field->SetDisplayLabel(label);
        // Every field found here starts hidden, and CreateBodyUdfEditors skips hidden fields, so a
        // field gets an editor only after something shows it.
        field->SetVisible(false);
    }
}

void TfrmDouble::CreateBodyUdfEditors() {
    TdmDouble* dm = DoubleModule();
    if (!dm) {
        return;
    }
    TMT_Doc& doc = GetLayoutDoc();
    // Turns an absent layout property into an empty string, so a missing ControlType falls through
    // to the lookup editor below.
    const auto property = [&](const std::string& field, const char* name) {
        const std::string value = doc.GetFieldProperty("gdBody1", field, name);
        return value == TMT_Doc::kAbsent ? std::string() : value;
    };
    for (int i = 0; i < dm->cdsBody1.FieldCount(); ++i) {
        data::Field& field = dm->cdsBody1.Fields(i);
        const std::string name = field.FieldName();
        if (!field.Visible() || !IsUdfName(name)) {
            continue;
        }
        const QString editorName = QString::fromLatin1("cbo" + name + "G_UDF");
        // Removing the earlier editor of the same name keeps the name unique, so findChild in
        // BodyUdfHint finds the current editor.
        if (QWidget* old = findChild<QWidget*>(editorName)) {
            // Shown again: the editor follows the layout as it is now.
            delete old;
        }
        ui::GridColumn* column = gdBody1->ColumnOf(name);
        if (Trim(property(name, "ControlType")) != "Combo") {
            auto* editor = new controls::TKtBtnDBEdit(this);
            editor->setObjectName(editorName);
            editor->hide();
            const std::string source = Trim(property(name, "DataSource"));
            std::string hint;
            // A DataSource that is set and is not "Custom" gets a hint naming the field; otherwise
            // the hint offers the phrase lookup.
            if (!source.empty() && !SameText(source, "Custom")) {
                hint = ReplaceAll(LangText("TfrmDouble", "sF2Query", GbText("[F2]%s查询")), "%s", field.DisplayLabel());
            } else {
                hint = "[F2]" + LangText("TfrmDouble", "sHINT_PHRASE", GbText("常用语查询"));
            }
            editor->setToolTip(Text(hint));
            // The lambda keeps a reference to the dataset's field, so it relies on that field
            // outliving the editor.
            editor->OnDialog = [this, &field](QObject*) {
                ui::RunGuarded([this, &field] {
                    TdmDouble* module = DoubleModule();
                    if (module && State() != TEditState::Browse) {
                        // Puts the line into edit first so the lookup can write the chosen value.
                        if (!module->cdsBody1.IsEditing()) {
                            module->cdsBody1.Edit();
                        }
                        UdfLookup(module->cdsBody1, nullptr, &field, "gdBody1");
                    }
                });
            };
            if (column) {
                column->Editor = ui::CellEditor::Lookup;
            }
            // Skips the combo setup below, which is only for fields whose ControlType is "Combo".
            continue;
        }
        auto* editor = new controls::TKtDBComboBox(this);
        editor->setObjectName(editorName);
        editor->hide();
        editor->SetStyle(ui::DBComboBox::csDropDownList);
        // One item a line; empty lines of the layout's list are left out.
        QStringList items;
        for (const std::string& line : TextLines(property(name, "Items"))) {
            if (!Trim(line).empty()) {
                items << Text(ToClient(line));
            }
        }
        editor->SetItems(items);
        if (column) {
            column->Editor = ui::CellEditor::PickList;
            column->PickList = items;
            // Only the first item is tested for a tab, and that one test decides whether the whole
            // list is treated as a map list.
            column->MapList = !items.isEmpty() && items.front().contains(QLatin1Char('\t'));
        }
    }
    // Called once after the loop, so the grid takes all editor changes together.
    gdBody1->ColumnsChanged();
}

QString TfrmDouble::BodyUdfHint(const std::string& fieldName) const {
    if (!IsUdfName(fieldName)) {
        return QString();
    }
    // Finds the editor by the same object name CreateBodyUdfEditors gives it, and returns an empty
    // hint when there is none.
    const QWidget* editor = findChild<QWidget*>(QString::fromLatin1("cbo" + fieldName + "G_UDF"));
    return editor ? editor->toolTip() : QString();
}

void TfrmDouble::OnF2Key(int& key, QWidget* control) {
    TfrmSingle::OnF2Key(key, control);
    TdmDouble* dm = DoubleModule();
    // Handles F2 only in an edit state and only for the lines grid or a widget inside it.
    if (!dm || !control || State() == TEditState::Browse ||
        !(control == gdBody1 || gdBody1->isAncestorOf(control))) {
        return;
    }
    data::Field* field = gdBody1->SelectedField();
    if (!field || !IsUdfName(field->FieldName())) {
        return;
    }
    if (!dm->cdsBody1.IsEditing()) {
        dm->cdsBody1.Edit();
    }
    UdfLookup(dm->cdsBody1, nullptr, field, "gdBody1");
}

data::Field* TfrmDouble::FieldOfQualifiedName(const std::string& name) {
    if (data::Field* field = TfrmSingle::FieldOfQualifiedName(name)) {
        return field;
    }
    TdmDouble* dm = DoubleModule();
    const size_t dot = name.find('.');
    // Rejects names with nothing after the dot and names whose table part, once trimmed, does not
    // match the server's D11_TABLE by SameText.
    if (!dm || dot == std::string::npos || dot + 2 > name.size() ||
        !SameText(Trim(name.substr(0, dot)), Trim(Broker().ServerInfo.Value("D11_TABLE")))) {
        return nullptr;
    }
    // Takes the text after the dot without its last character: "TBL.UDF01X" has the dot at 3 and
    // length 10, so substr(4, 5) gives "UDF01".
    return dm->cdsBody1.FindField(Trim(name.substr(dot + 1, name.size() - dot - 2)));
}

void TfrmDouble::OnUdfSourceChange(data::Field& field) {
    TfrmSingle::OnUdfSourceChange(field);
    TdmDouble* dm = DoubleModule();
    // The m_udfComputing flag stops changes made by the formula computation itself from starting
    // it again.
    if (m_udfComputing || !dm || m_bodyFormulas.Count() == 0) {
        return;
    }
    if (&field.DataSet() == &dm->cdsMain) {
        // The lines are computed again after the master posts (the data module asks first).
        for (int d = 0; d < m_bodyFormulas.Count(); ++d) {
            const TUDFField& definition = m_bodyFormulas.Items(d);
            // The list is split again for each definition, so a name appended earlier in this loop
            // is not appended twice.
            const std::vector<std::string> pending = SplitList(m_pendingBodyFormulas, ';');
            if (definition.RelatedFields.FindByField(&field) &&
                std::none_of(pending.begin(), pending.end(),
                             [&](const std::string& name) { return SameText(name, definition.FieldName); })) {
                // Appends the name to a semicolon-separated list: with "UDF02" pending, adding
                // UDF05 gives "UDF02;UDF05".
                m_pendingBodyFormulas += (m_pendingBodyFormulas.empty() ? "" : ";") + definition.FieldName;
            }
        }
        return;
    }
    // Changes to fields of any other dataset are ignored.
    if (&field.DataSet() != &dm->cdsBody1) {
        return;
    }
    // A change to a line field recomputes at once the line formulas that depend on it.
    ComputeUdfFieldsOf(m_bodyFormulas, dm->cdsBody1, field, nullptr);
}

} // namespace corvane
