// A 50 MB attachment sent to `appserver serve` over the network and fetched
// back, against copying the same file on the local disk (and making the copy
// durable, as the server's commit is); and the server's resident memory
// during the transfer against its memory when idle.

#include "appserver/Database.h"
#include "appserver/ServerClasses.h"
#include "contracts/AttachmentContract.h"
#include "platform/transport/GrpcTransport.h"
#include "workcenter/AttachmentClient.h"

#include "tests/appserver/Daemon.h"
#include "tests/bench/BenchMain.h"
#include "tests/support/TestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace corvane {
namespace {

namespace fs = std::filesystem;
// 50 shifted left by 20 is 52,428,800 bytes, so the constructor's loop writes kFileBytes / (1 <<
// 20) = 50 blocks of 1 MiB.
constexpr size_t kFileBytes = size_t(50) << 20;

struct Site {
    // The members are made before this body runs, so the daemon is already serving the folder when
    // the file is written.
    Site() {
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < kFileBytes / block.size(); ++i) {
            // Only every 64th byte of the block is set, from the block number and the offset, so
            // that each block differs; the other bytes stay zero.
            for (size_t j = 0; j < block.size(); j += 64) {
                block[j] = static_cast<char>(i * 31 + j);
            }
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    test::TempDir dir;
    // Made before the server that serves it.
    std::string folder = [this] {
        fs::create_directories(dir.Folder() + "server/");
        return dir.Folder() + "server/";
    }();
    std::string file = dir.Folder() + "payroll.bin";
    server::Daemon daemon{folder};
};

// A function-local static, made on the first call and shared by all three benchmarks, so there is
// one file and one daemon for the whole run.
Site& TheSite() {
    static Site site;
    return site;
}

void BM_CopyTheFileOnLocalDisk(benchmark::State& state) {
    Site& site = TheSite();
    const std::string copy = site.dir.Folder() + "copy.bin";
    // Each iteration overwrites the previous copy and fsyncs it, so the time includes making the
    // copy durable.
    for (auto _ : state) {
        fs::copy_file(site.file, copy, fs::copy_options::overwrite_existing);
        const int fd = ::open(copy.c_str(), O_RDONLY);
        ::fsync(fd);
        ::close(fd);
    }
    fs::remove(copy);
}
BENCHMARK(BM_CopyTheFileOnLocalDisk)->Unit(benchmark::kMillisecond);

void BM_UploadAndDownloadThroughTheServer(benchmark::State& state) {
    Site& site = TheSite();
    // Connects over loopback to the port the daemon serves.
    auto store = data::GrpcRemote::Connect("127.0.0.1", site.daemon.Port, std::string(contract::attachments::StoreClass),
                                           server::Daemon::DemoLogin());
    host::AttachmentClient client(store, "437");
    if (client.Open("DS", "DEMO", "DEMO", "ROVI18") != 0) {
        state.SkipWithError("the store did not open");
        return;
    }
    client.SetDocument("03", "NA001");
    // Taken before any transfer, as the idle figure that growth is measured from.
    const long idleKb = site.daemon.ResidentKb();
    long peakKb = idleKb;
    // Called on each progress report of both transfers; peakKb keeps the largest reading over
    // every iteration.
    const host::TransferProgress sample = [&](int64_t, int64_t) {
        peakKb = std::max(peakKb, site.daemon.ResidentKb());
        return true;
    };
    const std::string fetched = site.dir.Folder() + "fetched.bin";
    for (auto _ : state) {
        // Upload and download are timed; the removal is paused out, so the store does not grow
        // from one iteration to the next.
        const int64_t seqNo = client.Upload(site.file, {}, 0, sample);
        client.Download(seqNo, fetched, sample);
        state.PauseTiming();
        client.Remove(seqNo);
        state.ResumeTiming();
    }
    fs::remove(fetched);
    // For example, a peak of 150,000 KB against an idle 80,000 KB gives 70,000 / 1024 ≈ 68.4 MB,
    // above the target of 64.
    const double growthMb = double(peakKb - idleKb) / 1024.0;
    state.counters["server_growth_mb"] = growthMb;
    // The library calls this function more than once, so the static keeps the figure to one
    // report.
    static bool reported = false;
    if (!reported) {
        reported = true;
        bench::ReportFigure("server memory during a 50 MB transfer, MB more than idle", growthMb, 64);
    }
}
BENCHMARK(BM_UploadAndDownloadThroughTheServer)->Unit(benchmark::kMillisecond);

// The same transfer with the store made in this process over the same database: what the network adds.
void BM_UploadAndDownloadInProcess(benchmark::State& state) {
    Site& site = TheSite();
    // Registers the store classes over the daemon's folder, so CreateOleObject makes the store in
    // this process over the same databases.
    server::RegisterServerClasses(server::FolderDatabases(site.folder));
    host::AttachmentClient client(CreateOleObject(contract::attachments::StoreClass), "437");
    if (client.Open("DS", "DEMO", "DEMO", "ROVI18") != 0) {
        state.SkipWithError("the store did not open");
        return;
    }
    client.SetDocument("02", "NA001");
    const std::string fetched = site.dir.Folder() + "fetched-here.bin";
    for (auto _ : state) {
        // No progress callback here, so no memory is sampled.
        const int64_t seqNo = client.Upload(site.file);
        client.Download(seqNo, fetched);
        state.PauseTiming();
        client.Remove(seqNo);
        state.ResumeTiming();
    }
    fs::remove(fetched);
}
BENCHMARK(BM_UploadAndDownloadInProcess)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    // Prints the median server time over the median local copy time, with 4.0 as its target.
    return corvane::bench::RunWithRatios(
        argc, argv, {{"BM_UploadAndDownloadThroughTheServer", "BM_CopyTheFileOnLocalDisk", 4.0}});
}
