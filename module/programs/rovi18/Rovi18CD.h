// TdmRovi18, the data module of the identity-type program: the master
// dataset cdsMain with the identity types (table PALNA) from the provider
// pvdMain, and cdsBody1 with their allowance and deduction lines nested in
// qryBody. This unit declares the fields, their labels and widths; the
// checks and defaults of the program come with the master-detail layer.
#pragma once

#include "module/data/BaseCD.h"

namespace corvane {

class TdmRovi18 : public TdmBase {
  public:
    TdmRovi18(QObject* parent, IDataModuleOwner* owner);
    ~TdmRovi18() override;

    data::ClientDataSet& cdsBody1 = AddClientDataSet("cdsBody1");
    data::DataSource dsBody1{&cdsBody1};
};

} // namespace corvane
