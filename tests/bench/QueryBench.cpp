// Opening identity types by a condition through the identity-type data
// module over a company of 100,000 types, against the same over the demo
// company's three: a condition on the key, and a condition matching every
// type (the first packet of 40 and the count). Both open at once, so their
// ratios stay small. The last figure compares the 100th packet of the list
// with the second: what moving deep into a long list costs per packet.

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "module/programs/rovi18/Rovi18CD.h"
#include "platform/dataset/ClientDataSet.h"

#include "tests/appserver/HundredThousandTypes.h"
#include "tests/bench/BenchMain.h"
#include "tests/bench/QuietOwner.h"

#include <filesystem>

namespace corvane {
namespace {

std::string FreshDatabase(const char* name) {
    const std::string file = (std::filesystem::temp_directory_path() / name).string();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(file + suffix);
    }
    server::InitDemoDatabase(file);
    return file;
}

const std::string& DemoDatabase() {
    static const std::string path = FreshDatabase("corvane-bench-query-demo.db");
    return path;
}

// The demo company with 100,000 more types "T00000".."T99999", its type code widened to six characters.
const std::string& LargeDatabase() {
    static const std::string path = [] {
        const std::string file = FreshDatabase("corvane-bench-query-large.db");
        test::AddHundredThousandTypes(file);
        return file;
    }();
    return path;
}

// The identity-type module logged in on a company, its list in packets of 40.
struct Browsing {
    explicit Browsing(const std::string& path)
        : appServer(std::make_shared<server::AppServer>([path](const std::string&) { return path; })) {
        appServer->Connect(VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false}));
        module = std::make_unique<TdmRovi18>(nullptr, &window);
        module->AppServer = Variant(std::static_pointer_cast<Dispatch>(appServer));
        module->SetMasterKey("NA001");
        module->cdsMain.SetRemoteServer(appServer);
        module->cdsMain.PacketSize = 40;
    }
    bench::QuietOwner window;
    std::shared_ptr<server::AppServer> appServer;
    std::unique_ptr<TdmRovi18> module;
};

void Open(benchmark::State& state, const std::string& path, const std::string& condition, int rows) {
    Browsing browsing(path);
    for (auto _ : state) {
        browsing.module->ReopenWithCondition(browsing.module->cdsMain, condition, "");
        if (browsing.module->cdsMain.RecordCount() != rows) {
            state.SkipWithError("unexpected rows");
        }
    }
}

void BM_KeyOfThreeTypes(benchmark::State& state) {
    Open(state, DemoDatabase(), "PALNA.NA001='02'", 1);
}
BENCHMARK(BM_KeyOfThreeTypes)->Unit(benchmark::kMicrosecond);

void BM_KeyOfHundredThousandTypes(benchmark::State& state) {
    Open(state, LargeDatabase(), "PALNA.NA001='T05000'", 1);
}
BENCHMARK(BM_KeyOfHundredThousandTypes)->Unit(benchmark::kMicrosecond);

void BM_AllOfThreeTypes(benchmark::State& state) {
    Open(state, DemoDatabase(), "", 3);
}
BENCHMARK(BM_AllOfThreeTypes)->Unit(benchmark::kMicrosecond);

void BM_AllOfHundredThousandTypes(benchmark::State& state) {
    Open(state, LargeDatabase(), "", 40);
}
BENCHMARK(BM_AllOfHundredThousandTypes)->Unit(benchmark::kMicrosecond);

// The packet after `before` packets of the list of every type.
void Packet(benchmark::State& state, int before) {
    Browsing browsing(LargeDatabase());
    auto& main = browsing.module->cdsMain;
    for (auto _ : state) {
        state.PauseTiming();
        browsing.module->ReopenWithCondition(main, "", "");
        for (int i = 1; i < before; ++i) {
            main.GetNextPacket();
        }
        state.ResumeTiming();
        if (main.GetNextPacket() != 40) {
            state.SkipWithError("no full packet");
        }
    }
}

void BM_SecondPacket(benchmark::State& state) {
    Packet(state, 1);
}
BENCHMARK(BM_SecondPacket)->Unit(benchmark::kMicrosecond);

void BM_HundredthPacket(benchmark::State& state) {
    Packet(state, 99);
}
BENCHMARK(BM_HundredthPacket)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    return corvane::bench::RunWithRatios(argc, argv,
                                         {{"BM_KeyOfHundredThousandTypes", "BM_KeyOfThreeTypes", 2.0},
                                          {"BM_AllOfHundredThousandTypes", "BM_AllOfThreeTypes", 3.0},
                                          {"BM_HundredthPacket", "BM_SecondPacket", 2.0}});
}
