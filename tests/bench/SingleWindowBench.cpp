// Saving an edited identity type through the single-table window (what F12
// does: the record posted and checked, the data module's apply with its
// rights and keep values, the window back in Browse with its commands and
// status bar) against applying the same delta on the application server
// directly, both over the demo company in process.

#include "module/boundary/ProgramWindow.h"
#include "module/controls/ExtPageControl.h"
#include "module/windows/SingleCF.h"
#include "platform/sys/Exceptions.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Responder.h"
#include "workcenter/HostServices.h"

#include "tests/bench/BenchMain.h"
#include "tests/module/data/DataTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace corvane {
namespace {

// The single-table program over PALNA: code, name and remark on the first page.
class TfrmBenchSingle : public TfrmSingle {
  public:
    TfrmBenchSingle()
        : TfrmSingle([](QObject* owner, IDataModuleOwner* window) { return new TdmSingle(owner, window); }) {
        int top = 10;
        for (const char* field : {"NA001", "NA002", "NA003"}) {
            auto* edit = new ui::DBEdit(tbsHead1);
            edit->setObjectName(QStringLiteral("ed") + QString::fromLatin1(field));
            edit->setGeometry(90, top, 200, 22);
            edit->SetDataSource(&SingleModule()->dsMain);
            edit->SetDataField(QString::fromLatin1(field));
            top += 30;
        }
    }
    data::ClientDataSet& Main() { return SingleModule()->cdsMain; }
};

// One window on identity type 02, shown as the work center shows it.
struct OpenWindow {
    OpenWindow() {
        session->ClientPath = site.ClientFolder();
        host::OpenDemoCompany(*session);
        {
            const THostCreation hosted;
            window = std::make_unique<TfrmBenchSingle>();
        }
        window->SetModuleFileName(site.dir.Folder() + "ROVI18C.so");
        window->Broker().Host = Variant(std::static_pointer_cast<Dispatch>(host));
        window->SetFilterText("NA001='02'");
        if (!window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}))) {
            throw Exception("the window did not start");
        }
        window->show();
    }
    test::DemoSite site{test::Transport::InProcess};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    std::unique_ptr<TfrmBenchSingle> window;
};

// Made by main once the application object exists, and closed before it goes.
OpenWindow* g_window = nullptr;
OpenWindow& Window() {
    return *g_window;
}

// F7 and a new remark, as the user types the change that both cases save.
void TypeChange(TfrmBenchSingle& window, const std::string& remark) {
    window.DoEdit();
    window.Main().FieldByName("NA003").SetAsString(remark);
}

// The baseline: the same change typed and posted outside the timing (the record stamped as the window
// stamps it), its delta applied directly.
void BM_ApplyTheDeltaOnTheServer(benchmark::State& state) {
    TfrmBenchSingle& window = *Window().window;
    data::ClientDataSet& main = window.Main();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TypeChange(window, "server " + std::to_string(round++));
        main.Post();
        window.SingleModule()->NormaliseFlags(main, true);
        state.ResumeTiming();
        if (main.ApplyUpdates(0) != 0) {
            state.SkipWithError("the record was refused");
            break;
        }
        state.PauseTiming();
        window.SetEditState(TEditState::Browse);
        state.ResumeTiming();
    }
}
// Each case runs in repetitions, interleaved with the other's in random order, and the ratio
// compares their medians: every save commits to the database file, and a single run moves by a third
// either way with what the disk and the rest of the machine are doing.
constexpr int kRepetitions = 9;

BENCHMARK(BM_ApplyTheDeltaOnTheServer)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

// The same change typed in the window (F7 and the new text outside the timing), saved as F12 saves it.
void BM_SaveThroughTheWindow(benchmark::State& state) {
    TfrmBenchSingle& window = *Window().window;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TypeChange(window, "window " + std::to_string(round++));
        state.ResumeTiming();
        if (!window.DoSave()) {
            state.SkipWithError("the record was refused");
            break;
        }
    }
}
BENCHMARK(BM_SaveThroughTheWindow)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No message should appear while saving; one that does is printed and answered, so the run goes on.
    corvane::ui::ScopedMessageResponder answer([](const corvane::ui::MessageDialogRequest& request) {
        std::fprintf(stderr, "message: %s\n", request.Text.toStdString().c_str());
        return static_cast<int>(corvane::ui::mrOk);
    });
    auto window = std::make_unique<corvane::OpenWindow>();
    corvane::g_window = window.get();
    return corvane::bench::RunWithRatios(argc, argv,
                                         {{"BM_SaveThroughTheWindow", "BM_ApplyTheDeltaOnTheServer", 1.5}},
                                         /*interleave=*/true);
}
