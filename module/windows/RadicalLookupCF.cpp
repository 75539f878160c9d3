// TfrmRadical's lookups for ordinary fields: the F2 lookup that fills one or
// more fields from the chosen rows, and the phrase lookup.
#include "module/windows/RadicalCF.h"

#include "platform/dataset/DataSet.h"
#include "platform/suite/LibStrs.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/UiText.h"
#include "platform/variant/VarElements.h"

#include <QApplication>
#include <QLineEdit>

namespace corvane {

// Text in the focused line edit is preferred because the user may have typed it without writing it
// to the field yet. For float fields, commas are removed, so "1,234.5" is sent as "1234.5".
std::string TfrmRadical::CurrentLookupText(const data::Field& field) const {
    if (isActiveWindow()) {
        if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            std::string text = ui::FromQString(edit->text());
            if (field.DataType() == data::FieldType::Float) {
                std::erase(text, ',');
            }
            return text;
        }
    }
    return field.Text();
}

// The field list is the field's own name, so only the first value of each chosen row is written.
void TfrmRadical::LookupField(data::Field& field, std::string_view table, const Variant& params,
                              std::string_view kind) {
    LookupFields(field, field.FieldName(), params, kind, table);
}

void TfrmRadical::LookupFields(data::Field& field, std::string_view fieldList, const Variant& params,
                               std::string_view kind, std::string_view table) {
    try {
        const Variant answer = Broker().F2Lookup(table, kind, params, CurrentLookupText(field), false, false);
        const std::vector<Variant> rows = VarElements(answer);
        // A non-array answer or no rows means nothing was chosen, and the dataset is left as it
        // was.
        if (!answer.IsArray() || rows.empty()) {
            return;
        }
        // A blank list falls back to the field's own name; each name is trimmed when it is looked
        // up.
        std::vector<std::string> names = SplitList(Trim(std::string(fieldList)).empty() ? field.FieldName()
                                                                                         : std::string(fieldList),
                                                   ',');
        data::DataSet& dataSet = field.DataSet();
        auto* activeEdit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        bool editSelected = false;
        for (const Variant& row : rows) {
            // A row that is a single value fills only the first name.
            const std::vector<Variant> values = row.IsArray() ? VarElements(row) : std::vector<Variant>{row};
            if (!dataSet.IsEditing()) {
                dataSet.Edit();
            }
            // Values and names pair by position up to the shorter of the two; a name missing from
            // the dataset is skipped without shifting the pairing.
            for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
                data::Field* target = dataSet.FindField(Trim(names[i]));
                if (!target) {
                    continue;
                }
                const std::string text = ToClient(VarToStr(values[i]));
                DataModule()->SetFieldValue(target, text);
                // editSelected is set after the first try whether or not the edit matched, so only
                // the first row's first value can reach the edit.
                if (i == 0 && !editSelected && activeEdit && isActiveWindow()) {
                    // The edit the user pressed F2 in shows the chosen value selected, ready to be typed over.
                    const auto* aware = dynamic_cast<const ui::DataAware*>(activeEdit);
                    if (aware && aware->BoundField() == target) {
                        activeEdit->setText(ui::ToQString(text));
                        activeEdit->selectAll();
                    }
                    editSelected = true;
                }
            }
            // After every row the record is posted and another appended, so the last row also
            // leaves a new appended record in edit.
            if (rows.size() > 1) {
                // Each chosen row fills a record of its own.
                dataSet.Post();
                dataSet.Append();
            }
        }
    } catch (const std::exception& error) {
        // The error is logged, then rethrown so the caller still sees the failure.
        WriteAlertLog("Class RadicalCF-461", error.what(), "D");
        throw;
    }
}

void TfrmRadical::PhraseLookup(data::Field& field) {
    const std::string phrase = Broker().GetPhrase(field.Text());
    // An empty phrase means no choice, and the dataset's edit state is left untouched.
    if (phrase.empty()) {
        return;
    }
    data::DataSet& dataSet = field.DataSet();
    if (!dataSet.IsEditing()) {
        dataSet.Edit();
    }
    DataModule()->SetFieldValue(&field, phrase);
}

} // namespace corvane
