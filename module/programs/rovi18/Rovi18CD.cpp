/*
 * Sets up a master-detail data module: master cdsMain holds one record per NA001 code, and detail
 * cdsBody1 is nested through the master's qryBody dataset field. The constructor points the module
 * at the application server's contract constants and declares every field with its label and
 * width. It also publishes the validation handlers under string names and binds field events to
 * those names. Labels and choice texts are UTF-8 literals converted to code page 936 at run time.
 * New detail lines get default choices, and validators delegate code lookups to the base module
 * and refuse negative shares.
 */
#include "module/programs/rovi18/Rovi18CD.h"

#include "contracts/AppServerContract.h"
#include "platform/sys/CodePage.h"
#include "platform/sys/Exceptions.h"
#include "platform/sys/SysUtils.h"
#include "platform/variant/Dispatch.h"

#include <tuple>

namespace corvane {

namespace server = corvane::contract::appserver;
using data::DataSet;
using data::Field;
using data::FieldType;

namespace {

std::string Gbk(std::string_view utf8) {
    return codepage::FromUtf8(utf8, "936");
}

struct FieldDecl {
    const char* Name;
    FieldType Type;
    int Size;
    const char* Label; // UTF-8; null: hidden
    int Width;
};

// A null label hides the field instead of labelling it; a width of 0 or less sets no display
// width.
Field& Declare(DataSet& dataSet, const FieldDecl& decl) {
    Field& field = dataSet.AddField(decl.Name, decl.Type, decl.Size);
    if (decl.Label) {
        field.SetDisplayLabel(Gbk(decl.Label));
    } else {
        field.SetVisible(false);
    }
    if (decl.Width > 0) {
        field.SetDisplayWidth(decl.Width);
    }
    return field;
}

// The stamp fields and the user-defined fields every table of the suite carries, hidden.
void DeclareStampsAndUdfs(DataSet& dataSet, bool flagFirst, bool udfWidths) {
    // FLAG is the only field whose place differs: before the stamp fields for the detail, after
    // them for the master.
    if (flagFirst) {
        Declare(dataSet, {"FLAG", FieldType::Float, 0, nullptr, 0});
    }
    Declare(dataSet, {"MODI_DATE", FieldType::String, 17, nullptr, 23});
    Declare(dataSet, {"MODIFIER", FieldType::String, 10, nullptr, 0});
    Declare(dataSet, {"CREATE_DATE", FieldType::String, 17, nullptr, 23});
    Declare(dataSet, {"USR_GROUP", FieldType::String, 10, nullptr, 0});
    Declare(dataSet, {"CREATOR", FieldType::String, 10, nullptr, 0});
    Declare(dataSet, {"COMPANY", FieldType::String, 10, nullptr, 0});
    if (!flagFirst) {
        Declare(dataSet, {"FLAG", FieldType::Float, 0, nullptr, 0});
    }
    // UDF01..UDF12 are 255-character strings (i=9 gives "UDF09", i=10 "UDF10"); with udfWidths
    // only UDF01..UDF06 get width 20, and UDF51..UDF62 are floats without a width.
    for (int i = 1; i <= 12; ++i) {
        const std::string name = (i < 10 ? "UDF0" : "UDF") + std::to_string(i);
        Field& field = dataSet.AddField(name, FieldType::String, 255);
        field.SetVisible(false);
        if (udfWidths && i <= 6) {
            field.SetDisplayWidth(20);
        }
    }
    for (int i = 51; i <= 62; ++i) {
        dataSet.AddField("UDF" + std::to_string(i), FieldType::Float).SetVisible(false);
    }
}

struct Choice {
    const char* Field;
    const char* Text; // UTF-8
    const char* Code;
};

// Each row names its field, the text shown and the stored code; rows of one field stay in display
// order.
constexpr Choice kChoices[] = {
    {"NB006", "0:整数", "0"},     {"NB006", "1:小数一位", "1"},   {"NB006", "2:小数二位", "2"},
    {"NB008", "0:四舍五入", "0"}, {"NB008", "1:无条件进位", "1"}, {"NB008", "2:无条件舍位", "2"},
};

} // namespace

TdmRovi18::TdmRovi18(QObject* parent, IDataModuleOwner* owner) : TdmDouble(parent, owner) {
    setObjectName("dmRovi18");
    MIDAS.ServerName = std::string(server::SocketServerClass);
    MIDAS.ServerGUID = std::string(server::ServerGuid);
    MIDAS.Address = std::string(server::LocalAddress);
    cdsMain.SetProviderName(std::string(server::pvdMain));

    // Each handler is published under the exact name a BindFieldEvent call below refers to, so
    // both strings must match.
    Publish("cdsMainNA001Validate", data::FieldNotify([this](Field& f) { cdsMainNA001Validate(f); }));
    Publish("cdsBody1NB002Validate", data::FieldNotify([this](Field& f) { cdsBody1NB002Validate(f); }));
    Publish("cdsBody1NB003Validate", data::FieldNotify([this](Field& f) { cdsBody1NB003Validate(f); }));
    Publish("cdsBody1NB004Validate", data::FieldNotify([this](Field& f) { cdsBody1NB004Validate(f); }));
    Publish("cdsBody1NB005Validate", data::FieldNotify([this](Field& f) { cdsBody1NB005Validate(f); }));

    Field& code = Declare(cdsMain, {"NA001", FieldType::String, 2, "身份类型", 2});
    BindFieldEvent(code, "OnValidate", "cdsMainNA001Validate");
    Declare(cdsMain, {"NA002", FieldType::String, 10, "身份名称", 10});
    Declare(cdsMain, {"NA003", FieldType::String, 255, "备注", 20});
    Declare(cdsMain, {"qryBody", FieldType::DataSet, 0, nullptr, 0});
    DeclareStampsAndUdfs(cdsMain, false, true);

    // The detail dataset is attached to the master's nested field before its own fields are
    // declared.
    cdsBody1.SetDataSetField(&cdsMain.FieldByName("qryBody"));
    Field& item = Declare(cdsBody1, {"NB002", FieldType::String, 4, "福利金编号", 4});
    BindFieldEvent(item, "OnValidate", "cdsBody1NB002Validate");
    Declare(cdsBody1, {"NB002C", FieldType::String, 10, "福利金名称", 10}).SetReadOnly(true);
    // NB003 and NB004 are declared alike (float, width 10, shown and edited through
    // PercentFieldGetText and PercentFieldSetText), each with its own validator.
    for (const auto& [name, label, handler] :
         {std::tuple{"NB003", "员工负担比率", "cdsBody1NB003Validate"},
          std::tuple{"NB004", "资方负担比率", "cdsBody1NB004Validate"}}) {
        Field& share = Declare(cdsBody1, {name, FieldType::Float, 0, label, 10});
        BindFieldEvent(share, "OnGetText", "PercentFieldGetText");
        BindFieldEvent(share, "OnSetText", "PercentFieldSetText");
        BindFieldEvent(share, "OnValidate", handler);
    }
    Field& base = Declare(cdsBody1, {"NB005", FieldType::String, 2, "基数类型", 2});
    BindFieldEvent(base, "OnValidate", "cdsBody1NB005Validate");
    Declare(cdsBody1, {"NB005C", FieldType::String, 20, "基数名称", 20}).SetReadOnly(true);
    Declare(cdsBody1, {"NB006", FieldType::String, 1, "金额取位", 10});
    Declare(cdsBody1, {"NB008", FieldType::String, 1, "进位原则", 16});
    Declare(cdsBody1, {"NB007", FieldType::String, 255, "备注", 20});
    // NB001 is hidden but forms part of the duplicate key checked in cdsBody1NB002Validate.
    Declare(cdsBody1, {"NB001", FieldType::String, 2, nullptr, 0});
    DeclareStampsAndUdfs(cdsBody1, true, false);

    // Neither the type code nor the item code is numbered (the window's settings say the same).
    SetAutoNumber(false);
    SetBodyAutoNumber(false);
}

TdmRovi18::~TdmRovi18() {
    // Runs in the destructor body, before the member datasets are destroyed.
    CloseAll();
}

std::vector<std::string> TdmRovi18::ChoiceItems(std::string_view fieldName) {
    std::vector<std::string> items;
    for (const Choice& choice : kChoices) {
        // Field names compare with SameText, and items come out as "text\tcode" in table order; a
        // field without choices gets an empty list.
        if (SameText(fieldName, choice.Field)) {
            items.push_back(Gbk(choice.Text) + "\t" + choice.Code);
        }
    }
    return items;
}

std::string TdmRovi18::ChoiceText(std::string_view fieldName, std::string_view code) {
    for (const Choice& choice : kChoices) {
        // The code must match exactly; an unknown code is shown as itself.
        if (SameText(fieldName, choice.Field) && code == choice.Code) {
            return Gbk(choice.Text);
        }
    }
    return std::string(code);
}

void TdmRovi18::InitBodyLine() {
    // The base initialisation runs first, so these defaults land on the freshly initialised line.
    TdmDouble::InitBodyLine();
    // Two decimals, rounding half up.
    SetFieldValue(cdsBody1.FindField("NB006"), "2", true);
    SetFieldValue(cdsBody1.FindField("NB008"), "0", true);
}

void TdmRovi18::cdsMainNA001Validate(Field& field) {
    CheckNotExists(field, "PALNA", "E", "NA001", "01");
}

void TdmRovi18::cdsBody1NB002Validate(Field& field) {
    // A line whose NB001+NB002 pair already exists ends validation with a message naming both
    // labels joined by "+"; only a unique code reaches the lookup, which takes the code with "1"
    // and fills NB002C.
    if (IsDuplicateBodyKey(field, "NB001+NB002")) {
        ShowMsg("E", "000002",
                {Variant(cdsMain.FieldByName("NA001").DisplayLabel() + "+" + field.DisplayLabel())});
        Abort();
    }
    CheckExistsAndFill(field, "PALMB", "E", VarArrayOf({Variant(field.AsString()), Variant("1")}), "NB002C",
                       "04");
}

void TdmRovi18::RefuseNegativeShare(Field& field) {
    // A null share passes, and so does zero; -0.5 is refused with the field's label in the
    // message.
    if (!field.IsNull() && field.AsFloat() < 0) {
        ShowMsg("E", "100012", {Variant(field.DisplayLabel())});
        Abort();
    }
}

void TdmRovi18::cdsBody1NB003Validate(Field& field) {
    RefuseNegativeShare(field);
}

void TdmRovi18::cdsBody1NB004Validate(Field& field) {
    RefuseNegativeShare(field);
}

void TdmRovi18::cdsBody1NB005Validate(Field& field) {
    // In the comma-separated target list, NB005C, NB006 and NB008 stand in the second, fifth and
    // seventh slots, and the others are empty.
    CheckCodeAndFill(field, "PALNC", "E", ",NB005C,,,NB006,,NB008", "01");
}

} // namespace corvane
