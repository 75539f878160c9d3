// Language packages applied to component trees, message texts with their
// defaults, and malformed language files.

#include "module/lang/LanguageController.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/CommandKey.h"

#include "tests/support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using test::Gb;

// An installation whose interface code page is set per test, with a language folder.
class Installation : public testing::Test {
protected:
    // Points the registry's ClientPath at the temporary folder and then selects code page 936, so
    // every test starts on the CHS language folder unless it calls SetInterface again.
    Installation() {
        test::WriteFile(m_dir.Path() / "registry.ini", "[Software\\KTC\\Corvane]\nClientPath=" + m_dir.Folder() + "\n");
        SetInterface("936");
    }
    void SetInterface(const std::string& codePage) {
        test::WriteFile(m_dir.Path() / "CorvaneC.ini", "[CodePage]\nUICodePage=" + codePage + "\n");
    }
    // Files land in MultiLanguage/<code>/<name>.Lng under the temporary folder. Writing the first
    // one also creates the folder that LanguageFolder looks for.
    void WriteLanguageFile(const std::string& code, const std::string& name, const std::string& text) {
        test::WriteFile(m_dir.Path() / "MultiLanguage" / code / (name + ".Lng"), text);
    }
    // The expected folder uses forward slashes and a trailing slash, so it can be compared as a
    // plain string with what LanguageFolder returns.
    std::string Folder(const std::string& code) { return m_dir.Folder() + "MultiLanguage/" + code + "/"; }

    test::TempDir m_dir;
    // Declared after m_dir because its initializer reads m_dir.Path(), and members are built in
    // declaration order. The variable is set before the constructor body writes registry.ini.
    test::ScopedEnv m_store{"CORVANE_REGISTRY", (m_dir.Path() / "registry.ini").string()};
};

TEST_F(Installation, LanguageFolderByInterfaceCodePage) {
    // LanguageFolder gives an empty string here because no language file, and so no
    // MultiLanguage/CHS folder, has been written yet.
    EXPECT_EQ(LanguageFolder(TDesignType::dtClient), "");
    // Each of the three code pages maps to its own folder code. The folder counts once a file has
    // been written into it.
    for (const auto& [page, code] : {std::pair{"936", "CHS"}, std::pair{"950", "CHT"}, std::pair{"437", "ENG"}}) {
        SetInterface(page);
        WriteLanguageFile(code, "x", "<x/>");
        EXPECT_EQ(LanguageFolder(TDesignType::dtClient), Folder(code)) << page;
    }
    // Code page 1252 has no language code, so the result is empty even though all three folders
    // now exist.
    SetInterface("1252");
    EXPECT_EQ(LanguageFolder(TDesignType::dtClient), "");
    EXPECT_EQ(LanguageCode("1252"), "");
}

TEST_F(Installation, GetLangTextFromTheMessageFileOrTheDefault) {
    TCodeConverter converter;
    const std::string fallback = Gb("保存失败");
    // With no TdmSingle file yet, the default comes back unchanged.
    EXPECT_EQ(GetLangText(converter, "TdmSingle", "sFailedSave", false, fallback), fallback);
    WriteLanguageFile("CHS", "TdmSingle",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><TdmSingle><sOther Msg=\"x\"/>"
                      "<Group><sFailedSave Msg=\"保存不成功\"/></Group></TdmSingle>");
    // The key sits inside a Group element, so the lookup is not limited to direct children of the
    // root.
    EXPECT_EQ(GetLangText(converter, "TdmSingle", "sFailedSave", false, fallback), Gb("保存不成功"));
    EXPECT_EQ(GetLangText(converter, "TdmSingle", "sMissing", false, fallback), fallback);
    EXPECT_EQ(GetLangText(converter, "TdmSingle", "sOther", false, fallback), "x");
    // A file in a Chinese code page is read in that code page.
    WriteLanguageFile("CHS", "TdmBase", "<?xml version=\"1.0\" encoding=\"GB2312\"?><TdmBase><sKey Msg=\"" + Gb("笔数") +
                                            "\"/></TdmBase>");
    EXPECT_EQ(GetLangText(converter, "TdmBase", "sKey", false, fallback), Gb("笔数"));
    // The sKey element is never closed, so the malformed file yields the default instead of an
    // error.
    WriteLanguageFile("CHS", "TdmDouble", "<TdmDouble><sKey Msg=\"unclosed\"></TdmDouble>");
    EXPECT_EQ(GetLangText(converter, "TdmDouble", "sKey", false, fallback), fallback);
    // A key that cannot be a tag name also falls back to the default.
    EXPECT_EQ(GetLangText(converter, "TdmSingle", "not a tag", false, fallback), fallback);
}

TEST_F(Installation, DefaultsPassThroughTheConverterWhenAsked) {
    SetInterface("950");
    TCodeConverter converter;
    ASSERT_EQ(converter.UIConvertMode, 2);
    // There is no CHT file, so the default is used. The true flag sends it through the converter,
    // turning the GB bytes of 保存失败 into the code page 950 bytes of 保存失敗.
    EXPECT_EQ(GetLangText(converter, "TdmSingle", "sFailedSave", true, Gb("保存失败")),
              codepage::FromUtf8("保存失敗", "950"));
    EXPECT_EQ(GetLangText(converter, "TdmSingle", "sFailedSave", false, Gb("保存失败")), Gb("保存失败"));
}

// The object names match the element names in kPackage, and the reader finds components by those
// names.
class TfrmSample : public QWidget {
    Q_OBJECT

public:
    TfrmSample() {
        setObjectName("frmSample");
        panel->setObjectName("pnlHead");
        label->setObjectName("lblCode");
        combo->setObjectName("cboKind");
        combo->addItems({"one", "two"});
        // Index 1 is selected so the test can check that growing the item list keeps the
        // selection.
        combo->setCurrentIndex(1);
        list->setObjectName("lvItems");
        // The tree is given three columns, so the package's Columns_9 falls outside the range and
        // is ignored.
        list->setColumnCount(3);
        list->addTopLevelItem(new QTreeWidgetItem({"first"}));
        tree->setObjectName("tvTypes");
        auto* root = new QTreeWidgetItem({"root"});
        root->addChild(new QTreeWidgetItem({"child"}));
        tree->addTopLevelItem(root);
        tree->addTopLevelItem(new QTreeWidgetItem({"second root"}));
        inner->setObjectName("lblInner");
        add->setObjectName("miAdd");
        // The F5 key must survive a caption change, which is why the expected text is
        // "Add(&A)\tF5".
        ui::SetCommandKey(*add, Qt::Key_F5);
    }
    QWidget* panel = new QWidget(this);
    QLabel* label = new QLabel("code", this);
    QComboBox* combo = new QComboBox(this);
    QTreeWidget* list = new QTreeWidget(this);
    QTreeWidget* tree = new QTreeWidget(this);
    // This label is a child of the panel, not of the form, so it is reached only by descending
    // through the excluded panel.
    QLabel* inner = new QLabel("inner", panel);
    QAction* add = new QAction(QString::fromUtf8("新增(&A)"), this);
};

// This class adds only a class name, which is enough for ClassChain to report two classes.
class TfrmDerived : public TfrmSample {
    Q_OBJECT
};

// An attribute name may carry an _N index and a dotted path into a part of the component. Indexes
// beyond the component's columns or items are expected to be skipped.
constexpr const char* kPackage = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<frmSample Caption="身份类别" Hint="form hint">
  <lblCode Caption="代码" Font.Name="WenQuanYi Zen Hei" Font.Size="11" Alignment="AlignRight" Missing="x"/>
  <cboKind Items_5="六" Items_0="一"/>
  <lvItems Columns_1.Caption="金额" Columns_9.Caption="ignored" Items_0.Caption="第一" Items_7.Caption="none"/>
  <tvTypes Items_1.Text="子" Items_2.Text="第二根"/>
  <pnlHead Hint="excluded"/>
  <lblInner Caption="内层"/>
  <miAdd Caption="Add(&amp;A)"/>
</frmSample>)xml";

TEST(LanguagePackage, AppliesToTheFormAndItsComponents) {
    TfrmSample form;
    xml::XmlDocument document = xml::XmlDocument::Parse(kPackage);
    // The exclusion " PNLHEAD " still matches pnlHead, so the name is compared without the
    // surrounding spaces and without regard to case.
    TLangReader reader(document, {" PNLHEAD "});
    std::vector<std::string> loaded;
    // The expected list shows the form reported twice and then its parts depth-first in child
    // order. The excluded panel is left out, but its child lblInner is listed.
    reader.AfterLoadComponent = [&](QObject* component, const xml::XmlNode&) {
        loaded.push_back(component->objectName().toStdString());
    };
    reader.ReadComponent(&form);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("身份类别"));
    EXPECT_EQ(form.toolTip(), "form hint");
    EXPECT_EQ(form.label->text(), QString::fromUtf8("代码"));
    EXPECT_EQ(form.label->font().family(), "WenQuanYi Zen Hei");
    EXPECT_EQ(form.label->font().pointSize(), 11);
    EXPECT_EQ(form.label->alignment(), Qt::AlignRight);
    // Items_5 on a two-item list adds three empty lines and sets the sixth; the selection stays.
    ASSERT_EQ(form.combo->count(), 6);
    EXPECT_EQ(form.combo->itemText(0), QString::fromUtf8("一"));
    EXPECT_EQ(form.combo->itemText(2), "");
    EXPECT_EQ(form.combo->itemText(5), QString::fromUtf8("六"));
    EXPECT_EQ(form.combo->currentIndex(), 1);
    EXPECT_EQ(form.list->headerItem()->text(1), QString::fromUtf8("金额"));
    // Columns_9 adds no columns: the count stays 3.
    EXPECT_EQ(form.list->columnCount(), 3);
    EXPECT_EQ(form.list->topLevelItem(0)->text(0), QString::fromUtf8("第一"));
    // Tree items are counted depth-first: root is 0, child is 1 and "second root" is 2. So Items_1
    // reaches the child and Items_2 reaches the second root.
    EXPECT_EQ(form.tree->topLevelItem(0)->child(0)->text(0), QString::fromUtf8("子"));
    EXPECT_EQ(form.tree->topLevelItem(1)->text(0), QString::fromUtf8("第二根"));
    // The excluded panel is untouched; what it owns is still read.
    EXPECT_EQ(form.panel->toolTip(), "");
    EXPECT_EQ(form.inner->text(), QString::fromUtf8("内层"));
    // A command's caption changes; its key stays and is still shown.
    EXPECT_EQ(form.add->text(), "Add(&A)\tF5");
    EXPECT_EQ(loaded, (std::vector<std::string>{"frmSample", "frmSample", "lblInner", "lblCode", "cboKind", "lvItems",
                                                "tvTypes", "miAdd"}));
}

TEST(LanguagePackage, AHandlerThatDeletesAComponentNotYetReadIsSafe) {
    TfrmSample form;
    const xml::XmlDocument document = xml::XmlDocument::Parse(kPackage);
    TLangReader reader(document, {});
    std::vector<std::string> loaded;
    reader.AfterLoadComponent = [&](QObject* component, const xml::XmlNode&) {
        loaded.push_back(component->objectName().toStdString());
        // The label is read before the tree, so the tree is destroyed before its turn comes.
        if (component == form.label) {
            delete form.tree;
        }
    };
    reader.ReadComponent(&form);
    // tvTypes is missing from the list and reading goes on to miAdd. The excluded panel appears
    // here because this reader excludes nothing.
    EXPECT_EQ(loaded,
              (std::vector<std::string>{"frmSample", "frmSample", "pnlHead", "lblInner", "lblCode", "cboKind", "lvItems",
                                        "miAdd"}));
}

// ApplyLanguageAttribute reports whether the path led to something it could set. A QTreeWidget has
// no Caption, "x" is not an index, and a column has no Width path. A plain Qt property such as
// toolTip is set directly.
TEST(LanguagePackage, AttributePathsThatCannotBeFollowedAreIgnored) {
    TfrmSample form;
    struct Case {
        const char* Path;
        bool Applied;
    } cases[] = {{"Caption", false},        {"Columns_9.Caption", false}, {"Columns_1.Width", false},
                 {"Items_x", false},        {"Font.Charset", false},      {"Nothing.Deep.Path", false},
                 {"Items_0.Caption", true}, {"toolTip", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ApplyLanguageAttribute(form.list, c.Path, "v"), c.Applied) << c.Path;
    }
}

TEST(LanguagePackage, TabSheetCaptionIsTheTextOfItsTab) {
    QWidget form;
    form.setObjectName("frmSample");
    auto* pages = new QTabWidget(&form);
    pages->setObjectName("pgMain");
    // The pages are created without a parent; addTab gives them one inside the tab widget.
    auto* main = new QWidget();
    main->setObjectName("tbsMain");
    auto* detail = new QWidget();
    detail->setObjectName("tbsDetail");
    pages->addTab(main, "Main");
    pages->addTab(detail, "Detail");
    // Renaming the tabs must not change which page is current.
    pages->setCurrentIndex(1);
    const xml::XmlDocument document = xml::XmlDocument::Parse(
        R"(<frmSample><tbsMain Caption="主资料"/><tbsDetail Caption="明细" Hint="lines"/></frmSample>)");
    TLangReader reader(document, {});
    reader.ReadComponent(&form);
    EXPECT_EQ(pages->tabText(0), QString::fromUtf8("主资料"));
    EXPECT_EQ(pages->tabText(1), QString::fromUtf8("明细"));
    EXPECT_EQ(detail->toolTip(), "lines");
    EXPECT_EQ(pages->currentIndex(), 1);
    // A page taken out of its tab widget has no caption any more.
    pages->removeTab(0);
    main->setParent(&form);
    EXPECT_FALSE(ApplyLanguageAttribute(main, "Caption", "x"));
}

TEST_F(Installation, LoadLanguageOverTheClassChain) {
    WriteLanguageFile("CHS", "TfrmSample", "<frmSample Caption=\"from the base class\"><lblCode Caption=\"base\"/></frmSample>");
    WriteLanguageFile("CHS", "TfrmDerived", "<frmSample Caption=\"from the derived class\"/>");
    TfrmDerived form;
    // The chain runs from the base class to the derived one, and each name selects a package file.
    EXPECT_EQ(ClassChain(&form), (std::vector<std::string>{"TfrmSample", "TfrmDerived"}));
    TKtLangController controller;
    std::vector<std::string> opened;
    controller.AfterOpen = [&](QObject*) { opened.push_back(controller.LangPackageName()); };
    LoadLanguage(controller, &form);
    EXPECT_EQ(opened, (std::vector<std::string>{"TfrmSample", "TfrmDerived"}));
    // The derived package is applied after the base one, so its caption wins. lblCode keeps the
    // base text because the derived file does not mention it.
    EXPECT_EQ(form.windowTitle(), "from the derived class");
    EXPECT_EQ(form.label->text(), "base");
}

TEST_F(Installation, ControllerActivationAndErrors) {
    TKtLangController controller;
    EXPECT_FALSE(controller.Active());
    // Without an active package both reading and activating with no package name throw.
    EXPECT_THROW(controller.ReadComponent(nullptr), Exception);
    EXPECT_THROW(controller.SetActive(true), Exception);
    controller.SetLangPackageName("TfrmMissing");
    // Without a language folder the name stands alone, relative to the current folder.
    EXPECT_EQ(controller.FileName(), "TfrmMissing.Lng");
    // A name whose file does not exist still fails to activate.
    EXPECT_THROW(controller.SetActive(true), Exception);

    WriteLanguageFile("CHS", "TfrmBad", "<frmBad Caption=\"x\"");
    controller.SetLangPackageName("TfrmBad");
    // A truncated file raises the XML error and leaves the controller inactive.
    EXPECT_THROW(controller.SetActive(true), xml::EXmlError);
    EXPECT_FALSE(controller.Active());

    WriteLanguageFile("CHS", "TfrmGood", "<frmGood/>");
    controller.SetLangPackageName("TfrmGood");
    controller.SetActive(true);
    EXPECT_TRUE(controller.Active());
    int closes = 0;
    // The handler is set only after activation, so it counts just the deactivation caused by the
    // rename.
    controller.AfterClose = [&](QObject*) { ++closes; };
    // The same name again does nothing; a new name deactivates.
    controller.SetLangPackageName("TfrmGood");
    EXPECT_TRUE(controller.Active());
    controller.SetLangPackageName("TfrmOther");
    EXPECT_FALSE(controller.Active());
    EXPECT_EQ(closes, 1);

    // No TfrmOther file exists, so activation succeeds here only because DocumentText supplies the
    // package text.
    controller.DocumentText = "<frmSample Caption=\"from memory\"/>";
    controller.SetActive(true);
    TfrmSample form;
    controller.ReadComponent(&form);
    EXPECT_EQ(form.windowTitle(), "from memory");
}

TEST_F(Installation, HugeAndDamagedPackagesDoNotCrash) {
    // The element the test needs follows 20000 siblings, so the lookup must still reach the end of
    // a large document.
    std::string huge = "<frmSample>";
    for (int i = 0; i < 20000; ++i) {
        huge += "<n" + std::to_string(i) + " Caption=\"x\"/>";
    }
    huge += "<lblCode Caption=\"found\"/></frmSample>";
    TKtLangController controller;
    controller.DocumentText = huge;
    controller.SetActive(true);
    TfrmSample form;
    controller.ReadComponent(&form);
    EXPECT_EQ(form.label->text(), "found");

    // Each damaged text may load or throw, but it must not crash, and a thrown Exception must
    // leave the controller inactive.
    for (const char* damaged : {"", "<", "<a><b></a>", "\xff\xfe\x00<", "<frmSample Caption='x' Caption='y'/>"}) {
        TKtLangController other;
        other.DocumentText = damaged;
        // Empty text cannot activate at all, so it always throws.
        if (std::string(damaged).empty()) {
            EXPECT_THROW(other.SetActive(true), Exception);
            continue;
        }
        try {
            other.SetActive(true);
            other.ReadComponent(&form);
        } catch (const Exception&) {
            EXPECT_FALSE(other.Active());
        }
    }
}

} // namespace
} // namespace corvane

#include "LanguageControllerTest.moc"
