// Setting published properties by name from text, finding components by
// name and calling published handlers by name.

#include "platform/sys/Exceptions.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Components.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/PropertyText.h"
#include "tests/platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::ui {
namespace {

// One row of the table below. Property may differ in case from the real name. Text goes to
// SetPropertyFromText, and the QVariant type of Expected decides how the value read back is
// compared.
struct PropertyCase {
    const char* Name;
    const char* Property;
    const char* Text;
    QVariant Expected;
};

// Lets gtest name a failing case by its Name instead of printing the struct's raw bytes.
void PrintTo(const PropertyCase& c, std::ostream* os) { *os << c.Name; }

class PropertyFromText : public testing::TestWithParam<PropertyCase> {};

TEST_P(PropertyFromText, ReadsTheTextByThePropertysKind) {
    const PropertyCase& c = GetParam();
    Form form;
    // Parented to the form, which deletes it. It is made visible first so that the "BooleanEmpty"
    // case starts from a shown combo.
    auto* combo = new DBComboBox(&form);
    combo->setObjectName("cboKind");
    combo->setGeometry(10, 10, 80, 21);
    combo->setVisible(true);
    ASSERT_TRUE(SetPropertyFromText(combo, c.Property, c.Text));
    const QVariant actual = GetPropertyByName(combo, c.Property);
    // Int, Bool and QStringList compare as themselves, and anything else compares as text. That is
    // why the enumeration cases expect an int and the string case a QString.
    switch (c.Expected.typeId()) {
    case QMetaType::Int:
        EXPECT_EQ(actual.toInt(), c.Expected.toInt());
        break;
    case QMetaType::Bool:
        EXPECT_EQ(actual.toBool(), c.Expected.toBool());
        break;
    case QMetaType::QStringList:
        EXPECT_EQ(actual.toStringList(), c.Expected.toStringList());
        break;
    default:
        EXPECT_EQ(actual.toString(), c.Expected.toString());
    }
}

// Style takes either the enumerator's name or its number. "mAPlIST" shows that names are matched
// without regard to case. Items splits "A\r\nB" into two entries. f, false, N and 0 read as false,
// Y and 1 as true, and an empty text ends with Visible true.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PropertyFromText,
    testing::Values(PropertyCase{"Integer", "Left", "65", 65}, PropertyCase{"IntegerWithSpaces", "Width", " 120 ", 120},
                    PropertyCase{"String", "Hint", "Type of pay", QString("Type of pay")},
                    PropertyCase{"EnumerationByName", "Style", "csDropDownList", int(DBComboBox::csDropDownList)},
                    PropertyCase{"EnumerationByNumber", "Style", "1", int(DBComboBox::csDropDownList)},
                    PropertyCase{"AlignByName", "Align", "alClient", 5},
                    PropertyCase{"NameInAnyCase", "mAPlIST", "Y", true},
                    PropertyCase{"StringList", "Items", "A\r\nB", QStringList{"A", "B"}},
                    PropertyCase{"BooleanF", "Visible", "f", false}, PropertyCase{"BooleanFalse", "Visible", "false", false},
                    PropertyCase{"BooleanN", "Enabled", "N", false}, PropertyCase{"Boolean0", "Enabled", "0", false},
                    PropertyCase{"BooleanY", "Enabled", "Y", true}, PropertyCase{"Boolean1", "Visible", "1", true},
                    PropertyCase{"BooleanEmpty", "Visible", "", true}),
    [](const testing::TestParamInfo<PropertyCase>& info) { return std::string(info.param.Name); });

// The setter returns false, the getter returns an invalid QVariant, and the label keeps its text.
TEST(PropertyFromTextErrors, UnknownPropertyIsIgnored) {
    QLabel label("x");
    EXPECT_FALSE(SetPropertyFromText(&label, "NoSuchProperty", "1"));
    EXPECT_FALSE(GetPropertyByName(&label, "NoSuchProperty").isValid());
    EXPECT_EQ(label.text(), "x");
}

// The throw leaves the property as it was, so the label stays at y 6. The DBEdit line shows that a
// property named in lower camel case goes through the same integer check.
TEST(PropertyFromTextErrors, NonNumericIntegerIsRefusedWithAnError) {
    QLabel label;
    label.move(5, 6);
    EXPECT_THROW(SetPropertyFromText(&label, "Top", "abc"), EConvertError);
    EXPECT_EQ(label.y(), 6);
    DBEdit edit;
    EXPECT_THROW(SetPropertyFromText(&edit, "maxLength", "twelve"), EConvertError);
}

// The same name, Caption, lands in the label's text for a child widget and in the window title for
// a top-level one.
TEST(PropertyFromTextErrors, CaptionGoesToTheControlsText) {
    QWidget form;
    auto* label = new QLabel(&form);
    ASSERT_TRUE(SetPropertyFromText(label, "Caption", "Name"));
    EXPECT_EQ(label->text(), "Name");
    ASSERT_TRUE(SetPropertyFromText(&form, "Caption", "Identity types"));
    EXPECT_EQ(form.windowTitle(), "Identity types");
}

// Slots reached by name through InvokeHandler. Clicks counts calls to either slot, and LastSender
// keeps the argument given to miAddClick. Q_OBJECT here is why the file includes its own moc
// output below.
class HandlerForm : public Form {
    Q_OBJECT
public:
    int Clicks = 0;
    QObject* LastSender = nullptr;
public slots:
    void miAddClick(QObject* sender) {
        ++Clicks;
        LastSender = sender;
    }
    void FormShow() { ++Clicks; }
};

// The search reaches grandchildren: the edit sits inside the panel yet is found from the form. An
// unknown name and an empty name both give nullptr.
TEST(Components, AreFoundByNameWithoutRegardToCase) {
    Form form;
    auto* panel = new QWidget(&form);
    panel->setObjectName("pnlHead");
    auto* edit = new DBEdit(panel);
    edit->setObjectName("edNA001");
    EXPECT_EQ(form.FindComponent("EDNA001"), edit);
    EXPECT_EQ(FindComponent(&form, "PnlHead"), panel);
    EXPECT_EQ(form.FindComponent("edMissing"), nullptr);
    EXPECT_EQ(form.FindComponent(""), nullptr);
}

// Enter that no control takes presses the form's default button, as a dialog does; a disabled or
// hidden default button is not pressed, and a control that takes Enter itself keeps it.
TEST(Components, EnterPressesTheFormsDefaultButton) {
    Form form;
    auto* edit = new QLineEdit(&form);
    auto* other = new QPushButton(QStringLiteral("Other"), &form);
    auto* ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setDefault(true);
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++pressed; });
    form.show();
    // The first pass, with the button enabled, presses it once. The second pass, with it disabled,
    // must leave pressed at 1.
    for (const bool enabled : {true, false}) {
        ok->setEnabled(enabled);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(pressed, 1) << enabled;
    }
    ok->setEnabled(true);
    int otherPressed = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++otherPressed; });
    // A focused push button takes Enter for itself, so only it fires and the default button's
    // count stays at 1.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Return);
    EXPECT_EQ(otherPressed, 1);
    EXPECT_EQ(pressed, 1);
}

// Names match without regard to case, and a handler is called with one sender or with none. A name
// with no slot returns false.
TEST(Components, PublishedHandlersAreCalledByName) {
    HandlerForm form;
    QObject sender;
    EXPECT_TRUE(InvokeHandler(&form, "MIADDCLICK", &sender));
    EXPECT_EQ(form.LastSender, &sender);
    EXPECT_TRUE(InvokeHandler(&form, "FormShow"));
    EXPECT_EQ(form.Clicks, 2);
    EXPECT_FALSE(InvokeHandler(&form, "miDeleteClick"));
}

} // namespace
} // namespace corvane::ui

#include "PropertyTextTest.moc"

namespace corvane::ui {
namespace {

// Before the index change NAME is the second of the four columns, hence header 1. Setting index 0
// moves it first. Hiding FLAG leaves 3 columns. An unknown property returns false, and non-numeric
// text for a numeric property throws.
TEST(FieldPropertyFromText, SetsPublishedFieldPropertiesAndTheGridFollows) {
    test::UiData data;
    DBGrid grid;
    grid.SetDataSource(&data.Source);
    data::Field& name = data.DataSet.FieldByName("NAME");
    EXPECT_TRUE(SetFieldPropertyFromText(name, "DisplayLabel", QString::fromUtf8("类别名称")));
    // The label is stored as test::Gb of the text, while the grid header gives it back as the
    // Unicode string.
    EXPECT_EQ(name.DisplayLabel(), test::Gb("类别名称"));
    EXPECT_EQ(grid.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8("类别名称"));
    EXPECT_TRUE(SetFieldPropertyFromText(name, "index", "0"));
    EXPECT_EQ(grid.Model().Columns()[0].FieldName, "NAME");
    EXPECT_TRUE(SetFieldPropertyFromText(data.DataSet.FieldByName("FLAG"), "Visible", "N"));
    EXPECT_EQ(grid.Model().columnCount(), 3);
    EXPECT_FALSE(SetFieldPropertyFromText(name, "Colour", "1"));
    EXPECT_THROW(SetFieldPropertyFromText(name, "DisplayWidth", "wide"), EConvertError);
}

} // namespace
} // namespace corvane::ui
