// Printing a document for a print request: the document is read through the
// program catalogue and the field dictionary of the demo company, laid out
// and written to PDF, whose text pdftotext reads back.

#include "appserver/AppServer.h"
#include "platform/sys/SysUtils.h"
#include "platform/ui/Responder.h"
#include "workcenter/DocumentPrinter.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"
#include "tests/workcenter/PdfText.h"

#include <gtest/gtest.h>

#include <QImage>

#include <QDialog>
#include <QWidget>

#include <cstdio>
#include <filesystem>

namespace corvane::host {
namespace {

using test::Gb;
using test::PdfText;

class Printing : public testing::Test {
protected:
    Printing() {
        OpenDemoSession(*session, company);
    }
    test::TempDir dir;
    // The test's own connection, to set rows up and to look at what was saved.
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    std::shared_ptr<Session> session = std::make_shared<Session>();
};

TEST_F(Printing, TheReportProgramsDocumentIsReadWithItsLabelsAndLines) {
    PrintedDocument document;
    std::string error;
    ASSERT_TRUE(LoadPrintedDocument(*session, "ROVR18", {"01"}, document, error)) << error;
    EXPECT_EQ(document.Company, "示范公司");
    EXPECT_EQ(document.Title, "身份类别维护");
    ASSERT_EQ(document.Fields.size(), 3u);
    EXPECT_EQ(document.Fields[1], (std::pair<std::string, std::string>{"身份名称", "正式员工"}));
    ASSERT_EQ(document.LineColumns.size(), 9u);
    EXPECT_EQ(document.LineColumns[1], "福利金名称");
    ASSERT_EQ(document.Lines.size(), 3u);
    EXPECT_EQ(document.Lines[0][0], "D001");
    EXPECT_EQ(document.Lines[0][1], "劳保费");
    EXPECT_EQ(document.Lines[0][2], "0.2");
    EXPECT_EQ(document.NumericColumns, (std::vector<bool>{false, false, true, true, false, false, false, false, false}));
    EXPECT_EQ(document.PrintedBy, "DS");
    EXPECT_EQ(document.PrintedOn.size(), 10u);

    session->UICodePage = "437";
    ASSERT_TRUE(LoadPrintedDocument(*session, "ROVR18", {"02"}, document, error)) << error;
    EXPECT_EQ(document.Title, "Identity types");
    EXPECT_EQ(document.Fields[0].first, "Identity type");
    EXPECT_EQ(document.Lines.size(), 1u);

    // What cannot be printed is said in the interface language.
    const std::pair<const char*, const char*> refused[] = {{"ROVR18", "There is no document 99."},
                                                           {"NOPE01", "Program NOPE01 has no documents to print."}};
    for (const auto& [program, message] : refused) {
        EXPECT_FALSE(LoadPrintedDocument(*session, program, {"99"}, document, error)) << program;
        EXPECT_EQ(error, message);
    }
}

TEST_F(Printing, APrintRequestWritesThePdfWithItsTextAndPageNumbers) {
    // Enough lines for a second page.
    for (int i = 0; i < 70; ++i) {
        char item[8];
        std::snprintf(item, sizeof item, "X%03d", i);
        companyDb.Exec(std::string("INSERT INTO PALNB (NB001, NB002, NB003, NB004, NB005) VALUES ('03', '") + item +
                          "', 0.1, 0.2, '01')");
    }
    const std::string pdf = dir.Folder() + "identity.pdf";
    DocumentPrinter printer(session);
    printer.PdfFile = pdf;
    std::vector<std::string> told;
    printer.Inform = [&](const std::string& text) { told.push_back(text); };
    auto hostObject = std::make_shared<HostObject>(session, std::make_shared<Pickers>());
    hostObject->Print = [&](const PrintRequest& request) { return printer.Serve(request); };
    Variant host(std::static_pointer_cast<Dispatch>(hostObject));

    const auto print = [&](const std::string& key) {
        Variant program = VarArrayOf({"DS", "DEMO", "ROVR18", 0});
        Variant options = VarArrayOf({6, 0, VarArrayOf({false, VarArrayOf({key})})});
        Variant result;
        host.Call("ExecWork", {VarRef(program), Variant(), VarRef(options), 0, VarRef(result)});
        return result.ToBool();
    };
    ASSERT_TRUE(print("01"));
    const std::string text = PdfText(pdf);
    for (const char* expected : {"示范公司", "身份类别维护", "身份类型", "正式员工", "福利金名称", "劳保费", "健保费", "退休金提拨",
                                 "劳保投保薪资"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }

    ASSERT_TRUE(print("03"));
    // Each page ends with its number; the lines go on on the second page.
    const std::string first = Trim(PdfText(pdf, 1, 1));
    const std::string second = Trim(PdfText(pdf, 2, 2));
    EXPECT_EQ(first.substr(first.size() - 1), "1") << first;
    EXPECT_EQ(second.substr(second.size() - 1), "2") << second;
    EXPECT_NE(second.find("X06"), std::string::npos) << second;

    EXPECT_FALSE(print("99"));
    EXPECT_EQ(told, std::vector<std::string>{"单据 99 不存在。"});
}

// The print dialogs belong to the program window that asked, not to the main window, so that
// closing them gives the keyboard back to that window.
TEST_F(Printing, ThePreviewAndThePrintDialogBelongToTheWindowThatPrinted) {
    QWidget mainWindow;
    QWidget programWindow;
    programWindow.show();
    DocumentPrinter printer(session);
    printer.Parent = &mainWindow;
    std::vector<std::pair<std::string, QWidget*>> owners;
    const ui::ScopedDialogResponder responder([&](QDialog& dialog) {
        owners.emplace_back(dialog.objectName().toStdString(), dialog.parentWidget());
        return static_cast<int>(QDialog::Rejected);
    });
    for (const bool preview : {true, false}) {
        PrintRequest request;
        request.ReportProgram = "ROVR18";
        request.Preview = preview;
        request.Keys = {"01"};
        request.Window = static_cast<uintptr_t>(programWindow.winId());
        EXPECT_FALSE(printer.Serve(request));
    }
    EXPECT_EQ(owners, (std::vector<std::pair<std::string, QWidget*>>{{"frmPrintPreview", &programWindow},
                                                                      {"frmPrint", &programWindow}}));
}

// A window that sends what it shows gets its document printed with its own labels and texts.
TEST_F(Printing, TheWindowsViewIsPrintedInPlaceOfTheStoredValues) {
    WindowView view;
    view.Fields = {{"身份别", "01"}, {"类别名称", "正式员工"}};
    view.LineColumns = {"福利金编号", "员工负担比率", "金额取位"};
    view.NumericColumns = {false, true, false};
    view.Lines = {{"D001", "20.00%", "0:整数"}};
    PrintRequest request{"ROVR18", false, {"01"}, 0, view};
    DocumentPrinter printer(session);
    printer.PdfFile = dir.Folder() + "view.pdf";
    ASSERT_TRUE(printer.Serve(request));
    const std::string text = PdfText(printer.PdfFile);
    for (const char* shown : {"示范公司", "身份类别维护", "身份别", "类别名称", "20.00%", "0:整数"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text;
    }
    EXPECT_EQ(text.find("身份类型"), std::string::npos) << text;
    EXPECT_EQ(text.find("劳保费"), std::string::npos) << text;
}

TEST_F(Printing, PagesArePicturesForTheSignOff) {
    PrintedDocument document;
    std::string error;
    ASSERT_TRUE(LoadPrintedDocument(*session, "ROVR18", {"01"}, document, error));
    const std::string base = dir.Folder() + "01-";
    ASSERT_TRUE(WritePageImages(document, base, 96));
    EXPECT_TRUE(std::filesystem::exists(base + "1.JPG"));
    EXPECT_FALSE(std::filesystem::exists(base + "2.JPG"));

    // Asked for GIF, the same page as a GIF picture that reads back as the page it is.
    DocumentPrinter printer(session);
    const std::string gifBase = dir.Folder() + "gif-";
    ImageRequest request{"ROVR18", {"01"}, true, gifBase, 96, ""};
    ASSERT_TRUE(printer.ServeImages(request));
    const QImage jpg(QString::fromStdString(base + "1.JPG"));
    const QImage gif(QString::fromStdString(gifBase + "1.GIF"));
    ASSERT_FALSE(gif.isNull());
    EXPECT_EQ(gif.size(), jpg.size());
    EXPECT_EQ(gif.pixelColor(5, 5), QColor(Qt::white));
    // The text is there: dark pixels where the JPG has them.
    int dark = 0;
    int darkInJpg = 0;
    for (int y = 0; y < gif.height(); y += 2) {
        for (int x = 0; x < gif.width(); x += 2) {
            dark += qGray(gif.pixel(x, y)) < 96 ? 1 : 0;
            darkInJpg += qGray(jpg.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 100);
    EXPECT_NEAR(dark, darkInJpg, darkInJpg / 5);
}

} // namespace
} // namespace corvane::host
