/*
 * Declares the fields of the payroll adjustment documents and their lines, points the data module
 * at the application server, and fills the defaults of new documents and new lines. The
 * constructor declares the master fields first, then nests the line set in the master's "qryBody"
 * dataset field, and only then declares the line fields. The item check on QB003 is published
 * under a name and then bound by that name to the field's OnValidate. SetNewRecordDefaults and
 * InitBodyLine each run the base class's defaults first and then set their own.
 */
#include "module/programs/rovi19/Rovi19CD.h"

#include "contracts/AppServerContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"

namespace corvane {

namespace server = corvane::contract::appserver;
using data::DataSet;
using data::Field;
using data::FieldType;

namespace {

// One field's declaration. A null Label hides the field, and a Width of zero or less keeps the
// field's default display width.
struct FieldDecl {
    const char* Name;
    FieldType Type;
    int Size;
    const char* Label; // UTF-8; null: hidden
    int Width;
};

Field& Declare(DataSet& dataSet, const FieldDecl& decl) {
    Field& field = dataSet.AddField(decl.Name, decl.Type, decl.Size);
    if (decl.Label) {
        // Labels are written here in UTF-8 and stored in code page 936, the code page the rest of
        // the module's texts use.
        field.SetDisplayLabel(codepage::FromUtf8(decl.Label, "936"));
    } else {
        field.SetVisible(false);
    }
    if (decl.Width > 0) {
        field.SetDisplayWidth(decl.Width);
    }
    return field;
}

// Declares the seven record stamps in the same way on the master and on the lines. All of them are
// hidden, and the two date stamps are 17 characters long with a display width of 23.
void DeclareStamps(DataSet& dataSet) {
    for (const FieldDecl& decl : {FieldDecl{"MODI_DATE", FieldType::String, 17, nullptr, 23},
                                  FieldDecl{"MODIFIER", FieldType::String, 10, nullptr, 0},
                                  FieldDecl{"CREATE_DATE", FieldType::String, 17, nullptr, 23},
                                  FieldDecl{"USR_GROUP", FieldType::String, 10, nullptr, 0},
                                  FieldDecl{"CREATOR", FieldType::String, 10, nullptr, 0},
                                  FieldDecl{"COMPANY", FieldType::String, 10, nullptr, 0},
                                  FieldDecl{"FLAG", FieldType::Float, 0, nullptr, 0}}) {
        Declare(dataSet, decl);
    }
}

} // namespace

TdmRovi19::TdmRovi19(QObject* parent, IDataModuleOwner* owner) : TdmDouble(parent, owner) {
    setObjectName("dmRovi19");
    MIDAS.ServerName = std::string(server::SocketServerClass);
    MIDAS.ServerGUID = std::string(server::ServerGuid);
    MIDAS.Address = std::string(server::LocalAddress);
    cdsMain.SetProviderName(std::string(server::pvdMain));
    // The handler is published under the name that the binding of QB003 uses further down, so this
    // line must stay before that binding.
    Publish("cdsBody1QB003Validate", data::FieldNotify([this](Field& f) { cdsBody1QB003Validate(f); }));

    Declare(cdsMain, {"QA001", FieldType::String, 11, "调整单号", 12});
    Declare(cdsMain, {"QA002", FieldType::String, 8, "单据日期", 10});
    Declare(cdsMain, {"QA003", FieldType::String, 2, "身份类型", 4});
    Declare(cdsMain, {"QA004", FieldType::String, 255, "备注", 24});
    Declare(cdsMain, {"QA005", FieldType::String, 1, "审核码", 4}).SetReadOnly(true);
    Declare(cdsMain, {"QA006", FieldType::String, 8, "审核日期", 10}).SetReadOnly(true);
    Declare(cdsMain, {"QA007", FieldType::String, 1, "签核状态", 4}).SetReadOnly(true);
    // This dataset field carries the lines. It must exist before cdsBody1 is attached to it,
    // because FieldByName looks it up by name.
    Declare(cdsMain, {"qryBody", FieldType::DataSet, 0, nullptr, 0});
    DeclareStamps(cdsMain);

    // Attaching the lines to the nested field makes cdsBody1 hold the lines of the current
    // document only.
    cdsBody1.SetDataSetField(&cdsMain.FieldByName("qryBody"));
    Declare(cdsBody1, {"QB002", FieldType::String, 4, "序号", 6}).SetReadOnly(true);
    Field& item = Declare(cdsBody1, {"QB003", FieldType::String, 4, "福利金编号", 10});
    BindFieldEvent(item, "OnValidate", "cdsBody1QB003Validate");
    Declare(cdsBody1, {"QB003C", FieldType::String, 10, "福利金名称", 12}).SetReadOnly(true);
    Declare(cdsBody1, {"QB004", FieldType::Float, 0, "调整金额", 10});
    Declare(cdsBody1, {"QB005", FieldType::String, 255, "备注", 20});
    Declare(cdsBody1, {"QB006", FieldType::String, 1, "审核码", 8}).SetReadOnly(true);
    // Hidden field sized like QA001, whose 11 characters it matches.
    Declare(cdsBody1, {"QB001", FieldType::String, 11, nullptr, 0});
    DeclareStamps(cdsBody1);
}

TdmRovi19::~TdmRovi19() {
    CloseAll();
}

void TdmRovi19::SetNewRecordDefaults(DataSet& dataSet) {
    TdmDouble::SetNewRecordDefaults(dataSet);
    // Only master records take these defaults. Lines get theirs in InitBodyLine.
    if (&dataSet != &cdsMain) {
        return;
    }
    // A new document is dated today and not confirmed; its number is the server's, given at the save.
    SetFieldValue(cdsMain.FindField("QA001"), "AUTO");
    // Only the first eight characters of Today are kept, which is the length of QA002.
    SetFieldValue(cdsMain.FindField("QA002"), Today.substr(0, 8));
    SetFieldValue(cdsMain.FindField("QA005"), "N");
    // The window's SetupForm sets NewSignoffStatus, and this line copies it into each new
    // document.
    SetFieldValue(cdsMain.FindField("QA007"), NewSignoffStatus);
}

void TdmRovi19::InitBodyLine() {
    TdmDouble::InitBodyLine();
    // Each new line starts with the confirmation code "N", like the document itself.
    SetFieldValue(cdsBody1.FindField("QB006"), "N");
}

void TdmRovi19::cdsBody1QB003Validate(Field& field) {
    // The typed item code and "1" are the values that are checked against PALMB. On success, the
    // found text fills the read-only QB003C.
    CheckExistsAndFill(field, "PALMB", "E", VarArrayOf({Variant(field.AsString()), Variant("1")}), "QB003C", "04");
}

} // namespace corvane
