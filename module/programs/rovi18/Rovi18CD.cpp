#include "module/programs/rovi18/Rovi18CD.h"

#include "module/settings/GbText.h"

namespace corvane {

using data::FieldType;

namespace {

struct FieldDecl {
    const char* Name;
    FieldType Type;
    int Size;
    const char* Label; // UTF-8; null for a hidden field
    int Width;
};

void Declare(data::ClientDataSet& dataSet, const FieldDecl& decl) {
    data::Field& field = dataSet.AddField(decl.Name, decl.Type, decl.Size);
    if (decl.Label) {
        field.SetDisplayLabel(GbText(decl.Label));
        field.SetDisplayWidth(decl.Width);
    } else {
        field.SetVisible(false);
    }
}

void DeclareStampsAndUdf(data::ClientDataSet& dataSet) {
    for (const char* name : {"MODI_DATE", "CREATE_DATE"}) {
        Declare(dataSet, {name, FieldType::String, 17, nullptr, 23});
    }
    for (const char* name : {"MODIFIER", "USR_GROUP", "CREATOR", "COMPANY"}) {
        Declare(dataSet, {name, FieldType::String, 10, nullptr, 0});
    }
    Declare(dataSet, {"FLAG", FieldType::Float, 0, nullptr, 0});
}

} // namespace

TdmRovi18::TdmRovi18(QObject* parent, IDataModuleOwner* owner) : TdmBase(parent, owner) {
    setObjectName("dmRovi18");
    const FieldDecl master[] = {
        {"NA001", FieldType::String, 2, "身份类型", 2},
        {"NA002", FieldType::String, 10, "身份名称", 10},
        {"NA003", FieldType::String, 255, "备注", 20},
        {"qryBody", FieldType::DataSet, 0, nullptr, 0},
    };
    for (const FieldDecl& decl : master) {
        Declare(cdsMain, decl);
    }
    DeclareStampsAndUdf(cdsMain);

    cdsBody1.SetDataSetField(&cdsMain.FieldByName("qryBody"));
    const FieldDecl lines[] = {
        {"NB002", FieldType::String, 4, "福利金编号", 4},
        {"NB002C", FieldType::String, 10, "福利金名称", 10},
        {"NB003", FieldType::Float, 0, "员工负担比率", 10},
        {"NB004", FieldType::Float, 0, "资方负担比率", 10},
        {"NB005", FieldType::String, 2, "基数类型", 2},
        {"NB005C", FieldType::String, 20, "基数名称", 20},
        {"NB006", FieldType::String, 1, "金额取位", 10},
        {"NB008", FieldType::String, 1, "进位原则", 16},
        {"NB007", FieldType::String, 255, "备注", 20},
        {"NB001", FieldType::String, 2, nullptr, 0},
    };
    for (const FieldDecl& decl : lines) {
        Declare(cdsBody1, decl);
    }
    cdsBody1.FieldByName("NB002C").SetReadOnly(true);
    cdsBody1.FieldByName("NB005C").SetReadOnly(true);
    DeclareStampsAndUdf(cdsBody1);
}

TdmRovi18::~TdmRovi18() { CloseAll(); }

} // namespace corvane
