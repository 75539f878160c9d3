// The attachments of identity types on the live window: the indicator on btnAttach follows the current
// record from the cached keys (rows of another company or program never count), the attachment dialog
// is driven by keys through the real service and store, and deleting a type takes its attachments only
// when the delete is saved.

#include "appserver/AttachmentFiles.h"
#include "contracts/AttachmentContract.h"
#include "platform/transport/GrpcTransport.h"
#include "workcenter/AttachmentDialog.h"
#include "workcenter/AttachmentService.h"

#include "tests/module/windows/Rovi18Fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <random>

namespace corvane {
namespace {

namespace names = contract::attachments;

std::string Sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return "unreadable " + path.toStdString();
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(&file);
    return digest.result().toHex().toStdString();
}

class Rovi18Attachments : public Rovi18Window {
protected:
    explicit Rovi18Attachments(test::Transport transport = test::Transport::InProcess) : Rovi18Window(transport) {
        const bool network = transport == test::Transport::Tcp;
        const int port = site.Port;
        host::RegisterAttachmentService(session, [network, port]() -> DispatchPtr {
            return network ? DispatchPtr(data::GrpcRemote::Connect("127.0.0.1", port, std::string(names::StoreClass),
                                                                   data::DefaultClientOptions()))
                           : CreateOleObject(names::StoreClass);
        });
    }
    ~Rovi18Attachments() override { UnregisterOleObject(names::ServiceClass); }

    // An ATTACH row as client SQL or an older service may have left it (no content).
    void AttachRow(const std::string& program, const std::string& company, const std::string& key) {
        site.Exec("INSERT INTO ATTACH (Parent, KeyValues, CompanyID, UserID, SeqNo, FileName, Revision) VALUES ('" +
                  program + "', '" + key + "', '" + company + "', 'DS', 99, 'x.txt', 1)");
    }
    std::string File(const std::string& name, size_t size, unsigned seed = 1) {
        const std::string path = site.dir.Folder() + name;
        std::mt19937 random(seed);
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i) {
            out.put(static_cast<char>(random() & 0xFF));
        }
        return path;
    }
    // Makes a type the current record.
    static void GoTo(TfrmRovi18* window, const std::string& type) {
        data::ClientDataSet& main = window->dm().cdsMain;
        for (main.First(); !main.Eof() && main.FieldByName("NA001").AsString() != type;) {
            main.Next();
        }
        ASSERT_EQ(main.FieldByName("NA001").AsString(), type);
    }
    // Lets the window refresh its commands.
    static void Refresh(TfrmRovi18* window) {
        window->UpdateActions();
        QApplication::processEvents();
    }
    // The rows the dialog lists: "name r<revision>".
    static std::vector<std::string> Rows(const QTreeWidget& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            rows.push_back(list.topLevelItem(i)->text(0).toStdString() + " r" + list.topLevelItem(i)->text(6).toStdString());
        }
        return rows;
    }
    static void Select(QTreeWidget& list, const std::string& name, const char* revision = "1") {
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            if (list.topLevelItem(i)->text(0).toStdString() == name && list.topLevelItem(i)->text(6) == QLatin1String(revision)) {
                list.setCurrentItem(list.topLevelItem(i));
                return;
            }
        }
        ADD_FAILURE() << name << " is not listed";
    }
};

TEST_F(Rovi18Attachments, TheIndicatorFollowsTheCurrentRecordAndOnlyThisCompanysRows) {
    // Type 01 has the demo company's handbook; 02 and 03 have rows only of another company or program.
    AttachRow("ROVI18", "OTHER", "02");
    AttachRow("ROVR18", "DEMO", "03");
    TfrmRovi18* window = Open();
    Refresh(window);
    ASSERT_EQ(window->dm().cdsMain.FieldByName("NA001").AsString(), "01");
    EXPECT_EQ(window->AttachImage(), 17);
    EXPECT_TRUE(window->btnAttach->isEnabled());
    for (const char* type : {"02", "03"}) {
        GoTo(window, type);
        Refresh(window);
        EXPECT_EQ(window->AttachImage(), 16) << type << ": rows of another company or program do not count";
    }
    GoTo(window, "01");
    Refresh(window);
    EXPECT_EQ(window->AttachImage(), 17);

    // A new type has no attachments until it is saved; a type being edited keeps them reachable.
    ASSERT_TRUE(window->DoAdd(true));
    Refresh(window);
    EXPECT_FALSE(window->btnAttach->isEnabled());
    EXPECT_FALSE(window->miAttach->isEnabled());
    ASSERT_TRUE(window->DoCancel(false));
    ListAll(window);
    GoTo(window, "01");
    Press(window, Qt::Key_F7);
    ASSERT_EQ(window->State(), TEditState::Edit) << (messages.Texts.empty() ? "" : messages.Texts.front());
    Refresh(window);
    EXPECT_TRUE(window->btnAttach->isEnabled());
    EXPECT_EQ(window->AttachImage(), 17);

    // The demo's handbook comes back whole.
    host::AttachmentClient client(CreateOleObject(names::StoreClass), "936");
    ASSERT_EQ(client.Open("DS", "DEMO", "DEMO", "ROVI18"), 0);
    client.SetDocument("01", "NA001");
    const std::vector<host::AttachmentItem> items = client.List();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].FileName, "员工手册.txt");
    const std::string fetched = site.dir.Folder() + "handbook.txt";
    client.Download(items[0].SeqNo, fetched);
    EXPECT_EQ(Sha256Of(QString::fromStdString(fetched)), "59b450860f545fde8abfaa9500b3d3ceacaece51b471f458f0cf325e19176e04");
}

// The indicator's hint reads in the interface's language: simplified, traditional (converted once, not the
// simplified text), and English from the language packages the product ships.
TEST_F(Rovi18Attachments, TheIndicatorHintReadsInTheInterfacesLanguage) {
    struct Case {
        const char* CodePage;
        const char* Language;
        const char* WithAttachments;
        const char* Without;
    };
    const Case cases[] = {
        {"936", "CHS", "附件（本单据有附件）", "附件"},
        {"950", "CHT", "附件（本單據有附件）", "附件"},
        {"437", "ENG", "Attachments (this document has attachments)", "Attachments"},
    };
    std::filesystem::copy(std::filesystem::path(CORVANE_SOURCE_DIR) / "module" / "lang" / "packages",
                          site.dir.Path() / "client" / "MultiLanguage", std::filesystem::copy_options::recursive);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Language);
        test::WriteFile(site.dir.Path() / "client" / "CorvaneC.ini",
                        std::string("[Client Components]\nLangType=") + c.Language +
                            "\n\n[ProductVersion]\nVersion=8.0\n\n[CodePage]\nUICodePage=" + c.CodePage +
                            "\nDBCodePage=936\n\n[Server Information]\nComputerName=127.0.0.1\nServerPort=211\n"
                            "SupportCallBack=0\n");
        session->UICodePage = c.CodePage;
        TfrmRovi18* window = Open();
        GoTo(window, "01");
        Refresh(window);
        ASSERT_EQ(window->AttachImage(), 17);
        EXPECT_EQ(window->btnAttach->toolTip(), QString::fromUtf8(c.WithAttachments));
        GoTo(window, "02");
        Refresh(window);
        ASSERT_EQ(window->AttachImage(), 16);
        EXPECT_EQ(window->btnAttach->toolTip(), QString::fromUtf8(c.Without));
        window->close();
    }
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
}

TEST_F(Rovi18Attachments, TheDialogAddsOpensRevisesAndDeletesByKeys) {
    const std::string large = File("工资 表.bin", 30u << 20, 1);
    const std::string chinese = File("说明 ‘甲’ \"乙\".txt", 2000, 2);
    const std::string empty = File("empty.txt", 0);
    const std::string revision = File("second.bin", 7000, 3);
    TfrmRovi18* window = Open();
    GoTo(window, "03");
    Refresh(window);
    ASSERT_EQ(window->AttachImage(), 16);

    std::vector<std::string> listed;
    QString opened;
    std::vector<std::string> chooserTitles;
    // The chooser answers with the file queued for it; the dialog is driven by keys.
    std::vector<std::string> toChoose;
    const auto key = [](QWidget* target, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(target, k, mods);
    };
    ui::ScopedDialogResponder responder([&](QDialog& dialog) -> int {
        if (auto* chooser = qobject_cast<QFileDialog*>(&dialog)) {
            chooserTitles.push_back(chooser->objectName().toStdString());
            if (toChoose.empty()) {
                return QDialog::Rejected;
            }
            chooser->selectFile(QString::fromStdString(toChoose.front()));
            toChoose.erase(toChoose.begin());
            return QDialog::Accepted;
        }
        auto* attachments = dynamic_cast<host::AttachmentDialog*>(&dialog);
        if (!attachments) {
            return QDialog::Rejected;
        }
        attachments->OpenFile = [&](const QString& path) {
            opened = path;
            return true;
        };
        QTreeWidget& list = *attachments->List();
        for (const std::string& path : {large, empty}) {
            toChoose.push_back(path);
            key(&list, Qt::Key_Insert);
        }
        // A file dropped from the desktop is added as well.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(chinese))});
        attachments->DropFiles(files);
        listed = Rows(list);
        if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
            // The screenshot script shows the dialog with its three files as the clerk sees it.
            attachments->resize(760, 300);
            attachments->show();
            QCoreApplication::processEvents();
            EXPECT_TRUE(attachments->grab().save(QString::fromLocal8Bit(folder) + "/attachment-dialog.png"));
            attachments->hide();
        }
        Select(list, "说明 ‘甲’ \"乙\".txt");
        key(&list, Qt::Key_Return);
        EXPECT_EQ(Sha256Of(opened), Sha256Of(QString::fromStdString(chinese)));
        EXPECT_TRUE(opened.startsWith(host::AttachmentDialog::PrivateFolder())) << opened.toStdString();

        Select(list, "工资 表.bin");
        toChoose.push_back(revision);
        key(&list, Qt::Key_R, Qt::ControlModifier);
        Select(list, "工资 表.bin", "2");
        key(&list, Qt::Key_Return);
        EXPECT_EQ(Sha256Of(opened), Sha256Of(QString::fromStdString(revision)));

        {
            // Delete asks first: No keeps the file, Yes removes it.
            test::MessageLog no(ui::mrNo);
            Select(list, "empty.txt");
            key(&list, Qt::Key_Delete);
            EXPECT_EQ(list.topLevelItemCount(), 4);
            test::MessageLog yes(ui::mrYes);
            key(&list, Qt::Key_Delete);
            EXPECT_EQ(yes.Texts.size(), 1u);
        }
        EXPECT_EQ(Rows(list), (std::vector<std::string>{"工资 表.bin r1", "工资 表.bin r2", "说明 ‘甲’ \"乙\".txt r1"}));
        return QDialog::Rejected;
    });
    Press(window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(listed, (std::vector<std::string>{"empty.txt r1", "工资 表.bin r1", "说明 ‘甲’ \"乙\".txt r1"}));
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    // Closing the dialog reloads the keys: the type shows it has attachments.
    Refresh(window);
    EXPECT_EQ(window->AttachImage(), 17);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM ATTACH WHERE Parent='ROVI18' AND CompanyID='DEMO' AND KeyValues='03'"), 3);
    if (const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR")) {
        // The window on the type that now has attachments: its attachment button shows the clip with the mark.
        window->resize(900, 520);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->grab().save(QString::fromLocal8Bit(folder) + "/rovi18-attachments.png"));
    }
}

TEST_F(Rovi18Attachments, DeletingATypeTakesItsAttachmentsOnlyWhenTheDeleteIsSaved) {
    TfrmRovi18* window = Open();
    {
        host::AttachmentClient client(CreateOleObject(names::StoreClass), "936");
        ASSERT_EQ(client.Open("DS", "DEMO", "DEMO", "ROVI18"), 0);
        for (const char* key : {"01", "02"}) {
            client.SetDocument(key, "NA001");
            client.Upload(File(std::string("a") + key + ".txt", 100), {});
        }
    }
    {
        // The clerk opens the dialog and closes it: the keys are read again.
        ui::ScopedDialogResponder close([](QDialog&) { return int(QDialog::Rejected); });
        window->btnDezovaRlick();
    }
    GoTo(window, "02");
    Refresh(window);
    ASSERT_EQ(window->AttachImage(), 17);

    // Another clerk changed the type meanwhile: the delete is refused and the attachments stay.
    site.Exec("UPDATE PALNA SET FLAG = FLAG + 1 WHERE NA001 = '02'");
    EXPECT_FALSE(window->DoDelete(false));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM ATTACH WHERE KeyValues='02'"), 1);

    ListAll(window);
    GoTo(window, "02");
    messages.Texts.clear();
    EXPECT_TRUE(window->DoDelete(false));
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM PALNA WHERE NA001='02'"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM ATTACH WHERE KeyValues='02'"), 0);
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM ATTACHFILE F WHERE NOT EXISTS (SELECT 1 FROM ATTACH A WHERE A.DocID = F.DocID)"),
              0) << "the content of 02 went with its row";
    EXPECT_EQ(site.Count("SELECT COUNT(*) FROM ATTACH WHERE KeyValues='01'"), 2) << "the demo's and the one added";
    Refresh(window);
    EXPECT_EQ(window->AttachImage(), window->HasAttachments() ? 17 : 16);
    EXPECT_FALSE(window->AttachmentKeys.Contains("02"));
}

// The same dialog on `appserver serve`: the service reaches the store over the network.
class Rovi18AttachmentsOverNetwork : public Rovi18Attachments {
protected:
    Rovi18AttachmentsOverNetwork() : Rovi18Attachments(test::Transport::Tcp) {}
};

TEST_F(Rovi18AttachmentsOverNetwork, TheDialogAddsAndOpensAFile) {
    const std::string path = File("网络 file.txt", 9u << 20, 7);
    TfrmRovi18* window = Open();
    GoTo(window, "03");
    QString opened;
    std::vector<std::string> listed;
    bool chosen = false;
    ui::ScopedDialogResponder responder([&](QDialog& dialog) -> int {
        if (auto* chooser = qobject_cast<QFileDialog*>(&dialog)) {
            chooser->selectFile(QString::fromStdString(path));
            chosen = true;
            return QDialog::Accepted;
        }
        auto* attachments = dynamic_cast<host::AttachmentDialog*>(&dialog);
        if (!attachments) {
            return QDialog::Rejected;
        }
        attachments->OpenFile = [&](const QString& file) {
            opened = file;
            return true;
        };
        QTest::keyClick(attachments->List(), Qt::Key_Insert);
        listed = Rows(*attachments->List());
        QTest::keyClick(attachments->List(), Qt::Key_Return);
        return QDialog::Rejected;
    });
    window->btnDezovaRlick();
    EXPECT_TRUE(chosen);
    EXPECT_EQ(listed, std::vector<std::string>{"网络 file.txt r1"});
    EXPECT_EQ(Sha256Of(opened), Sha256Of(QString::fromStdString(path)));
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();
    Refresh(window);
    EXPECT_EQ(window->AttachImage(), 17);
}

} // namespace
} // namespace corvane
