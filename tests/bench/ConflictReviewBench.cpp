// The review of a document another user saved first, on an identity type of
// 1,000 lines (in process), against re-reading that document in the window
// of the same run: the review reads the saved version once more, takes this
// user's version as read and as it stands, merges the three and builds the
// review's list. This user changed the remark and 10 lines, the other user
// the name and 10 other lines.

#include "module/programs/rovi18/Rovi18CF.h"
#include "module/windows/ConflictReview.h"
#include "platform/ui/Application.h"
#include "workcenter/HostServices.h"

#include "tests/bench/BenchMain.h"
#include "tests/module/data/DataTestSupport.h"
#include "tests/workcenter/HostTestSupport.h"

#include <QTableWidget>

#include <cstdlib>
#include <memory>

namespace corvane {
namespace {

constexpr int kLines = 1000;
constexpr const char* kType = "CF";
constexpr const char* kCondition = "PALNA.NA001='CF'";

struct Site {
    Site() {
        session->ClientPath = demo.ClientFolder();
        host::OpenDemoCompany(*session);
        demo.Exec(std::string("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES ('") + kType + "', 'Read', 1)");
        demo.Exec(std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                  std::to_string(kLines - 1) +
                  ") INSERT INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG) "
                  "SELECT '" +
                  kType +
                  "', 'L' || substr('000' || i, -3, 3), 0.05, 0.1, '01', '2', '0', "
                  "'line ' || i, 1 FROM n");
    }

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
        window->ApplyCondition(window->DoubleModule()->cdsMain, kCondition, "");
        return window;
    }

    test::DemoSite demo{test::Transport::InProcess};
    std::shared_ptr<host::Session> session = std::make_shared<host::Session>();
    std::shared_ptr<host::Pickers> pickers = std::make_shared<host::Pickers>();
    std::shared_ptr<host::HostObject> host = std::make_shared<host::HostObject>(session, pickers);
    test::MessageLog messages;
};

Site& TheSite() {
    static Site* site = new Site;
    return *site;
}

// This user's window: the type in Edit with the remark and lines 0, 100, 200 ... changed; then the
// other user's save of the name and lines 50, 150, 250 ... (made once, before the first review).
TfrmRovi18& EditingWindow() {
    static TfrmRovi18* window = [] {
        TfrmRovi18* made = TheSite().StartWindow();
        made->DoEdit();
        TdmRovi18& dm = made->dm();
        dm.cdsMain.FieldByName("NA003").SetAsString("mine");
        for (int i = 0; i < kLines; i += 100) {
            dm.cdsBody1.Locate("NB002", Variant("L" +
                                                std::string(i < 10    ? "00"
                                                            : i < 100 ? "0"
                                                                      : "") +
                                                std::to_string(i)));
            dm.cdsBody1.Edit();
            dm.cdsBody1.FieldByName("NB007").SetAsString("mine");
            dm.cdsBody1.Post();
        }
        dm.cdsMain.Post();
        dm.cdsMain.Edit();
        TheSite().demo.Exec(std::string("UPDATE PALNA SET NA002='Theirs', FLAG=2 WHERE NA001='") + kType +
                            "'");
        TheSite().demo.Exec(std::string("UPDATE PALNB SET NB007='theirs', FLAG=2 WHERE NB001='") + kType +
                            "' AND CAST(substr(NB002, 2) AS INTEGER) % 100 = 50");
        return made;
    }();
    return *window;
}

// The baseline: the same document read again into a window, as a refresh reads it.
void BM_RereadDocument(benchmark::State& state) {
    static TfrmRovi18* window = TheSite().StartWindow();
    for (auto _ : state) {
        window->ApplyCondition(window->DoubleModule()->cdsMain, kCondition, "");
        if (window->DoubleModule()->cdsBody1.RecordCount() != kLines) {
            state.SkipWithError("the lines were not read");
        }
    }
}
// Both run in repetitions that take turns (see main), so that they see the same spells of a busy machine;
// the ratio compares their medians.
constexpr int kRepetitions = 5;
BENCHMARK(BM_RereadDocument)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The review as the refused save builds it, up to the list the clerk decides in.
void BM_ReviewConflict(benchmark::State& state) {
    TfrmRovi18& window = EditingWindow();
    TdmRovi18& dm = window.dm();
    for (auto _ : state) {
        TDocumentImage base;
        TDocumentImage mine;
        dm.DocumentImages(base, mine);
        TDocumentMerge merge(std::move(base), dm.SavedDocumentImage(kCondition), std::move(mine));
        TfrmConflictReview review(&window, merge, dm.MergedMasterFields(), dm.MergedLineFields());
        // The name, the remark, and 10 lines changed on each side.
        if (review.List()->rowCount() != 22 || merge.ConflictCount() != 0) {
            state.SkipWithError("not the review expected");
        }
    }
}
BENCHMARK(BM_ReviewConflict)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::ui::Application app(argc, argv);
    return corvane::bench::RunWithRatios(argc, argv, {{"BM_ReviewConflict", "BM_RereadDocument", 2.0}},
                                         /*interleave=*/true);
}
