// Painting one screen of the browse list with five colour conditions (each
// cell's colours looked up in the colour rows the server made from them)
// against painting the same screen without colour management.

#include "module/boundary/ProgramWindow.h"
#include "module/controls/ExtPageControl.h"
#include "module/controls/FDBGrid.h"
#include "module/windows/SingleCF.h"
#include "platform/sys/Exceptions.h"
#include "platform/suite/LibStrs.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Responder.h"
#include "workcenter/HostServices.h"

#include "tests/bench/BenchMain.h"
#include "tests/module/data/DataTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <memory>

namespace corvane {
namespace {

// The single-table program over PALNA, its list on the browse page.
class TfrmColourBench : public TfrmSingle {
  public:
    TfrmColourBench()
        : TfrmSingle([](QObject* owner, IDataModuleOwner* window) { return new TdmSingle(owner, window); }) {
        auto* edit = new ui::DBEdit(tbsHead1);
        edit->setObjectName(QStringLiteral("edNA002"));
        edit->SetDataSource(&SingleModule()->dsMain);
        edit->SetDataField(QStringLiteral("NA002"));
    }
    data::ClientDataSet& Main() { return SingleModule()->cdsMain; }
};

// Five conditions over the last digit of the types' codes: every row meets one of them.
std::string FiveConditions() {
    std::string definition = "<colormanager><head><component name=\"gdHead\" enable=\"Y\">";
    // One background colour per condition, the i-th colour going with the i-th condition.
    const char* colours[] = {"255", "65280", "16711680", "65535", "16776960"};
    for (int i = 0; i < 5; ++i) {
        // Condition i matches codes whose second character is i or i + 5: for i = 0 that is codes
        // such as 'B0' and 'B5'. Odd conditions are bold, and the messages run c0 to c4.
        definition += "<condition value=\"PALNA.NA001 LIKE '_" + std::to_string(i) + "' OR PALNA.NA001 LIKE '_" +
                      std::to_string(i + 5) + "'\" colorx=\"0\" bkcolor=\"" + colours[i] + "\" bold=\"" + (i % 2 ? "Y" : "N") +
                      "\" msg=\"c" + std::to_string(i) + "\"/>";
    }
    return definition + "</component></head></colormanager>";
}

struct OpenWindow {
    OpenWindow() {
        // Leaves one colour definition row for ROVI18; the definition's single quotes are doubled
        // to fit inside the SQL literal.
        site.Exec("DELETE FROM ADMNH");
        site.Exec("INSERT INTO ADMNH (NH001, NH002, NH003) VALUES ('ROVI18', '', '" +
                  ReplaceAll(FiveConditions(), "'", "''") + "')");
        // The user setting that turns colour management on for this program.
        site.Exec("INSERT OR REPLACE INTO USERDEFINE VALUES ('DEMO', 'DS', 'ROVI18', 'InputSettings003', "
                  "'<InputSettings003><IsColorManage>True</IsColorManage></InputSettings003>')");
        // Sixty types, i from 10 to 69: the letter is 'A' + i / 10 and the digit is i % 10, so 10
        // gives 'B0' and 69 gives 'G9'. Each last digit occurs six times, so each condition covers
        // twelve types.
        for (int i = 10; i < 70; ++i) {
            site.Exec("INSERT INTO PALNA (NA001, NA002, NA003, FLAG) VALUES ('" + std::string(1, static_cast<char>('A' + i / 10)) +
                      std::to_string(i % 10) + "', 'type " + std::to_string(i) + "', 'remark', 0)");
        }
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
        {
            // THostCreation is held only while the window is constructed.
            const THostCreation hosted;
            window = std::make_unique<TfrmColourBench>();
        }
        window->SetModuleFileName(site.dir.Folder() + "ROVI18C.so");
        window->Broker().Host = Variant(std::static_pointer_cast<Dispatch>(host));
        window->SetFilterText("1=1");
        // Any failure to start stops the benchmark program with an exception before a run begins.
        if (!window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}))) {
            throw Exception("the window did not start");
        }
        window->resize(900, 640);
        window->show();
        // The browse page is brought forward so gdHead is visible, and processEvents lets layout
        // and painting happen before the checks below.
        window->pgHead->setCurrentWidget(window->tbsBrowse);
        QApplication::processEvents();
        // Colour management must be on, all five conditions must be parsed, and the colour dataset
        // must be open.
        if (!window->IsColorManage() || window->ColourConditions.Items.size() != 5 ||
            !window->SingleModule()->cdsMainColor.Active()) {
            throw Exception("the window has no colour conditions");
        }
        // The rows of the first condition (codes ending in 0 or 5) show its red background.
        const QImage screen = window->gdHead->viewport()->grab().toImage();
        int red = 0;
        // Every third pixel down the middle column is sampled; a single pure red one is enough.
        for (int y = 0; y < screen.height(); y += 3) {
            red += screen.pixelColor(screen.width() / 2, y) == QColor(255, 0, 0) ? 1 : 0;
        }
        if (red == 0) {
            throw Exception("the list is not painted by its colour conditions");
        }
    }
    test::DemoSite site{test::Transport::InProcess};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    std::unique_ptr<TfrmColourBench> window;
};

// Set in main before the benchmarks run; PaintScreen dereferences it without a check.
OpenWindow* g_window = nullptr;

// One screen of the list painted into an image, as the grid paints itself on the screen.
void PaintScreen(benchmark::State& state, bool colours) {
    TfrmColourBench& window = *g_window->window;
    // The window is shared, so each run sets colour management itself. With interleaved
    // repetitions, runs of the two cases alternate.
    window.SetColorManage(colours);
    QWidget* screen = window.gdHead->viewport();
    // The image is allocated once at the viewport's size, and each iteration renders the viewport
    // into it.
    QImage image(screen->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        screen->render(&image);
        // Keeps the compiler from treating the rendered image as unused.
        benchmark::DoNotOptimize(image.constBits());
    }
    // Reports the grid's row count, so both cases can be seen to paint the same list.
    state.counters["rows"] = static_cast<double>(window.gdHead->model()->rowCount());
}

void BM_PaintTheListWithoutColours(benchmark::State& state) {
    PaintScreen(state, false);
}
void BM_PaintTheListWithFiveColourConditions(benchmark::State& state) {
    PaintScreen(state, true);
}

// Seven repetitions each; the ratio in main compares their medians.
constexpr int kRepetitions = 7;
BENCHMARK(BM_PaintTheListWithoutColours)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
BENCHMARK(BM_PaintTheListWithFiveColourConditions)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    // Set before the QApplication is made, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Any message dialog is answered OK and its text printed to stderr, so no dialog waits for a
    // click during the run.
    corvane::ui::ScopedMessageResponder answer([](const corvane::ui::MessageDialogRequest& request) {
        std::fprintf(stderr, "message: %s\n", request.Text.toStdString().c_str());
        return static_cast<int>(corvane::ui::mrOk);
    });
    // The window is made before the benchmarks start and destroyed when main returns, before app,
    // which was declared earlier.
    auto window = std::make_unique<corvane::OpenWindow>();
    corvane::g_window = window.get();
    // Painting with colours may take at most 1.3 times as long as painting without.
    return corvane::bench::RunWithRatios(
        argc, argv, {{"BM_PaintTheListWithFiveColourConditions", "BM_PaintTheListWithoutColours", 1.3}},
        /*interleave=*/true);
}
