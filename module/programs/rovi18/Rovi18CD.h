// TdmRovi18: the data module of the identity-type program. A master record
// is an identity type of PALNA (code, name, remark); its lines (PALNB,
// nested in "qryBody") give for each allowance or deduction item of PALMB
// the shares of employee and employer, the welfare-fund base of PALNC the
// item is computed on, and the decimals and rounding of the amount.
#pragma once

#include "module/data/DoubleCD.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class TdmRovi18 : public TdmDouble {
    // The class chain names the language packages that apply to the module.
    Q_OBJECT

  public:
    TdmRovi18(QObject* parent, IDataModuleOwner* owner);
    ~TdmRovi18() override;

    // The entries of the drop-down list of NB006 or NB008: item text, a tab and the stored code
    // (texts in code page 936); empty for another field.
    static std::vector<std::string> ChoiceItems(std::string_view fieldName);
    // The item text a drop-down list shows for a stored code ("2" of NB006: "2:小数二位"); the code
    // itself when the list has no such entry.
    static std::string ChoiceText(std::string_view fieldName, std::string_view code);

    void InitBodyLine() override;

    // ---- validate handlers ----
    void cdsMainNA001Validate(data::Field& field);
    void cdsBody1NB002Validate(data::Field& field);
    void cdsBody1NB003Validate(data::Field& field);
    void cdsBody1NB004Validate(data::Field& field);
    void cdsBody1NB005Validate(data::Field& field);

  private:
    void RefuseNegativeShare(data::Field& field);
};

} // namespace corvane
