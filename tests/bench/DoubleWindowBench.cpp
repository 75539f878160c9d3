// The identity-type window over the demo company (in process), each case
// against a baseline of the same run: opening a type of 100,000 lines in the
// window against opening it in the data module alone; painting the line grid
// after moving to the last line against painting it at the first; saving a
// new type of 1,000 lines through the window against applying the same delta
// on the application server; pasting a block of 1,000 lines into the line
// grid against appending the same lines through the data module in code,
// each cell through its field's checks; opening a type of 10,000 lines and
// changing one share in the window against the same in the data module
// alone; appending and posting a line at the end of a type of 100,000 lines
// in the window against at the end of one of 100.

#include "appserver/AppServer.h"
#include "module/controls/FDBGrid.h"
#include "module/programs/rovi18/Rovi18CF.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClipboardBlock.h"
#include "workcenter/HostServices.h"

#include "tests/bench/BenchLines.h"
#include "tests/bench/BenchMain.h"
#include "tests/module/data/DataTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>

#include <cstdlib>
#include <memory>
#include <set>

namespace corvane {
namespace {

constexpr int kLargeLines = 100000;
constexpr int kSavedLines = 1000;
constexpr const char* kLargeType = "ZZ";

// The demo company with one identity type of 100,000 lines, and the host services over it. Made
// once and left to the end of the process: windows must not outlive the application object.
struct Site {
    Site() {
        session->ClientPath = demo.ClientFolder();
        host::OpenDemoCompany(*session);
    }

    // The large type, written once by the first benchmark that reads it.
    void EnsureLargeType() { EnsureType(kLargeType, kLargeLines); }

    // A type of `lines` lines with items 0000, 0001, ... (four characters in base 36), written once.
    void EnsureType(const std::string& type, int lines) {
        if (!m_typesWritten.insert(type).second) {
            return;
        }
        demo.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('" + type + "', 'Large', 1)");
        demo.Exec(std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                  std::to_string(lines - 1) +
                  ") INSERT INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG) "
                  "SELECT '" + type +
                  "', substr('0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', i / 46656 % 36 + 1, 1) || "
                  "substr('0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', i / 1296 % 36 + 1, 1) || "
                  "substr('0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', i / 36 % 36 + 1, 1) || "
                  "substr('0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ', i % 36 + 1, 1), "
                  "0.05, 0.1, '01', '2', '0', 'line ' || i, 1 FROM n");
    }

    // The identity-type window started as the host starts it, shown.
    TfrmRovi18* StartWindow() {
        TfrmRovi18* window = nullptr;
        {
            const THostCreation hosted;
            window = new TfrmRovi18();
        }
        window->SetModuleFileName(demo.dir.Folder() + "ROVI18C.so");
        window->Broker().Host = Variant(std::static_pointer_cast<Dispatch>(host));
        window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}));
        window->resize(1000, 700);
        window->show();
        return window;
    }

    // The items P000 .. P999 that the pasted lines name, written once.
    void EnsurePasteItems() {
        if (m_pasteItemsWritten) {
            return;
        }
        m_pasteItemsWritten = true;
        demo.Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
                  "INSERT INTO PALMB (MB001, MB002, MB003, MB004, FLAG) "
                  "SELECT 'P' || substr('00' || i, -3, 3), 'item', '1', '', 0 FROM n");
    }

    void RemoveType(const std::string& type) { demo.Exec("DELETE FROM PALNA WHERE NA001='" + type + "'"); }

    test::DemoSite demo{test::Transport::InProcess};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    // Every message is answered OK and kept from the screen.
    test::MessageLog messages;

  private:
    std::set<std::string> m_typesWritten;
    bool m_pasteItemsWritten = false;
};

Site& TheSite() {
    static Site* site = new Site;
    return *site;
}

TfrmRovi18& TheWindow() {
    static TfrmRovi18* window = [] {
        TfrmRovi18* made = TheSite().StartWindow();
        made->IsKeepOnAdd = false;
        return made;
    }();
    return *window;
}

std::string TypeCondition(const std::string& type) { return "PALNA.NA001='" + type + "'"; }

void RenderLines(TfrmRovi18& window, QImage& image) {
    window.gdBody1->viewport()->render(&image);
    benchmark::DoNotOptimize(image.bits());
}

// ---- opening ----

void BM_OpenLargeTypeInTheModule(benchmark::State& state) {
    TheSite().EnsureLargeType();
    test::Window client(TheSite().demo);
    auto module = client.Make<TdmRovi18>();
    if (!module->ConnectServer()) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        module->ReopenWithCondition(module->cdsMain, TypeCondition(kLargeType), "");
        if (!module->cdsBody1.Active()) {
            module->cdsBody1.Open();
        }
        if (module->cdsBody1.RecordCount() != kLargeLines) {
            state.SkipWithError("the lines were not read");
        }
    }
}
BENCHMARK(BM_OpenLargeTypeInTheModule)->Unit(benchmark::kMillisecond);

// The window opens the type as a query does and shows its first screen of lines.
void BM_OpenLargeTypeInTheWindow(benchmark::State& state) {
    TheSite().EnsureLargeType();
    TfrmRovi18& window = TheWindow();
    QImage image(window.gdBody1->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.ApplyCondition(window.DoubleModule()->cdsMain, TypeCondition(kLargeType), "");
        window.pgHead->setCurrentWidget(window.tbsHead1);
        RenderLines(window, image);
        if (window.DoubleModule()->cdsBody1.RecordCount() != kLargeLines) {
            state.SkipWithError("the lines were not read");
        }
    }
}
BENCHMARK(BM_OpenLargeTypeInTheWindow)->Unit(benchmark::kMillisecond);

constexpr int kPastedLines = 1000;

// The cells of pasted line i, by field, as a clerk's spreadsheet holds them.
std::vector<std::pair<const char*, std::string>> PastedCells(int i) {
    char code[8];
    std::snprintf(code, sizeof code, "P%03d", i);
    return {{"NB002", code}, {"NB003", std::to_string(i % 50) + "%"}, {"NB004", "12.5%"}, {"NB005", "01"},
            {"NB006", "2"},  {"NB008", "0"},                          {"NB007", "line " + std::to_string(i)}};
}

// ---- opening a long type and changing one share ----

constexpr int kEditedLines = 10000;
constexpr const char* kEditedType = "ZT";

// The share the user changes: the employee's share of the line in the middle, typed as text.
void ChangeOneShare(data::DataSet& body) {
    body.SetRecNo(kEditedLines / 2);
    body.Edit();
    body.FieldByName("NB003").SetText("6");
    body.Post();
}

// The baseline: the data module alone reads the type, goes into edit and takes the change through
// the field's checks, as the window's module does.
void BM_ChangeShareOfLongTypeInTheModule(benchmark::State& state) {
    TheSite().EnsureType(kEditedType, kEditedLines);
    test::Window client(TheSite().demo);
    client.owner.State = static_cast<int>(TEditState::Edit);
    auto module = client.Make<TdmRovi18>();
    if (!module->ConnectServer()) {
        state.SkipWithError("no server");
        return;
    }
    for (auto _ : state) {
        module->ReopenWithCondition(module->cdsMain, TypeCondition(kEditedType), "");
        if (!module->cdsBody1.Active()) {
            module->cdsBody1.Open();
        }
        module->cdsMain.Edit();
        ChangeOneShare(module->cdsBody1);
        if (module->cdsBody1.RecordCount() != kEditedLines) {
            state.SkipWithError("the lines were not read");
        }
        state.PauseTiming();
        module->cdsBody1.CancelUpdates();
        module->cdsMain.Cancel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChangeShareOfLongTypeInTheModule)->Unit(benchmark::kMillisecond);

// The window opens the type as a query does, shows its lines, goes into edit as Ctrl+E does and
// takes the change; the line grid is painted after it.
void BM_ChangeShareOfLongTypeInTheWindow(benchmark::State& state) {
    TheSite().EnsureType(kEditedType, kEditedLines);
    TfrmRovi18& window = TheWindow();
    QImage image(window.gdBody1->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        window.ApplyCondition(window.DoubleModule()->cdsMain, TypeCondition(kEditedType), "");
        window.pgHead->setCurrentWidget(window.tbsHead1);
        RenderLines(window, image);
        window.miEditClick();
        if (window.State() != TEditState::Edit) {
            state.SkipWithError("the window did not edit");
            break;
        }
        ChangeOneShare(window.DoubleModule()->cdsBody1);
        RenderLines(window, image);
        state.PauseTiming();
        window.DoCancel(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChangeShareOfLongTypeInTheWindow)->Unit(benchmark::kMillisecond);

// ---- a line appended at the end ----

constexpr const char* kShortType = "ZS";
constexpr int kShortLines = 100;

// The window on `type` in edit, on its last line, as a clerk who pressed Ctrl+E and Ctrl+End.
void EditTypeAtItsEnd(TfrmRovi18& window, const std::string& type, int lines) {
    TheSite().EnsureType(type, lines);
    TheSite().EnsurePasteItems();
    if (window.State() != TEditState::Browse) {
        window.DoCancel(false);
    }
    window.ApplyCondition(window.DoubleModule()->cdsMain, TypeCondition(type), "");
    window.pgHead->setCurrentWidget(window.tbsHead1);
    window.miEditClick();
    window.DoubleModule()->cdsBody1.Last();
}

// Appends a line of an item that no line of the type holds and posts it, as the line grid does
// when the user types it below the last line; the line is taken away again outside the timing.
void AppendLineAtTheEnd(benchmark::State& state, const std::string& type, int lines) {
    TfrmRovi18& window = TheWindow();
    EditTypeAtItsEnd(window, type, lines);
    if (window.State() != TEditState::Edit) {
        state.SkipWithError("the window did not edit");
        return;
    }
    data::DataSet& body = window.DoubleModule()->cdsBody1;
    QImage image(window.gdBody1->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        body.Append();
        for (const auto& [field, text] : PastedCells(1)) {
            body.FieldByName(field).SetText(text);
        }
        body.Post();
        RenderLines(window, image);
        state.PauseTiming();
        if (body.RecordCount() != lines + 1) {
            state.SkipWithError("the line was refused");
            break;
        }
        body.Delete();
        state.ResumeTiming();
    }
    window.DoCancel(false);
}

void BM_AppendLineAtTheEndOf100(benchmark::State& state) { AppendLineAtTheEnd(state, kShortType, kShortLines); }
// Each new line asks the server for its user-defined defaults: a server that writes its log back
// now and then makes single runs vary, so both run long enough to even that out.
BENCHMARK(BM_AppendLineAtTheEndOf100)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_AppendLineAtTheEndOf100000(benchmark::State& state) {
    AppendLineAtTheEnd(state, kLargeType, kLargeLines);
}
BENCHMARK(BM_AppendLineAtTheEndOf100000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// ---- scrolling ----

void OpenLargeTypeOnce(TfrmRovi18& window) {
    TheSite().EnsureLargeType();
    data::ClientDataSet& main = window.DoubleModule()->cdsMain;
    if (main.Active() && main.RecordCount() == 1 && main.FieldByName("NA001").AsString() == kLargeType &&
        window.DoubleModule()->cdsBody1.RecordCount() == kLargeLines) {
        return;
    }
    window.ApplyCondition(main, TypeCondition(kLargeType), "");
    window.pgHead->setCurrentWidget(window.tbsHead1);
}

// The window on the large type, its lines and a picture of the line grid's size to paint them into.
struct LinesScreen {
    LinesScreen() : window(TheWindow()), body(window.DoubleModule()->cdsBody1) {
        OpenLargeTypeOnce(window);
        image = QImage(window.gdBody1->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    void Paint() { RenderLines(window, image); }
    TfrmRovi18& window;
    data::ClientDataSet& body;
    QImage image;
};

void BM_ScreenOfLinesAtTheFirst(benchmark::State& state) {
    LinesScreen screen;
    for (auto _ : state) {
        screen.body.First();
        screen.Paint();
    }
}
BENCHMARK(BM_ScreenOfLinesAtTheFirst)->Unit(benchmark::kMicrosecond);

void BM_ScrollLinesToTheLast(benchmark::State& state) {
    LinesScreen screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.body.First();
        screen.Paint();
        state.ResumeTiming();
        screen.body.Last();
        screen.Paint();
    }
}
BENCHMARK(BM_ScrollLinesToTheLast)->Unit(benchmark::kMicrosecond);

// ---- saving ----

// A new type with its lines typed into the module as a user would (the checks of what is typed are
// not part of the save).
void TypeNewDocument(TdmRovi18& module, const std::string& type) {
    module.cdsBody1.FieldByName("NB002").OnValidate = nullptr;
    module.cdsBody1.FieldByName("NB005").OnValidate = nullptr;
    data::DataSet& master = module.cdsMain;
    data::DataSet& body = module.cdsBody1;
    if (master.State() != data::DataSetState::Insert) {
        master.Append();
    }
    master.FieldByName("NA001").SetAsString(type);
    master.FieldByName("NA002").SetAsString("Saved");
    body.DisableControls();
    bench::AppendBenchLines(body, kSavedLines);
    body.EnableControls();
}

// A data module of the identity types on the demo company, as a window adding a type holds it.
struct AddingClient {
    test::Window client{TheSite().demo};
    std::unique_ptr<TdmRovi18> module = [this] {
        client.owner.State = 2;
        return client.Make<TdmRovi18>();
    }();
};

// The baseline: the delta the window would send, made ready outside the timing and applied directly.
void BM_ApplyNewTypeOnTheServer(benchmark::State& state) {
    AddingClient adding;
    if (!adding.module->ConnectServer()) {
        state.SkipWithError("no server");
        return;
    }
    const std::unique_ptr<TdmRovi18>& module = adding.module;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string type = "B" + std::to_string(round++ % 9);
        TheSite().RemoveType(type);
        module->ReopenWithCondition(module->cdsMain, "1=2", "");
        if (!module->cdsBody1.Active()) {
            module->cdsBody1.Open();
        }
        TypeNewDocument(*module, type);
        module->SyncBodyKeys();
        module->cdsMain.Post();
        module->NormaliseFlags(module->cdsMain, true);
        state.ResumeTiming();
        if (module->cdsMain.ApplyUpdates(0) != 0) {
            state.SkipWithError("the type was refused");
        }
    }
}
// The save and its baseline run in repetitions that take turns (see main), and the ratio compares their
// medians: each commits a thousand lines to the database file, and single runs vary with the disk.
constexpr int kSaveRepetitions = 5;

BENCHMARK(BM_ApplyNewTypeOnTheServer)->Unit(benchmark::kMillisecond)->Repetitions(kSaveRepetitions);

void BM_SaveNewTypeThroughTheWindow(benchmark::State& state) {
    TfrmRovi18& window = TheWindow();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string type = "W" + std::to_string(round++ % 9);
        TheSite().RemoveType(type);
        window.miAddClick();
        if (window.State() != TEditState::Insert) {
            state.SkipWithError("the window did not add");
            break;
        }
        TypeNewDocument(*static_cast<TdmRovi18*>(window.DoubleModule()), type);
        state.ResumeTiming();
        if (!window.DoSave()) {
            state.SkipWithError("the type was refused");
            break;
        }
    }
}
BENCHMARK(BM_SaveNewTypeThroughTheWindow)->Unit(benchmark::kMillisecond)->Repetitions(kSaveRepetitions);

// ---- pasting ----

// The baseline: the same lines appended through the data module, each value through its field's
// set-text and checks.
void BM_AppendLinesInTheModule(benchmark::State& state) {
    TheSite().EnsurePasteItems();
    AddingClient adding;
    if (!adding.module->ConnectServer()) {
        state.SkipWithError("no server");
        return;
    }
    const std::unique_ptr<TdmRovi18>& module = adding.module;
    for (auto _ : state) {
        state.PauseTiming();
        module->ReopenWithCondition(module->cdsMain, "1=2", "");
        if (!module->cdsBody1.Active()) {
            module->cdsBody1.Open();
        }
        module->cdsMain.Append();
        module->cdsMain.FieldByName("NA001").SetAsString("PB");
        state.ResumeTiming();
        data::DataSet& body = module->cdsBody1;
        body.DisableControls();
        for (int i = 0; i < kPastedLines; ++i) {
            body.Append();
            for (const auto& [field, text] : PastedCells(i)) {
                body.FieldByName(field).SetText(text);
            }
            body.Post();
        }
        body.EnableControls();
        if (body.RecordCount() != kPastedLines) {
            state.SkipWithError("lines were refused");
        }
        state.PauseTiming();
        module->cdsMain.Cancel();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendLinesInTheModule)->Unit(benchmark::kMillisecond);

void BM_PasteLinesInTheWindow(benchmark::State& state) {
    TheSite().EnsurePasteItems();
    TfrmRovi18& window = TheWindow();
    ui::DBGrid& grid = *window.gdBody1;
    for (auto _ : state) {
        state.PauseTiming();
        window.miAddClick();
        if (window.State() != TEditState::Insert) {
            state.SkipWithError("the window did not add");
            break;
        }
        window.DoubleModule()->cdsMain.FieldByName("NA001").SetAsString("PW");
        window.pgHead->setCurrentWidget(window.tbsHead1);
        const auto& columns = grid.Model().Columns();
        ui::ClipboardRows rows;
        for (int i = 0; i < kPastedLines; ++i) {
            const auto cells = PastedCells(i);
            QStringList row;
            for (const ui::GridColumn& column : columns) {
                QString cell;
                for (const auto& [field, text] : cells) {
                    if (column.FieldName == field) {
                        cell = QString::fromStdString(text);
                    }
                }
                row << cell;
            }
            rows.push_back(row);
        }
        QApplication::clipboard()->setText(ui::WriteClipboardBlock(rows));
        grid.SetSelectedColumn(0);
        state.ResumeTiming();
        window.PasteLines();
        if (window.DoubleModule()->cdsBody1.RecordCount() != kPastedLines) {
            state.SkipWithError("lines were refused");
            break;
        }
        state.PauseTiming();
        window.DoCancel(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PasteLinesInTheWindow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::ui::Application app(argc, argv);
    return corvane::bench::RunWithRatios(argc, argv,
                                         {{"BM_OpenLargeTypeInTheWindow", "BM_OpenLargeTypeInTheModule", 2.0},
                                          {"BM_ScrollLinesToTheLast", "BM_ScreenOfLinesAtTheFirst", 1.5},
                                          {"BM_SaveNewTypeThroughTheWindow", "BM_ApplyNewTypeOnTheServer", 1.5},
                                          {"BM_PasteLinesInTheWindow", "BM_AppendLinesInTheModule", 2.0},
                                          {"BM_ChangeShareOfLongTypeInTheWindow", "BM_ChangeShareOfLongTypeInTheModule", 1.5},
                                          {"BM_AppendLineAtTheEndOf100000", "BM_AppendLineAtTheEndOf100", 1.3}},
                                         /*interleave=*/true);
}
