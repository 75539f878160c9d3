// Confirming 1,000 documents of the payroll adjustment program over the demo
// company (in process): as a batch through the window (the selected rows
// walked, each document's block built and sent, the summary shown and the
// list read again) against the same 1,000 transitions sent to the transaction
// manager alone, each made, called and closed as the window does it.

#include "contracts/TransactionContract.h"
#include "module/controls/FDBGrid.h"
#include "module/programs/rovi19/Rovi19CF.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/variant/Dispatch.h"
#include "workcenter/HostServices.h"

#include "tests/bench/BenchMain.h"
#include "tests/module/data/DataTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <QApplication>

#include <cstdlib>
#include <memory>

namespace corvane {
namespace {

namespace txn = corvane::contract::txn;

constexpr int kDocuments = 1000;

std::string Number(int i) { return std::to_string(40000000000LL + i); }

// The demo company with 1,000 documents of two lines each, and the host services over it. Made once and
// left to the end of the process: windows must not outlive the application object.
struct Site {
    Site() {
        session->ClientPath = demo.ClientFolder();
        host::OpenDemoCompany(*session);
        demo.Exec("DELETE FROM PALQA");
        demo.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kDocuments) +
                  ") INSERT INTO PALQA (QA001, QA002, QA005, FLAG) SELECT 40000000000 + i, '20260301', 'N', 0 FROM n");
        for (const char* line : {"0001", "0002"}) {
            demo.Exec(std::string("INSERT INTO PALQB (QB001, QB002, QB003, QB004, QB006, FLAG) SELECT QA001, '") + line +
                      "', 'A001', 10, 'N', 0 FROM PALQA");
        }
    }
    // Every document back to not confirmed, FLAG 0.
    void Reset() {
        demo.Exec("UPDATE PALQA SET QA005='N', QA006='', FLAG=0");
        demo.Exec("UPDATE PALQB SET QB006='N'");
    }
    TfrmRovi19* StartWindow() {
        TfrmRovi19* window = nullptr;
        {
            const THostCreation hosted;
            window = new TfrmRovi19();
        }
        window->SetModuleFileName(demo.dir.Folder() + "ROVI19C.so");
        window->Broker().Host = Variant(std::static_pointer_cast<Dispatch>(host));
        window->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}));
        window->resize(1000, 700);
        window->show();
        return window;
    }

    test::DemoSite demo{test::Transport::InProcess};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
};

Site& TheSite() {
    static Site* site = new Site();
    return *site;
}

// The block of one document as the window sends it.
Variant Block(const std::string& number) {
    const Variant document = VarArrayOf({"", "N", "DO", Variant(number), "0", "", "20260305", "ROVI19"});
    return VarArrayOf({"TXNROVI19", "DEMO", "S", "DS", "", document, "936", "936", false, Variant()});
}

void BM_TransitionsInTheManager(benchmark::State& state) {
    Site& site = TheSite();
    const Variant pair = VarArrayOf({Variant(std::string(txn::DefaultServerName)), "ROVI19"});
    for (auto _ : state) {
        state.PauseTiming();
        site.Reset();
        state.ResumeTiming();
        for (int i = 1; i <= kDocuments; ++i) {
            Variant manager(CreateOleObject(txn::TransactionClass));
            if (!manager.Call(txn::DoIt2, {Block(Number(i)), pair}).ToBool()) {
                state.SkipWithError("a document was refused");
                return;
            }
            manager.Call(txn::CloseCOM);
        }
    }
}
BENCHMARK(BM_TransitionsInTheManager)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_BatchThroughTheWindow(benchmark::State& state) {
    Site& site = TheSite();
    static TfrmRovi19* window = site.StartWindow();
    const ui::ScopedMessageResponder answer([](const ui::MessageDialogRequest&) { return static_cast<int>(ui::mrOk); });
    for (auto _ : state) {
        state.PauseTiming();
        site.Reset();
        window->ApplyCondition(window->dm().cdsMain, "", "");
        window->dm().FetchAll(window->dm().cdsMain);
        window->UpdateActions();
        window->gdHead->selectAll();
        const std::vector<data::Bookmark> selection = window->gdHead->SelectedBookmarks();
        if (selection.size() != static_cast<size_t>(kDocuments)) {
            state.SkipWithError("the documents were not all selected");
            return;
        }
        state.ResumeTiming();
        window->RunConfirmBatch(caConfirm, selection);
        if (window->LastConfirmBatch.Successes != kDocuments) {
            state.SkipWithError("not every document was confirmed");
            return;
        }
    }
}
BENCHMARK(BM_BatchThroughTheWindow)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::ui::Application app(argc, argv);
    return corvane::bench::RunWithRatios(argc, argv,
                                         {{"BM_BatchThroughTheWindow", "BM_TransitionsInTheManager", 2.0}},
                                         /*interleave=*/true);
}
