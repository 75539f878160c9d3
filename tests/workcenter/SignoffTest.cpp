// Sign-off in the work center: the counter functions a program window calls
// (INSERTWDJOB, GetWDApprove with Chinese opinions in code page 950,
// CallWebService and its history address), and the inbox driven by keys as
// an approver works: list, open, approve with an opinion, reject, and a
// batch of fifty jobs of which five cannot be decided.

#include "appserver/WorkflowEngine.h"
#include "contracts/WorkflowContract.h"
#include "platform/sys/CodePage.h"
#include "platform/ui/Responder.h"
#include "workcenter/Counter.h"
#include "workcenter/DocumentPrinter.h"
#include "workcenter/MainWindow.h"
#include "workcenter/SignoffClient.h"
#include "workcenter/SignoffInbox.h"

#include "tests/support/TestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane::host {
namespace {

namespace wf = contract::workflow;

// The two document numbers the jobs are queued under. The SQL checks below spell kOpen out as a
// literal (for example WD003='20260101001'), so a change here must be made there too.
constexpr const char* kOpen = "20260101001";
constexpr const char* kOther = "20260101002";

// Each test gets its own temporary company site, with the demo session opened and a sign-off
// engine attached. The members are built in declaration order: dir, then company from dir's
// folder, then companyDb from company's locator. That order must stay.
class Signoff : public testing::Test {
  protected:
    Signoff() {
        OpenDemoSession(*session, company);
        // EXPECT rather than ASSERT, because googletest's fatal assertions cannot be used in a
        // constructor. A failed open is still reported, and the test body goes on to fail on the
        // first insert.
        EXPECT_EQ(OpenSignoff(*session, CreateOleObject(wf::EngineClass)), 0);
    }

    // The job as the broker builds it for INSERTWDJOB, texts in the session's code page; with
    // images when `pictures` are given.
    Variant JobOf(const std::string& key, const std::vector<std::string>& pictures = {}) {
        // The document as INSERTWDJOB receives it. The summary is a run of name,kind,value;
        // triples, converted to code page 936. The inbox later shows it as three summary rows, and
        // the third (金额) reads 200.
        const Variant document = VarArrayOf(
            {"DS", "DEMO", "ROVI19", Variant("QA001='" + key + "'"),
             Variant(codepage::FromUtf8("调整单号,C," + key + ";备注,C,一月伙食津贴调整;金额,N,200;", "936")),
             "FLOW1", "0", "ROVR19", "N", Variant(key), "", "ROVI19", "2", "DS", "<New>",
             "PALQA;QA001||PALQB;QB001,QB002", "M;QA001,C单号"});
        // Eleven fixed entries. The optional image bytes and sizes are appended after them, and
        // "SP7" is appended last, so it stays the final element with or without pictures.
        std::vector<Variant> job = {"DEMO", "ROVI19",        Variant(key),    "DS", document, "N",
                                    "",     Variant::Null(), Variant::Null(), "",   "936"};
        // All pictures travel as one concatenated byte string plus a list of their sizes. The
        // receiver needs the sizes to cut the string back into images.
        if (!pictures.empty()) {
            std::string bytes;
            std::string sizes;
            for (const std::string& picture : pictures) {
                bytes += picture;
                // The separator goes only between entries. For pictures of 1500 and 1600 bytes the
                // sizes read "1500", then "1500;1600".
                sizes += (sizes.empty() ? "" : ";") + std::to_string(picture.size());
            }
            job.emplace_back(bytes);
            job.emplace_back(sizes);
        }
        job.emplace_back("SP7");
        return VarArrayOf(job);
    }
    // A counter function called by name, as a plug-in calls it.
    Variant CallCounter(const std::string& function, const Variant& params) {
        // A fresh Counter over the shared session for every call. GETCOUNTER dispatches on the
        // function name and passes the parameters and the company pair along.
        Variant counter(std::make_shared<Counter>(session));
        return counter.Call("GETCOUNTER", {Variant(function), params, VarArrayOf({"DEMO", "DEMO"})});
    }
    // The INSERTWDJOB answer as a number, compared with the wf::kQueued family of results.
    int Insert(const Variant& job) { return CallCounter("INSERTWDJOB", VarArrayOf({job})).ToInt(); }
    // A 120 by 80 image of one colour, encoded as JPEG. The tests compare SignoffImage with a
    // second Jpeg of the same colour, so they rely on identical input encoding to identical bytes.
    // The inbox check on a width of 120 comes from here as well.
    static std::string Jpeg(QColor colour) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes.toStdString();
    }
    // The engine of another user of the demo company.
    Session As(const std::string& user) {
        Session other = *session;
        other.User = user;
        const test::CompanySite::LoginAs login(user);
        EXPECT_EQ(OpenSignoff(other, CreateOleObject(wf::EngineClass)), 0);
        return other;
    }
    // The first column of the first row, or an empty string when no row matches. A missing job
    // therefore reads as "" instead of stopping the test.
    std::string Text(const std::string& sql) {
        server::Statement statement(companyDb, sql);
        return statement.Step() ? statement.Text(0) : std::string();
    }
    // Types a text as the keyboard (and the input method) sends it, character by character.
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Several rounds, so that events posted while earlier events are handled are also run before
    // the next check.
    static void LetPostedEventsRun() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // The order matters: each later member is built from one declared above it.
    test::TempDir dir;
    test::CompanySite company{dir.Folder()};
    server::Database companyDb{company.Locator()};
    std::shared_ptr<Session> session = std::make_shared<Session>();
};

// The same key queued twice gets kAlreadyQueued. After WDSFL is emptied, a new key gets kNoFlow.
// The first job stays queued throughout, which is why the inbox below holds exactly that one job.
TEST_F(Signoff, InsertJobAnswersAsTheBrokerExpects) {
    EXPECT_EQ(Insert(JobOf(kOpen, {Jpeg(Qt::white), Jpeg(Qt::yellow)})), wf::kQueued);
    EXPECT_EQ(Insert(JobOf(kOpen)), wf::kAlreadyQueued);
    companyDb.Exec("DELETE FROM WDSFL");
    EXPECT_EQ(Insert(JobOf(kOther)), wf::kNoFlow);
    // The summary arrives in the database's words, the images as they were sent.
    SignoffJob job;
    // at(0) is kOpen's job, the only one in the inbox.
    ASSERT_TRUE(SignoffJobDetail(*session, SignoffInboxJobs(*session).at(0).Number, job));
    EXPECT_EQ(SummaryFields(job.Summary).at(1),
              (std::pair<std::string, std::string>{"备注", "一月伙食津贴调整"}));
    ASSERT_EQ(job.ImageSizes.size(), 2u);
    // The index is zero-based: 1 is the second picture sent, the yellow one.
    EXPECT_EQ(SignoffImage(*session, job.Number, 1), Jpeg(Qt::yellow));
    // The window's check finds the waiting job.
    EXPECT_EQ(Text("SELECT WD004 FROM WDJOBQUE WHERE WD003='20260101001'"), "1");
}

// The approval history GetWDApprove returns, in whichever code page the caller names.
TEST_F(Signoff, TheHistoryAnswersInTheCodePageAsked) {
    ASSERT_EQ(Insert(JobOf(kOpen)), wf::kQueued);
    // A traditional Chinese opinion, as an approver working in code page 950 writes it.
    const auto outcomes =
        DecideSignoff(*session, {SignoffInboxJobs(*session).at(0).Number}, true, "金額無誤，准予審核");
    ASSERT_EQ(outcomes.at(0).Result, wf::kDecided);
    // The fourth parameter is the code page the answer is to be encoded in.
    const auto ask = [&](const std::string& codePage) {
        return CallCounter("GetWDApprove",
                           VarArrayOf({"DS", "FLOW1", "QA001='20260101001'", Variant(codePage)}))
            .ToString();
    };
    // The answer arrives as code page 950 bytes. It is converted to UTF-8 before any search,
    // because the expected texts are written in UTF-8.
    const std::string big5 = ask("950");
    const std::string utf8 = codepage::ToUtf8(big5, "950");
    EXPECT_NE(utf8.find("<ErrNum>0</ErrNum>"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("<ApproveRet>同意: 金額無誤，准予審核</ApproveRet>"), std::string::npos) << utf8;
    EXPECT_NE(utf8.find("<RecPersonName>示範用戶</RecPersonName>"), std::string::npos) << utf8;
    // Pass 1 was decided, pass 2 has two receivers (the finance group) still waiting.
    EXPECT_NE(
        utf8.find("<PassNo>2</PassNo><BranchInfoList><BranchInfo><BranchNo>1</BranchNo><FlowRole>財務審核"),
        std::string::npos)
        << utf8;
    // The second receiver of pass 2 is listed as branch 2.
    EXPECT_NE(utf8.find("<BranchNo>2</BranchNo>"), std::string::npos);
    // The same opinion, asked for in 936, comes back as the same UTF-8 text once converted.
    EXPECT_NE(codepage::ToUtf8(ask("936"), "936").find("<ApproveRet>同意: 金額無誤，准予審核</ApproveRet>"),
              std::string::npos);
    // A document without sign-off says so.
    const std::string none = codepage::ToUtf8(
        CallCounter("GetWDApprove", VarArrayOf({"DS", "FLOW1", "QA001='x'", "936"})).ToString(), "936");
    EXPECT_NE(none.find("<ErrNum>1</ErrNum><ErrDis>单据没有签核记录</ErrDis>"), std::string::npos) << none;
}

TEST_F(Signoff, TheWebServiceNamesTheHistoryPage) {
    ASSERT_EQ(Insert(JobOf(kOpen)), wf::kQueued);
    // The newer view reads the form of the document and sends it to the company's service.
    const std::string form = Text("SELECT ME007 FROM WDSME WHERE ME001='ROVI19' AND ME002='20260101001'");
    EXPECT_NE(form.find("<TargetSheetNo>20260101001</TargetSheetNo>"), std::string::npos) << form;
    // The sheet number "A/1||2" holds '/' and '|' on purpose, to check that they survive the
    // address round trip.
    const std::string request =
        "<Request><RequestMethod>GetApproveOpinion</RequestMethod><RequestContent><ContentText>"
        "<Form><TargetFormID>ROVI19</TargetFormID><TargetSheetNo>A/1||2</TargetSheetNo></Form>"
        "</ContentText></RequestContent></Request>";
    const std::string answer =
        CallCounter("CallWebService", VarArrayOf({"signoff", "GetApproveOpinion", Variant(request), "N"}))
            .ToString();
    // The 5 skips the length of the "<URL>" tag, so the substring starts at the address itself.
    const size_t from = answer.find("<URL>") + 5;
    const std::string url = answer.substr(from, answer.find("</URL>") - from);
    // Percent-encoding turns '/' into %2F and each '|' into %7C, so the key stays one path
    // segment.
    EXPECT_EQ(url, "signoff://demo/ROVI19/A%2F1%7C%7C2");
    std::string company;
    std::string program;
    std::string key;
    // ReadHistoryAddress decodes the key back to A/1||2. It returns false for an address of
    // another scheme, such as a pendex one.
    ASSERT_TRUE(ReadHistoryAddress(url, company, program, key));
    EXPECT_EQ(company + " " + program + " " + key, "DEMO ROVI19 A/1||2");
    EXPECT_FALSE(ReadHistoryAddress("pendex://Zenfor/DEMO/ROVI19/query/x", company, program, key));
}

// The whole inbox, worked by keys only: open from the main window, decide, refuse, and check that
// the next approver receives the job.
TEST_F(Signoff, TheInboxIsWorkedFromTheKeyboard) {
    ASSERT_EQ(Insert(JobOf(kOpen, {Jpeg(Qt::white)})), wf::kQueued);
    ASSERT_EQ(Insert(JobOf(kOther)), wf::kQueued);
    // No host and no plug-in folders. Only the main window's inbox command is used.
    ProgramRunner runner(session, Variant(), {});
    MainWindow main(session, runner);
    EXPECT_EQ(main.SignoffInboxCommand()->text().toStdString(), "签核待办(2)(&I)...");
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::keyClick(&main, Qt::Key_I, Qt::ControlModifier);
    SignoffInbox* inbox = main.SignoffInboxWindow();
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inbox));
    QApplication::setActiveWindow(inbox);
    QTableWidget* jobs = inbox->Jobs();
    ASSERT_EQ(jobs->rowCount(), 2);
    EXPECT_EQ(jobs->item(0, 1)->text().toStdString(), kOpen);
    EXPECT_EQ(jobs->item(0, 0)->text().toStdString(), "薪资调整单");
    EXPECT_NE(jobs->item(0, 3)->text().toStdString().find("示范用户"), std::string::npos);
    EXPECT_EQ(jobs->item(0, 4)->text().toStdString(), "急件");
    // The current job shows its summary and its page.
    ASSERT_EQ(inbox->Summary()->rowCount(), 3);
    EXPECT_EQ(inbox->Summary()->item(2, 1)->text().toStdString(), "200");
    // imgPage1 shows the job's first picture at its encoded width of 120.
    const QLabel* page = inbox->findChild<QLabel*>("imgPage1");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pixmap().width(), 120);

    // Enter opens the job for a decision; the opinion is typed, Alt+A approves.
    QTest::keyClick(jobs, Qt::Key_Return);
    ASSERT_TRUE(inbox->Opinion()->hasFocus());
    Type(inbox->Opinion(), "同意送财务");
    // Alt+A approves. The queue row's WD015 moves to 2, the opinion is stored for pass 1, the job
    // leaves the list, the command count drops to 1 and the opinion box is cleared.
    QTest::keyClick(inbox, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(Text("SELECT WD015 FROM WDJOBQUE WHERE WD003='20260101001'"), "2");
    EXPECT_EQ(Text("SELECT AR013 FROM WDSAR WHERE AR003='20260101001' AND AR005=1"), "同意送财务");
    ASSERT_EQ(jobs->rowCount(), 1);
    EXPECT_EQ(main.SignoffInboxCommand()->text().toStdString(), "签核待办(1)(&I)...");
    EXPECT_TRUE(inbox->Opinion()->text().isEmpty());

    // Down the list to the other job (already current); a rejection wants an opinion first.
    std::vector<std::string> said;
    {
        // While the responder is in scope, every message box is answered with Ok and its text
        // recorded. The braces end that scope before the successful rejection.
        ui::ScopedMessageResponder responder([&](const ui::MessageDialogRequest& request) {
            said.push_back(request.Text.toStdString());
            return static_cast<int>(ui::mrOk);
        });
        // Alt+R with an empty opinion is refused with one message. The focus returns to the
        // opinion and the job's WD004 stays 1.
        QTest::keyClick(inbox, Qt::Key_R, Qt::AltModifier);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "驳回时请填写签核意见。");
    EXPECT_TRUE(inbox->Opinion()->hasFocus());
    EXPECT_EQ(Text("SELECT WD004 FROM WDJOBQUE WHERE WD003='20260101002'"), "1");
    Type(inbox->Opinion(), "金额有误");
    // With an opinion the rejection goes through. WD004 and the document's QA007 both become 2,
    // and the list is empty.
    QTest::keyClick(inbox, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(Text("SELECT WD004 FROM WDJOBQUE WHERE WD003='20260101002'"), "2");
    EXPECT_EQ(Text("SELECT QA007 FROM PALQA WHERE QA001='20260101002'"), "2");
    EXPECT_EQ(jobs->rowCount(), 0);
    // Status after the rejection: one done, none left undone.
    EXPECT_EQ(inbox->Status()->text().toStdString(), "1 笔完成，0 笔未完成。");

    // The finance group has the approved job now.
    Session li = As("LI");
    EXPECT_EQ(SignoffInboxJobs(li).size(), 1u);
    // Escape closes the inbox. Events are run so the close finishes before the main window and
    // runner are destroyed.
    QTest::keyClick(inbox, Qt::Key_Escape);
    LetPostedEventsRun();
}

// Fifty jobs decided in one selection. Five of the documents are made invalid after listing, and
// the outcome dialog must name exactly those five.
TEST_F(Signoff, ABatchOfFiftyListsEveryOutcome) {
    // A single one-pass flow for ROVI19, so each approval decides its document.
    companyDb.Exec(
        "DELETE FROM WDSFL; INSERT INTO WDSFL VALUES ('ROVI19', '****', 1, 'U', 'DS', 1, '主管');");
    std::string sql;
    // Keys 40000000000 to 40000000049, undecided (QA005 and QA007 both 'N').
    for (int i = 0; i < 50; ++i) {
        sql += "INSERT INTO PALQA (QA001, QA002, QA005, QA007, FLAG) VALUES ('" +
               std::to_string(40000000000LL + i) + "', '20260301', 'N', 'N', 0);";
    }
    companyDb.Exec(sql);
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(Insert(JobOf(std::to_string(40000000000LL + i))), wf::kQueued);
    }
    // The inbox is created after all fifty jobs are queued, so its list holds all fifty.
    SignoffInbox inbox(session);
    inbox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    QApplication::setActiveWindow(&inbox);
    ASSERT_EQ(inbox.Jobs()->rowCount(), 50);
    // Five made invalid after they were listed: deleted, changed, or decided by a delegate meanwhile.
    companyDb.Exec(
        "DELETE FROM PALQA WHERE QA001 IN ('40000000005', '40000000006');"
        "UPDATE PALQA SET QA002='20260309' WHERE QA001 IN ('40000000010', '40000000011', '40000000012')");
    inbox.Jobs()->setFocus();
    // Ctrl+A selects every row, so Alt+A decides all fifty.
    QTest::keyClick(inbox.Jobs(), Qt::Key_A, Qt::ControlModifier);
    Type(inbox.Opinion(), "批量同意");
    std::string summary;
    std::vector<std::string> refused;
    // Answers the outcome dialog. It keeps the summary label and every row whose result is not
    // 已完成, written as "program key: reason".
    const ui::ScopedDialogResponder responder([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName().toStdString(), "frmSignoffOutcome");
        summary = dialog.findChild<QLabel*>("lblOutcome")->text().toStdString();
        const QTableWidget* table = dialog.findChild<QTableWidget*>("gdOutcome");
        for (int row = 0; row < table->rowCount(); ++row) {
            const std::string result = table->item(row, 1)->text().toStdString();
            if (result != "已完成") {
                refused.push_back(table->item(row, 0)->text().toStdString() + ": " + result);
            }
        }
        return static_cast<int>(QDialog::Accepted);
    });
    QTest::keyClick(&inbox, Qt::Key_A, Qt::AltModifier);
    // 50 jobs minus the 5 refused leaves 45 done.
    EXPECT_EQ(summary, "45 笔完成，5 笔未完成。");
    EXPECT_EQ(refused, (std::vector<std::string>{
                           "ROVI19 40000000005: 单据 40000000005 已被删除，已退回送签人",
                           "ROVI19 40000000006: 单据 40000000006 已被删除，已退回送签人",
                           "ROVI19 40000000010: 单据 40000000010 送签后已被修改，已退回送签人",
                           "ROVI19 40000000011: 单据 40000000011 送签后已被修改，已退回送签人",
                           "ROVI19 40000000012: 单据 40000000012 送签后已被修改，已退回送签人"}));
    EXPECT_EQ(inbox.Jobs()->rowCount(), 0);
    // Only the 45 decided documents are marked approved. The LIKE clause keeps the count to this
    // batch.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM PALQA WHERE QA005='Y' AND QA007='3' AND QA001 LIKE '4000%'"), "45");
}

// Values may contain commas and semicolons. In "Remark,C,1,200 yuan;Sum,N,200;" the value of
// Remark must stay "1,200 yuan", and an empty summary gives no fields.
TEST(SignoffSummary, ValuesKeepTheirCommasAndSemicolons) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const struct {
        const char* Summary;
        Fields Expected;
    } cases[] = {
        {"No,C,001;Sum,N,200;", {{"No", "001"}, {"Sum", "200"}}},
        {"Remark,C,1,200 yuan;Sum,N,200;", {{"Remark", "1,200 yuan"}, {"Sum", "200"}}},
        {"Remark,C,paid; 2,3 back;Sum,N,5;", {{"Remark", "paid; 2,3 back"}, {"Sum", "5"}}},
        {"Remark,C,a;;b;", {{"Remark", "a;;b"}}},
        {"Remark,C,;", {{"Remark", ""}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SummaryFields(c.Summary), c.Expected) << c.Summary;
    }
}

// A refusal's reason comes from the server in simplified Chinese; the outcome
// shows it in the interface's language like the words around it.
TEST(SignoffOutcomes, TheReasonReadsInTheInterfacesLanguage) {
    // The reason arrives in simplified characters. Under 950 the shown text must contain its
    // traditional form.
    SignoffOutcome refused;
    refused.Result = wf::kActionRefused;
    refused.Reason = "单据已审核，不能再修改";
    struct Case {
        const char* Page;
        const char* Reason;
    } cases[] = {{"936", "单据已审核，不能再修改"}, {"950", "單據已審核，不能再修改"}};
    for (const Case& c : cases) {
        const std::string shown = OutcomeText(refused, c.Page);
        EXPECT_NE(shown.find(c.Reason), std::string::npos) << c.Page << ": " << shown;
    }
}

// Every record is in pass 1. The stamps are 17 digits, ending in seconds and three digits of
// milliseconds.
TEST(SignoffPass, TheHistoryTellsHowLongAPassTook) {
    const auto record = [](int branch, const char* received, const char* decided, const char* result) {
        ApprovalRecord r;
        r.Pass = 1;
        r.Branch = branch;
        r.ReceivedAt = received;
        r.DecidedAt = decided;
        r.Result = result;
        return r;
    };
    struct Case {
        const char* Name;
        std::vector<ApprovalRecord> Records;
        const char* Took;
    };
    // 08:00:00 to 08:12:05 gives "12m 05s". With two branches, the later decision at 10:30 gives
    // "2h 30m", not the first branch's 1h 30m. An undecided branch, or a stamp too short to read,
    // gives "".
    const Case cases[] = {
        {"minutes", {record(1, "20261201080000000", "20261201081205000", "Y")}, "12m 05s"},
        {"the last decision of the pass counts",
         {record(1, "20261201080000000", "20261201093000000", "Y"),
          record(2, "20261201080000000", "20261201103000000", "Y")},
         "2h 30m"},
        {"days", {record(1, "20261201080000000", "20261204100000000", "N")}, "3d 2h"},
        {"still waiting",
         {record(1, "20261201080000000", "20261201090000000", "Y"), record(2, "20261201080000000", "", "")},
         ""},
        {"a stamp that is not a time", {record(1, "2026", "20261204100000000", "Y")}, ""},
    };
    for (const Case& c : cases) {
        // Every case has at least one record, so size() - 1 is a valid last index.
        EXPECT_EQ(PassDuration(c.Records, 0, c.Records.size() - 1), c.Took) << c.Name;
    }
}

// The history dialog and delegation, both reached from the inbox by Alt keys.
TEST_F(Signoff, HistoryAndDelegationFromTheInbox) {
    ASSERT_EQ(Insert(JobOf(kOpen)), wf::kQueued);
    SignoffInbox inbox(session);
    inbox.show();
    QApplication::setActiveWindow(&inbox);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    std::vector<std::string> history;
    std::string delegated;
    // One responder serves both dialogs, told apart by object name. History rows are joined from
    // columns 0, 6 and 5, and the dialog is dismissed. The delegate dialog gets whatever
    // `delegated` holds at that moment and is accepted.
    const ui::ScopedDialogResponder responder([&](QDialog& dialog) {
        if (dialog.objectName() == "frmSignoffHistory") {
            const QTableWidget* grid = dialog.findChild<QTableWidget*>("gdHistory");
            for (int row = 0; row < grid->rowCount(); ++row) {
                history.push_back(grid->item(row, 0)->text().toStdString() + " " +
                                  grid->item(row, 6)->text().toStdString() + " " +
                                  grid->item(row, 5)->text().toStdString());
            }
            return static_cast<int>(QDialog::Rejected);
        }
        EXPECT_EQ(dialog.objectName().toStdString(), "frmSignoffDelegate");
        dialog.findChild<QLineEdit*>("edDelegate")->setText(QString::fromStdString(delegated));
        return static_cast<int>(QDialog::Accepted);
    });
    QTest::keyClick(&inbox, Qt::Key_H, Qt::AltModifier);
    // One pass-1 row for the one receiver, still undecided.
    EXPECT_EQ(history, (std::vector<std::string>{"1 DS 示范用户 未签核"}));
    // Delegating to nobody is refused with the reason; to LI it holds for the week from today.
    std::vector<std::string> said;
    {
        const ui::ScopedMessageResponder messages([&](const ui::MessageDialogRequest& request) {
            said.push_back(request.Text.toStdString());
            return static_cast<int>(ui::mrOk);
        });
        // The name is checked as upper case: "nobody" is reported as NOBODY.
        delegated = "nobody";
        QTest::keyClick(&inbox, Qt::Key_D, Qt::AltModifier);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "无法委托：没有用户 NOBODY");
    // Lower-case "li" is accepted as LI. The status names LI, and LI's engine then lists DS's job.
    delegated = "li";
    QTest::keyClick(&inbox, Qt::Key_D, Qt::AltModifier);
    EXPECT_NE(inbox.Status()->text().toStdString().find("已委托 LI"), std::string::npos);
    Session li = As("LI");
    EXPECT_EQ(SignoffInboxJobs(li).size(), 1u) << "LI decides DS's jobs now";
}

TEST_F(Signoff, TheDemoInboxShowsAJobWithItsPage) {
    // The first adjustment document's page as the work center prints it, sent with the job.
    PrintedDocument document;
    std::string error;
    // Page 1 of kOpen's printed document is written at 96 dpi to base + "1.JPG" and queued as the
    // job's picture.
    ASSERT_TRUE(LoadPrintedDocument(*session, "ROVI19", {kOpen}, document, error)) << error;
    const std::string base = dir.Folder() + "page-";
    ASSERT_TRUE(WritePageImages(document, base, 96));
    QFile file(QString::fromStdString(base + "1.JPG"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(Insert(JobOf(kOpen, {file.readAll().toStdString()})), wf::kQueued);
    ASSERT_EQ(Insert(JobOf(kOther)), wf::kQueued);
    SignoffInbox inbox(session);
    inbox.show();
    QApplication::setActiveWindow(&inbox);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inbox));
    ASSERT_EQ(inbox.Jobs()->rowCount(), 2);
    const QLabel* page = inbox.findChild<QLabel*>("imgPage1");
    ASSERT_NE(page, nullptr);
    // The printed page is taller than wide, unlike the 120 by 80 test images.
    EXPECT_GT(page->pixmap().height(), page->pixmap().width()) << "a portrait page";
    inbox.Jobs()->setFocus();
    QTest::keyClick(inbox.Jobs(), Qt::Key_Return);
    Type(inbox.Opinion(), "金额无误，同意");
    // A screenshot is saved only when CORVANE_SCREENSHOT_DIR is set. It has no bearing on the
    // result.
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(inbox.grab().save(QString::fromLocal8Bit(folder) + "/signoff-inbox.png"));
    }
}

} // namespace
} // namespace corvane::host
