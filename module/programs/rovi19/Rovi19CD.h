// TdmRovi19: the data module of the payroll adjustment documents. A master
// record of PALQA is a document (number, date, identity type, remark, the
// confirmation code and date); its lines (PALQB, nested in "qryBody") adjust
// an allowance or deduction item by an amount and repeat the document's
// confirmation code; QA007 holds the sign-off status. The document number is
// given by the server.
#pragma once

#include "module/data/DoubleCD.h"

namespace corvane {

class TdmRovi19 : public TdmDouble {
    Q_OBJECT

  public:
    TdmRovi19(QObject* parent, IDataModuleOwner* owner);
    ~TdmRovi19() override;

    void SetNewRecordDefaults(data::DataSet& dataSet) override;
    // The sign-off status of a new document: "0" (to be sent) when the program signs off, else "N".
    std::string NewSignoffStatus = "N";
    void InitBodyLine() override;

    void cdsBody1QB003Validate(data::Field& field);
};

} // namespace corvane
