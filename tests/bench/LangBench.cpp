// Converting 10 MB of mixed Chinese text from GB to BIG5 through the
// table-driven function, against iconv alone on the same text: once with
// characters the tables all hold, once with a fifth of the pieces holding a
// character the tables leave to the system conversion, and once with half.

#include "module/lang/CodeTables.h"
#include "platform/sys/CodePage.h"

#include "tests/bench/BenchMain.h"

#include <map>
#include <random>

namespace corvane {
namespace {

// Common characters, punctuation, digits and Latin letters, as business texts
// mix them; with `fallbackPercent` of the pieces holding a character that
// BIG5 has no form of (an enzyme, a dye, a people's name), which the tables
// send to the system conversion.
const std::string& MixedText(int fallbackPercent) {
    static std::map<int, std::string> texts;
    std::string& text = texts[fallbackPercent];
    if (!text.empty()) {
        return text;
    }
    const std::string pieces[] = {codepage::FromUtf8("工资身份类别维护", "936"),
                                  codepage::FromUtf8("员工与公司负担比例，", "936"),
                                  codepage::FromUtf8("津贴与扣款项目：", "936"), "NA001 = '01' ",
                                  codepage::FromUtf8("金额的小数位数及进位方式。", "936"), "12345.67 "};
    const std::string fallbackPieces[] = {codepage::FromUtf8("酶的活性检测费用，", "936"),
                                          codepage::FromUtf8("酞菁颜料采购：", "936"),
                                          codepage::FromUtf8("傈僳族员工津贴", "936")};
    std::mt19937 random(3);
    text.reserve(10u << 20);
    while (text.size() < (10u << 20)) {
        if (static_cast<int>(random() % 100) < fallbackPercent) {
            text += fallbackPieces[random() % std::size(fallbackPieces)];
        } else {
            text += pieces[random() % std::size(pieces)];
        }
    }
    return text;
}

const MappingTables& Tables() {
    static const MappingTables tables = [] {
        MappingTables loaded;
        LoadMappingFile(CORVANE_LANGUAGE_FILE, loaded);
        return loaded;
    }();
    return tables;
}

// The baseline: the platform's iconv conversion from code page 936 to 950,
// through Unicode, with "?" for a character BIG5 lacks. (One direct iconv
// call from CP936 to CP950 stops at the first such character, and restarting
// it after each one costs time in proportion to the rest of the text.)
void BM_IconvAlone(benchmark::State& state) {
    const std::string& text = MixedText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string out = codepage::Convert(text, "936", "950");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IconvAlone)->Arg(0)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_TableDrivenGBToBig5(benchmark::State& state) {
    const std::string& text = MixedText(static_cast<int>(state.range(0)));
    const MappingTables& tables = Tables();
    for (auto _ : state) {
        std::string out = GBToBig5(text, tables);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_TableDrivenGBToBig5)->Arg(0)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace corvane

int main(int argc, char** argv) {
    return corvane::bench::RunWithRatios(argc, argv,
                                         {{"BM_TableDrivenGBToBig5/0", "BM_IconvAlone/0", 2.0},
                                          {"BM_TableDrivenGBToBig5/20", "BM_IconvAlone/20", 2.0},
                                          {"BM_TableDrivenGBToBig5/50", "BM_IconvAlone/50", 2.0}});
}
