// The colour conditions of the master-detail window's lines.

#include "module/windows/DoubleCF.h"

#include "module/controls/FDBGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sys/SysUtils.h"
#include "platform/sys/TextSplit.h"

namespace corvane {

// Colours the rows of the lines grid in the master-detail window. CreateColourComponents loads the
// "body" conditions after the inherited ones. AfterColourApplied binds cdsBodyColor to the
// qryBodyColor field nested in cdsMainColor. PaintBodyCell then positions cdsMainColor on the
// current master row's key and passes the cell to PaintColourCell. Painting depends on that
// binding: until cdsBodyColor is open, it returns early.
void TfrmDouble::CreateColourComponents(const std::string& definition) {
    BodyColourComponents.Clear();
    TfrmSingle::CreateColourComponents(definition);
    BodyColourComponents.Load(this, "body", definition);
}

void TfrmDouble::AfterColourApplied() {
    TdmDouble* dm = DoubleModule();
    if (!dm || !IsColorManage()) {
        return;
    }
    try {
        // The detail set is closed before its nested source is switched and opened again
        // afterwards. When cdsMainColor has no qryBodyColor field, cdsBodyColor is left as it was.
        if (data::Field* nested = dm->cdsMainColor.FindField("qryBodyColor")) {
            dm->cdsBodyColor.Close();
            dm->cdsBodyColor.SetDataSetField(nested);
            dm->cdsBodyColor.Open();
        }
    } catch (const std::exception&) {
        // The lines go without colours.
    }
}

void TfrmDouble::PaintBodyCell(int row, int column, QColor* background, QColor* text, QFont* font) {
    TdmDouble* dm = DoubleModule();
    if (!dm || BodyColourComponents.Empty() || !IsColorManage() || State() != TEditState::Browse ||
        !dm->cdsMainColor.Active() || !dm->cdsBodyColor.Active() || !dm->cdsMain.Active() || dm->cdsMain.IsEmpty()) {
        return;
    }
    try {
        std::vector<Variant> values;
        std::string fields;
        // Builds the Locate pair from the comma-separated MasterKey. The names are joined with ';'
        // and each gets one value, so "A, B" gives fields "A;B" and two values. Blank names are
        // skipped.
        for (const std::string& name : SplitList(dm->MasterKey, ',')) {
            if (!Trim(name).empty()) {
                fields += (fields.empty() ? "" : ";") + Trim(name);
                values.emplace_back(dm->cdsMain.FieldByName(Trim(name)).AsString());
            }
        }
        // One key goes to Locate as a plain value and several go as a variant array. With no key,
        // or no matching colour record, the cell keeps its default look.
        if (values.empty() ||
            !dm->cdsMainColor.Locate(fields, values.size() == 1 ? values.front() : VarArrayOf(values))) {
            return;
        }
        PaintColourCell(BodyColourComponents, *gdBody1, dm->cdsBody1, dm->cdsBodyColor, dm->BodyKey, row, column,
                        background, text, font);
    } catch (const std::exception&) {
        // Errors while colouring cells are swallowed.
    }
}

} // namespace corvane
