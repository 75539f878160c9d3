// Exporting 100,000 lines of identity types with their lines through the
// identity-type data module (its own cursor over the lines, the texts as the
// window shows them, the plain workbook file), against writing the same
// cells with libxlsxwriter directly; and the memory the export takes for
// 100,000 lines against 1,000 lines (the rows go to disk as they are written,
// so it should not grow with them).

#include "appserver/AppServer.h"
#include "appserver/CompanySchema.h"
#include "appserver/Database.h"
#include "module/programs/rovi18/Rovi18CD.h"
#include "module/util/DocumentOpener.h"
#include "platform/dataset/ClientDataSet.h"

#include "tests/bench/BenchMain.h"
#include "tests/bench/QuietOwner.h"

#include <xlsxwriter.h>

#include <malloc.h>

#include <algorithm>
#include <filesystem>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Builds one database with ten types of 10,000 lines each and a small type S1 of 1,000 lines. It
// then times the data module's export of the ten types against writing the same cells, read out
// beforehand, with libxlsxwriter in constant-memory mode. It also measures the heap the export
// adds for S1 against the ten types. Folder and Database are built on their first call and shared
// by every benchmark, while each benchmark opens its own module through Opened. BenchSite samples
// the heap only inside the export's dialog and progress callbacks, so the peak it keeps is only as
// fine as those calls.
constexpr int kTypes = 10;
// Each B type gets lines numbered '0000' to '9999' by printf('%04d'); S1 takes only the first
// 1,000 of them.
constexpr int kLinesPerType = 10000;

// Bytes the heap holds now (small blocks and mapped ones).
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts bytes in allocated arena chunks and hblkhd bytes in mapped blocks, so free
    // memory the heap keeps is left out.
    return info.uordblks + info.hblkhd;
}

// Answers No, shows no progress; with sampling, keeps the most heap seen at each row.
class BenchSite : public IExportSite {
  public:
    explicit BenchSite(std::string profile) : m_profile(std::move(profile)) {}
    std::string ProfilePath() const override { return m_profile; }
    int ShowConvertedDialog(std::string_view, ui::MsgDlgType, const std::vector<ui::MsgDlgBtn>&) override {
        Sample();
        return ui::mrNo;
    }
    void ShowPlainMessage(std::string_view) override {}
    void StartProgress(std::string_view, int, int) override { Sample(); }
    void StepProgress() override { Sample(); }
    void FinishProgress() override { Sample(); }
    std::vector<std::string> DropDownItems(const data::DataSet& dataSet, std::string_view name) const override {
        // Only fields of cdsBody1 get choice lists, from TdmRovi18::ChoiceItems; any other dataset
        // gets an empty list.
        return dataSet.Name() == "cdsBody1" ? TdmRovi18::ChoiceItems(name) : std::vector<std::string>();
    }
    bool Sampling = false;
    size_t Peak = 0;

  private:
    void Sample() {
        if (Sampling) {
            // Sampling stays false in the timed benchmark, so there every callback returns without
            // reading the heap.
            Peak = std::max(Peak, HeapInUse());
        }
    }
    std::string m_profile;
};

const fs::path& Folder() {
    // The folder is wiped and recreated on the first call only; later calls return the same path,
    // so files of an earlier run are gone before anything is written.
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / "corvane-bench-export";
        fs::remove_all(made);
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

const std::string& Database() {
    static const std::string path = [] {
        const std::string file = (Folder() / "export.db").string();
        server::InitDemoDatabase(file);
        server::Database db(file);
        std::string types;
        for (int t = 0; t < kTypes; ++t) {
            // With three types this builds "('B0','bench',0),('B1','bench',0),('B2','bench',0)";
            // the comma goes only before the second and later tuples.
            types += std::string(types.empty() ? "" : ",") + "('B" + std::to_string(t) + "','bench',0)";
        }
        db.Exec("INSERT INTO PALNA (NA001, NA002, FLAG) VALUES " + types + ",('S1','small',0)");
        // The recursive CTE yields i from 0 to kLinesPerType - 1, joined with every B type for all
        // values and with S1 only below 1,000, so one statement inserts 100,000 plus 1,000 lines.
        db.Exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kLinesPerType - 1) +
                ") INSERT INTO PALNB (NB001, NB002, NB003, NB004, NB005, NB006, NB008, NB007, FLAG) "
                "SELECT t.NA001, printf('%04d', n.i), 0.1, 0.25, '01', '2', '0', 'line ' || n.i, 0 "
                "FROM n, PALNA t WHERE t.NA001 LIKE 'B%' OR (t.NA001 = 'S1' AND n.i < 1000)");
        return file;
    }();
    return path;
}

// The identity-type module with the types of `condition` and their lines read.
std::unique_ptr<TdmRovi18> Opened(IDataModuleOwner& window, const std::string& condition) {
    const std::string path = Database();
    // The server's path callback ignores its argument and always answers with the bench database.
    auto appServer = std::make_shared<server::AppServer>([path](const std::string&) { return path; });
    appServer->Connect(VarArrayOf({"ROVI18", "DS", "DEMO", "DEMO", true, false}));
    auto module = std::make_unique<TdmRovi18>(nullptr, &window);
    module->AppServer = Variant(std::static_pointer_cast<Dispatch>(appServer));
    module->SetMasterKey("NA001");
    module->cdsMain.SetRemoteServer(appServer);
    // Both share fields get a percent edit mask before the types are opened.
    for (const char* share : {"NB003", "NB004"}) {
        module->cdsBody1.FieldByName(share).SetEditMask("###.##%;1; ");
    }
    module->ReopenWithCondition(module->cdsMain, condition, "");
    return module;
}

void RemoveExports() {
    fs::remove_all(Folder() / "profile");
}

void BM_ExportLinesThroughTheDataModule(benchmark::State& state) {
    bench::QuietOwner window;
    auto module = Opened(window, "NA001 LIKE 'B%'");
    BenchSite site((Folder() / "profile").string());
    for (auto _ : state) {
        // A failed export marks the run skipped, but the loop still goes on.
        if (!module->ExportMasterDetailToXlsFile(module->cdsMain, module->cdsBody1, site)) {
            state.SkipWithError("the export failed");
        }
        // Removing the written files stays out of the timing, and each round then writes into an
        // empty profile folder.
        state.PauseTiming();
        RemoveExports();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportLinesThroughTheDataModule)->Unit(benchmark::kMillisecond);

// The baseline: the same cells, read out of the module beforehand, written by the library itself.
void BM_WriteTheCellsWithLibxlsxwriter(benchmark::State& state) {
    bench::QuietOwner window;
    auto module = Opened(window, "NA001 LIKE 'B%'");
    // All cells are read before the loop, so the timed part holds only the writing.
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<double>> numbers;
    data::DataSet& master = module->cdsMain;
    data::DataSet& lines = module->cdsBody1;
    const char* textFields[] = {"NB002", "NB002C", "NB005", "NB005C", "NB006", "NB008", "NB007"};
    for (master.First(); !master.Eof(); master.Next()) {
        for (lines.First(); !lines.Eof(); lines.Next()) {
            std::vector<std::string>& row = texts.emplace_back();
            row.push_back(master.FieldByName("NA001").AsString());
            for (const char* name : textFields) {
                row.push_back(lines.FieldByName(name).AsString());
            }
            numbers.push_back({lines.FieldByName("NB003").AsFloat(), lines.FieldByName("NB004").AsFloat()});
        }
    }
    const std::string file = (Folder() / "direct.xlsx").string();
    for (auto _ : state) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(book, "ROVI18");
        for (int c = 0; c < 10; ++c) {
            worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), "heading", nullptr);
        }
        for (size_t r = 0; r < texts.size(); ++r) {
            const auto row = static_cast<lxw_row_t>(r + 1);
            for (size_t c = 0; c < texts[r].size(); ++c) {
                // Text c keeps its column below 3 and moves two to the right from 3 on, leaving
                // columns 3 and 4 to the numbers; so text 3 lands in column 5 and text 7, the
                // last, in column 9.
                worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c < 3 ? c : c + 2), texts[r][c].c_str(),
                                       nullptr);
            }
            worksheet_write_number(sheet, row, 3, numbers[r][0], nullptr);
            worksheet_write_number(sheet, row, 4, numbers[r][1], nullptr);
        }
        // workbook_close returns the library's error code, checked once per round.
        if (workbook_close(book) != LXW_NO_ERROR) {
            state.SkipWithError("the workbook was not written");
        }
    }
    fs::remove(file);
}
BENCHMARK(BM_WriteTheCellsWithLibxlsxwriter)->Unit(benchmark::kMillisecond);

// The heap an export adds at its peak, for the types of a condition.
double ExportGrowth(const std::string& condition) {
    bench::QuietOwner window;
    auto module = Opened(window, condition);
    BenchSite site((Folder() / "profile").string());
    // The heap is trimmed before the reading taken as the baseline.
    malloc_trim(0);
    const size_t before = HeapInUse();
    site.Sampling = true;
    // Starting the peak at the baseline makes the growth zero when no sample rises above it, so
    // the subtraction cannot wrap.
    site.Peak = before;
    module->ExportMasterDetailToXlsFile(module->cdsMain, module->cdsBody1, site);
    RemoveExports();
    return static_cast<double>(site.Peak - before);
}

void BM_MemoryOfTheExport(benchmark::State& state) {
    double ratio = 0;
    for (auto _ : state) {
        const double small = ExportGrowth("NA001 = 'S1'");
        const double large = ExportGrowth("NA001 LIKE 'B%'");
        // small is floored at one byte so that a zero growth does not divide by zero; 2,000,000
        // bytes against 1,800,000 gives about 1.11.
        ratio = large / std::max(small, 1.0);
        state.counters["small_bytes"] = small;
        state.counters["large_bytes"] = large;
    }
    state.counters["memory_ratio"] = ratio;
    // The static flag lets the figure be reported once per process even if the benchmark is run
    // again.
    static bool reported = false;
    if (!reported) {
        reported = true;
        bench::ReportFigure("peak memory of exporting 100,000 lines / of exporting 1,000 lines", ratio, 1.2);
    }
}
// One iteration is enough, since each measurement opens its own module and exports once.
BENCHMARK(BM_MemoryOfTheExport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    // The opener, which returns true for every path, stays in place for the whole run.
    corvane::ScopedDocumentOpener opener([](const std::string&) { return true; });
    // The pair names the export through the module and its libxlsxwriter baseline, with 1.5 as
    // their ratio's limit.
    return corvane::bench::RunWithRatios(
        argc, argv, {{"BM_ExportLinesThroughTheDataModule", "BM_WriteTheCellsWithLibxlsxwriter", 1.5}});
}
