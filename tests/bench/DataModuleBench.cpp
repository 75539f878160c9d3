// Saving an identity type with 1,000 lines through the identity-type data
// module (the lines' keys copied from the master, the rights of the lines
// asked, the stamps normalised, master and lines applied in one call),
// against applying the same delta on the application server directly.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "module/programs/rovi18/Rovi18CD.h"
#include "platform/dataset/ClientDataSet.h"

#include "tests/bench/BenchLines.h"
#include "tests/bench/BenchMain.h"
#include "tests/bench/QuietOwner.h"

#include <filesystem>

namespace corvane {
namespace {

constexpr int kLines = 1000;

const std::string& Database() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / "corvane-bench-module.db").string();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(file + suffix);
        }
        server::InitDemoDatabase(file);
        return file;
    }();
    return path;
}

std::shared_ptr<server::AppServer> Connected() {
    const std::string path = Database();
    auto appServer = std::make_shared<server::AppServer>([path](const std::string&) { return path; });
    appServer->Connect(VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false}));
    return appServer;
}

void RemoveDocument(const std::string& key) {
    server::Database db(Database());
    db.Exec("DELETE FROM PALNA WHERE NA001='" + key + "'");
}

// The identity-type module on the server, with a new master and its lines typed as a user would
// (the line keys left to the save; the checks of what is typed are not part of the save).
std::unique_ptr<TdmRovi18> TypedDocument(IDataModuleOwner& window,
                                         const std::shared_ptr<server::AppServer>& appServer,
                                         const std::string& key) {
    auto module = std::make_unique<TdmRovi18>(nullptr, &window);
    module->AppServer = Variant(std::static_pointer_cast<Dispatch>(appServer));
    module->SetMasterKey("NA001");
    module->SetBodyKey("NB001,NB002");
    module->cdsMain.SetRemoteServer(appServer);
    module->cdsBody1.FieldByName("NB002").OnValidate = nullptr;
    module->cdsBody1.FieldByName("NB005").OnValidate = nullptr;
    module->ReopenWithCondition(module->cdsMain, "1=2", "");
    data::DataSet& master = module->cdsMain;
    data::DataSet& body = module->cdsBody1;
    master.Append();
    master.FieldByName("NA001").SetAsString(key);
    master.FieldByName("NA002").SetAsString("Saved");
    bench::AppendBenchLines(body, kLines);
    return module;
}

// The baseline: the delta the module would send, made ready outside the timing and applied directly.
void BM_ApplyTheDeltaOnTheServer(benchmark::State& state) {
    auto appServer = Connected();
    bench::QuietOwner window(2); // a new document is saved
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string key = "S" + std::to_string(round++ % 9);
        RemoveDocument(key);
        auto module = TypedDocument(window, appServer, key);
        module->SyncBodyKeys();
        module->cdsMain.Post();
        module->NormaliseFlags(module->cdsMain, true);
        state.ResumeTiming();
        if (module->cdsMain.ApplyUpdates(0) != 0) {
            state.SkipWithError("the document was refused");
        }
        state.PauseTiming();
        module.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyTheDeltaOnTheServer)->Unit(benchmark::kMillisecond);

void BM_SaveThroughTheDataModule(benchmark::State& state) {
    auto appServer = Connected();
    bench::QuietOwner window(2); // a new document is saved
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string key = "M" + std::to_string(round++ % 9);
        RemoveDocument(key);
        auto module = TypedDocument(window, appServer, key);
        state.ResumeTiming();
        module->SyncBodyKeys();
        module->cdsMain.Post();
        if (!module->CheckBeforeSave() || !module->ApplyChanges(module->cdsMain)) {
            state.SkipWithError("the document was refused");
        }
        state.PauseTiming();
        module.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveThroughTheDataModule)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    return corvane::bench::RunWithRatios(
        argc, argv, {{"BM_SaveThroughTheDataModule", "BM_ApplyTheDeltaOnTheServer", 1.5}});
}
