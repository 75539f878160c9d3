// Benchmarks of the dataset engine, each against a baseline of the same run:
// opening a packet of 100,000 rows by 20 columns and reading every field
// against decoding it into plain rows; the memory of the open dataset against
// the raw bytes of its values; building and encoding the delta of 10,000
// changed rows against encoding a packet of the same rows; editing and
// posting the master of a document with 100,000 lines against one with 10;
// posting a line with 100,000 masters sorted by a text field against
// unsorted; going to a bookmark at row 99,000 against one at row 10.

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataPacket.h"

#include "tests/bench/BenchMain.h"

#include <random>

namespace corvane::data {
namespace {

// Builds the test data once and times the dataset engine on it. WideLayout gives the 20 columns,
// Value fills them from a seeded generator, and WidePacket and ChangedDataSet keep their results
// in statics that the benchmarks share. DocumentLayout and DocumentPacket nest lines inside each
// master through a dataset-typed field, and Document opens the master and binds the body to that
// field. main passes each measured benchmark with its baseline and a ratio to RunWithRatios.
constexpr int kRows = 100000;

// Columns are named C0 to C19 by position, so C1 is the 20-character string and C8 the first
// float; eight strings, six floats, three integers, a small integer, a date and a boolean.
std::vector<FieldDef> WideLayout() {
    std::vector<FieldDef> defs;
    const std::pair<FieldType, int> columns[] = {
        {FieldType::String, 10},  {FieldType::String, 20}, {FieldType::String, 40},  {FieldType::String, 2},
        {FieldType::String, 4},   {FieldType::String, 6},  {FieldType::String, 17},  {FieldType::String, 17},
        {FieldType::Float, 0},    {FieldType::Float, 0},   {FieldType::Float, 0},    {FieldType::Float, 0},
        {FieldType::Float, 0},    {FieldType::Float, 0},   {FieldType::Integer, 0},  {FieldType::Integer, 0},
        {FieldType::Integer, 0},  {FieldType::SmallInt, 0}, {FieldType::Date, 0},    {FieldType::Boolean, 0},
    };
    int i = 0;
    for (const auto& [type, size] : columns) {
        defs.push_back({"C" + std::to_string(i++), type, size, false, false, {}});
    }
    return defs;
}

// Never returns a null variant, so every cell of a generated packet holds a value; the values
// depend on the order of the calls to `random`.
Variant Value(const FieldDef& def, int row, std::mt19937& random) {
    switch (def.Type) {
    case FieldType::String: {
        // Length is 2 plus a draw below Size, then clamped to 1..Size: for Size 10 a draw of 9
        // gives 11, clamped to 10; for Size 2 every draw gives 2 or 3, so the length is always 2.
        const int length = std::max(1, std::min(def.Size, 2 + static_cast<int>(random() % static_cast<unsigned>(def.Size))));
        std::string text(static_cast<size_t>(length), 'a');
        for (char& c : text) {
            c = static_cast<char>('A' + random() % 26);
        }
        return Variant(std::move(text));
    }
    case FieldType::Float:
        // Whole hundredths from 0 to 999.99.
        return Variant(static_cast<double>(random() % 100000) / 100.0);
    case FieldType::Integer:
        // Grows with the row, so integers rise roughly in row order with a spread of up to 999.
        return Variant(row * 7 + static_cast<int>(random() % 1000));
    case FieldType::SmallInt:
        return Variant(static_cast<int>(random() % 1000));
    case FieldType::Date:
        return Variant::FromDate(36000.0 + random() % 9000);
    default:
        // The boolean column, and any other type, gets the low bit of a draw.
        return Variant((random() & 1) != 0);
    }
}

// Made on first call and kept for the process, so every benchmark reads the same 100,000-row
// packet; the fixed seed 7 and the row-by-row, column-by-column order keep its contents the same
// on each run.
const std::string& WidePacket() {
    static const std::string packet = [] {
        const auto defs = WideLayout();
        PacketWriter writer(defs);
        std::mt19937 random(7);
        for (int row = 0; row < kRows; ++row) {
            writer.AddRow();
            for (size_t col = 0; col < defs.size(); ++col) {
                writer.Set(static_cast<int>(col), Value(defs[col], row, random));
            }
        }
        return writer.Finish();
    }();
    return packet;
}

// The baseline does the same decoding without a dataset, cursor or field objects; DoNotOptimize on
// the rows keeps the decode from being dropped.
void BM_DecodeIntoPlainRows(benchmark::State& state) {
    const std::string& packet = WidePacket();
    for (auto _ : state) {
        PacketReader reader(packet);
        auto rows = reader.ReadAsVariants();
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_DecodeIntoPlainRows)->Unit(benchmark::kMillisecond);

void BM_OpenDataSetAndReadEveryField(benchmark::State& state) {
    const std::string& packet = WidePacket();
    for (auto _ : state) {
        DataSet ds("wide");
        ds.SetData(packet);
        // The field references are taken once, outside the row loop, so the loop times only moving
        // the cursor and reading values.
        std::vector<Field*> fields;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            fields.push_back(&ds.Fields(i));
        }
        size_t seen = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            for (Field* field : fields) {
                Variant value = field->Value();
                // Counting non-null values gives the reads a result that DoNotOptimize can hold.
                seen += value.IsNull() ? 0 : 1;
            }
        }
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_OpenDataSetAndReadEveryField)->Unit(benchmark::kMillisecond);

void BM_MemoryOfOpenDataSet(benchmark::State& state) {
    const std::string& packet = WidePacket();
    double ratio = 0;
    for (auto _ : state) {
        DataSet ds("wide");
        ds.SetData(packet);
        // Raw size is what the values alone take: fixed-width types count their width, the rest
        // their stored bytes.
        const RowStore& store = *ds.Store();
        size_t raw = 0;
        for (uint32_t row = 0; row < store.RowCount(); ++row) {
            for (int col = 0; col < store.ColumnCount(); ++col) {
                if (store.IsNull(row, col)) {
                    continue;
                }
                const FieldType type = store.Defs()[static_cast<size_t>(col)].Type;
                // A FixedWidth of zero marks a variable-width type here, whose bytes are measured
                // instead.
                raw += FixedWidth(type) ? static_cast<size_t>(FixedWidth(type)) : store.GetBytes(row, col).size();
            }
        }
        // Held memory adds the row store's allocation to the row-index vectors counted as uint32_t
        // entries: TopRows by capacity, the view by size.
        const size_t held = store.AllocatedBytes() + ds.Shared()->TopRows.capacity() * sizeof(uint32_t) +
                            ds.ViewSize() * sizeof(uint32_t);
        // For example, 30 MB held over 20 MB of raw values gives 1.5.
        ratio = static_cast<double>(held) / static_cast<double>(raw);
    }
    state.counters["memory_ratio"] = ratio;
    // The figure is reported once per process even if the benchmark function is run again.
    static bool reported = false;
    if (!reported) {
        reported = true;
        bench::ReportFigure("memory of the open dataset / raw bytes of its values", ratio, 1.5);
    }
}
BENCHMARK(BM_MemoryOfOpenDataSet)->Unit(benchmark::kMillisecond)->Iterations(1);

constexpr int kChanged = 10000;

// A dataset of 10,000 rows, every one of them edited.
DataSet& ChangedDataSet() {
    // Static, and filled only while inactive, so both encoding benchmarks share one dataset of
    // 10,000 rows built once with seed 11.
    static DataSet ds("changed");
    if (!ds.Active()) {
        const auto defs = WideLayout();
        PacketWriter writer(defs);
        std::mt19937 random(11);
        for (int row = 0; row < kChanged; ++row) {
            writer.AddRow();
            for (size_t col = 0; col < defs.size(); ++col) {
                writer.Set(static_cast<int>(col), Value(defs[col], row, random));
            }
        }
        ds.SetData(writer.Finish());
        // Each row is edited and posted, so every row carries a change in C1 and C8 for the delta.
        for (ds.First(); !ds.Eof(); ds.Next()) {
            ds.Edit();
            ds.FieldByName("C1").SetAsString("changed");
            ds.FieldByName("C8").SetAsFloat(1.5);
            ds.Post();
        }
    }
    return ds;
}

void BM_EncodePacketOfTheRows(benchmark::State& state) {
    DataSet& ds = ChangedDataSet();
    for (auto _ : state) {
        // The baseline encodes the same store rows, listed by TopRows, as a plain packet.
        std::string packet = EncodeStoreRows(*ds.Store(), ds.Shared()->TopRows);
        benchmark::DoNotOptimize(packet.data());
    }
}
BENCHMARK(BM_EncodePacketOfTheRows)->Unit(benchmark::kMillisecond);

void BM_BuildAndEncodeDelta(benchmark::State& state) {
    DataSet& ds = ChangedDataSet();
    for (auto _ : state) {
        std::string bytes = EncodeStoreDelta(*ds.Store(), ds.Shared()->TopRows);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_BuildAndEncodeDelta)->Unit(benchmark::kMillisecond);

// ---- masters with lines ----

std::vector<FieldDef> DocumentLayout() {
    // The lines are a nested dataset field; its sub-definitions are the line columns, and NB001
    // repeats the master's key.
    FieldDef lines{"qryBody", FieldType::DataSet, 0, false, false,
                   {{"NB001", FieldType::String, 10, false, false, {}},
                    {"NB002", FieldType::String, 4, false, false, {}},
                    {"NB003", FieldType::String, 20, false, false, {}},
                    {"NB004", FieldType::Float, 0, false, false, {}},
                    {"FLAG", FieldType::Float, 0, false, false, {}}}};
    return {{"NA001", FieldType::String, 10, false, false, {}},
            {"NA002", FieldType::String, 20, false, false, {}},
            {"FLAG", FieldType::Float, 0, false, false, {}},
            lines};
}

// `masters` documents named at random; the first one holds `lines` lines, the others one each.
std::string DocumentPacket(int masters, int lines) {
    // Keys are 1000000 plus the index, so they stay unique and ascending as text, while NA002
    // holds 12 random letters from seed 5, so sorting by name scatters that order.
    const auto defs = DocumentLayout();
    PacketWriter writer(defs);
    std::mt19937 random(5);
    for (int m = 0; m < masters; ++m) {
        writer.AddRow();
        const std::string key = std::to_string(1000000 + m);
        writer.Set(0, Variant(key));
        std::string name(12, 'a');
        for (char& c : name) {
            c = static_cast<char>('A' + random() % 26);
        }
        writer.Set(1, Variant(name));
        writer.Set(2, Variant(0.0));
        PacketWriter& body = writer.Lines(3);
        for (int l = 0; l < (m == 0 ? lines : 1); ++l) {
            body.AddRow();
            body.Set(0, Variant(key));
            body.Set(1, Variant(std::to_string(1000 + l % 9000)));
            body.Set(2, Variant(std::string("Line text")));
            body.Set(3, Variant(0.5));
            body.Set(4, Variant(0.0));
        }
    }
    return writer.Finish();
}

// The body is bound only after SetData, because the qryBody field exists once the packet is open;
// it then shows the lines nested in the master.
struct Document {
    DataSet master{"cdsMain"};
    DataSet body{"cdsBody1"};
    explicit Document(const std::string& packet, const std::string& order = {}) {
        master.SetData(packet);
        // PostALine passes an empty order for its unsorted case and NA002 for its sorted one.
        master.SetIndexFieldNames(order);
        body.SetDataSetField(&master.FieldByName("qryBody"));
        body.Open();
    }
};

void EditAndPostTheMaster(benchmark::State& state, int lines) {
    // Two masters, only the first holding the lines under test, the other holding one.
    Document doc(DocumentPacket(2, lines));
    Field& name = doc.master.FieldByName("NA002");
    int i = 0;
    for (auto _ : state) {
        doc.master.Edit();
        // Alternating the text makes each Post write a value that differs from the one before: odd
        // i writes "Edited", even i writes "Edited again".
        name.SetAsString(++i % 2 ? "Edited" : "Edited again");
        doc.master.Post();
    }
}

void BM_EditPostMasterWith10Lines(benchmark::State& state) { EditAndPostTheMaster(state, 10); }
BENCHMARK(BM_EditPostMasterWith10Lines)->Unit(benchmark::kMicrosecond);

void BM_EditPostMasterWith100000Lines(benchmark::State& state) { EditAndPostTheMaster(state, 100000); }
BENCHMARK(BM_EditPostMasterWith100000Lines)->Unit(benchmark::kMicrosecond);

// A line is edited and posted, then the master is read as a grid would.
void PostALine(benchmark::State& state, const std::string& order) {
    // Built once and shared by the sorted and unsorted runs; each of the 100,000 masters holds 5
    // lines.
    static const std::string packet = DocumentPacket(100000, 5);
    Document doc(packet, order);
    // A master in the middle of the 100,000, so its position is away from either end.
    doc.master.SetRecNo(50000);
    Field& share = doc.body.FieldByName("NB004");
    int i = 0;
    size_t seen = 0;
    for (auto _ : state) {
        doc.body.Edit();
        share.SetAsFloat(++i);
        doc.body.Post();
        // Reading the count and a field of the master after each post is the grid's read; the
        // running sum gives DoNotOptimize a result.
        seen += static_cast<size_t>(doc.master.RecordCount()) + doc.master.FieldByName("NA002").AsString().size();
    }
    benchmark::DoNotOptimize(seen);
}

void BM_PostLineWith100000MastersUnsorted(benchmark::State& state) { PostALine(state, ""); }
BENCHMARK(BM_PostLineWith100000MastersUnsorted)->Unit(benchmark::kMicrosecond);

void BM_PostLineWith100000MastersSortedByText(benchmark::State& state) { PostALine(state, "NA002"); }
BENCHMARK(BM_PostLineWith100000MastersSortedByText)->Unit(benchmark::kMicrosecond);

// ---- bookmarks ----

void GotoBookmarkAt(benchmark::State& state, int recNo) {
    DataSet ds("wide");
    ds.SetData(WidePacket());
    ds.SetRecNo(recNo);
    // The bookmark is taken at the row under test and the cursor is moved to the first row, so the
    // first jump starts away from it.
    const Bookmark mark = ds.GetBookmark();
    ds.First();
    for (auto _ : state) {
        ds.GotoBookmark(mark);
        benchmark::DoNotOptimize(ds.RecNo());
    }
}

void BM_GotoBookmarkAtRow10(benchmark::State& state) { GotoBookmarkAt(state, 10); }
BENCHMARK(BM_GotoBookmarkAtRow10)->Unit(benchmark::kMicrosecond);

void BM_GotoBookmarkAtRow99000(benchmark::State& state) { GotoBookmarkAt(state, 99000); }
BENCHMARK(BM_GotoBookmarkAtRow99000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane::data

// Each entry names the measured benchmark, then its baseline, then a ratio.
int main(int argc, char** argv) {
    return corvane::bench::RunWithRatios(argc, argv,
                                         {{"BM_OpenDataSetAndReadEveryField", "BM_DecodeIntoPlainRows", 2.0},
                                          {"BM_BuildAndEncodeDelta", "BM_EncodePacketOfTheRows", 2.0},
                                          {"BM_EditPostMasterWith100000Lines", "BM_EditPostMasterWith10Lines", 2.0},
                                          {"BM_PostLineWith100000MastersSortedByText",
                                           "BM_PostLineWith100000MastersUnsorted", 1.5},
                                          {"BM_GotoBookmarkAtRow99000", "BM_GotoBookmarkAtRow10", 2.0}});
}
