// The user's options through the host's user-define service over the demo
// company: a first-time user's defaults, what a change writes (and for
// which program), that an unchanged choice writes nothing, and that the
// number display of a module reads back what the options stored.

#include "module/settings/OptionSettings.h"
#include "module/data/NumberDisplay.h"

#include "tests/module/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace corvane::test {
namespace {

// Each test gets its own in-process demo site and window; the window's broker is given a host
// counter over the window's session before any option is read or written.
class OptionSettings : public testing::Test {
  protected:
    OptionSettings() : site(Transport::InProcess), window(site) {
        window.owner.Broker.Com_Counter =
            Variant(std::static_pointer_cast<Dispatch>(std::make_shared<host::Counter>(window.session)));
    }
    TBrokers* Broker() { return &window.owner.Broker; }
    // Stored counts every USERDEFINE row, and StoredFor counts the rows of user DS for one program
    // and kind.
    long long Stored() { return site.Count("SELECT COUNT(*) FROM USERDEFINE"); }
    long long StoredFor(const std::string& program, const std::string& name) {
        return site.Count("SELECT COUNT(*) FROM USERDEFINE WHERE USER_ID='DS' AND PROGRAM='" + program +
                          "' AND KIND='" + name + "'");
    }

    DemoSite site;
    Window window;
};

TEST_F(OptionSettings, AFirstTimeUserHasEveryOptionOnExceptColourManagement) {
    const TInputSettings input = LoadInputSettings(Broker());
    // With nothing stored, every input option is on except colour management, and a null broker
    // gives the same values.
    EXPECT_EQ(input, (TInputSettings{true, true, false, true}));
    TNumberSettings number{false, false, false, false};
    LoadNumberSettings(Broker(), number);
    EXPECT_EQ(number, (TNumberSettings{false, false, false, false})) << "nothing stored: the flags stay";
    EXPECT_EQ(LoadInputSettings(nullptr), (TInputSettings{true, true, false, true}));
}

TEST_F(OptionSettings, ChangesAreWrittenForTheirProgramsAndReadBack) {
    const std::string all(kAllProgramsCode);
    struct Case {
        const char* Name;
        void (*Change)(TOptionChoices&);
        const char* Program; // "*" for all programs
        const char* Kind;
    };
    const Case cases[] = {
        {"keep on add", [](TOptionChoices& c) { c.Input.KeepOnAdd = false; }, "*", "InputSettings002"},
        {"focus page one", [](TOptionChoices& c) { c.Input.FocusPageOne = false; }, "*", "InputSettings001"},
        {"colour management", [](TOptionChoices& c) { c.Input.ColorManage = true; }, "ROVI18",
         "InputSettings003"},
        {"fuzzy input", [](TOptionChoices& c) { c.Input.FastInput = false; }, "ROVI18", "InputSettings004"},
        {"money thousand", [](TOptionChoices& c) { c.Number.MoneyThousand = false; }, "*",
         "NumberFieldsSetting"},
    };
    TOptionChoices before;
    before.Input = LoadInputSettings(Broker());
    // The changes add up: each case changes one choice from the state the previous case left, and
    // must add exactly one row, stored under its own kind and program.
    for (const Case& c : cases) {
        TOptionChoices after = before;
        c.Change(after);
        const long long count = Stored();
        SaveOptionChoices(Broker(), before, after);
        EXPECT_EQ(Stored(), count + 1) << c.Name;
        // "*" stands for kAllProgramsCode; colour management and fuzzy input are stored for ROVI18
        // only.
        EXPECT_EQ(StoredFor(std::string(c.Program) == "*" ? all : c.Program, c.Kind), 1) << c.Name;
        TOptionChoices read;
        read.Input = LoadInputSettings(Broker());
        LoadNumberSettings(Broker(), read.Number);
        EXPECT_EQ(read, after) << c.Name;
        before = after;
    }
    // A program-specific choice does not serve another program.
    Broker()->ProgramID = "ROVI19";
    EXPECT_FALSE(LoadInputSettings(Broker()).ColorManage);
    EXPECT_FALSE(LoadInputSettings(Broker()).KeepOnAdd);
}

TEST_F(OptionSettings, AnUnchangedChoiceWritesNothing) {
    const long long stored = Stored();
    TOptionChoices before;
    TOptionChoices after = before;
    // Only the end value is compared with before, so a flag that is changed and set back writes no
    // row.
    after.Number.QuantityAutoZero = false;
    after.Number.QuantityAutoZero = true; // toggled and back
    SaveOptionChoices(Broker(), before, after);
    EXPECT_EQ(Stored(), stored);
    // A null broker writes nothing, even when the choices differ.
    SaveOptionChoices(nullptr, before, TOptionChoices{{false, false, true, false}, {}});
    EXPECT_EQ(Stored(), stored);
}

TEST_F(OptionSettings, TheNumberDisplayOfAModuleReadsTheStoredDocument) {
    TOptionChoices before;
    TOptionChoices after;
    after.Number = TNumberSettings{true, false, false, true};
    SaveOptionChoices(Broker(), before, after);
    TNumberDisplay display(*window.module);
    // The broker is set on the module after the display is made but before LoadNumberSettings,
    // which reads it.
    window.module->Broker = Broker();
    display.LoadNumberSettings();
    EXPECT_EQ(display.Settings, after.Number);
    // A broken document leaves the flags as they were.
    site.Exec("UPDATE USERDEFINE SET CONTENT='<NumberFieldsSetting>' WHERE KIND='NumberFieldsSetting'");
    display.Settings = TNumberSettings{false, true, false, true};
    display.LoadNumberSettings();
    EXPECT_EQ(display.Settings, (TNumberSettings{false, true, false, true}));
}

} // namespace
} // namespace corvane::test
