// Benchmarks of the data grid, each against a baseline of the same run:
// painting one screen of a 100,000-line grid at line 99,000 against at line
// 0 (the cost must not grow with the position); painting one screen of our
// grid against a plain QTableView over a trivial model showing the same
// strings; appending and posting a line at the end of 100,000 lines against
// at the end of 100 lines.

#include "module/controls/FDBGrid.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/ui/Application.h"

#include "tests/bench/BenchMain.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace corvane::controls {
namespace {

constexpr int kLines = 100000;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::string Code(int line) { return "B" + std::to_string(100000 + line); }
// Texts of equal length on every line, so that the position alone differs.
std::string Name(int line) {
    char text[32];
    std::snprintf(text, sizeof text, "Line %06d allowance", line);
    return text;
}
double Amount(int line) { return (line % 1000) * 1.25; }

// A detail dataset of `lines` lines shown in a TFDBGrid.
struct GridOver {
    explicit GridOver(int lines) {
        dataSet.AddField("NB001", data::FieldType::String, 10);
        dataSet.AddField("NB002", data::FieldType::String, 40);
        dataSet.AddField("NB003", data::FieldType::Float);
        dataSet.AddField("NB004", data::FieldType::String, 1);
        dataSet.CreateDataSet();
        dataSet.DisableControls();
        for (int line = 0; line < lines; ++line) {
            dataSet.Append();
            dataSet.Fields(0).SetAsString(Code(line));
            dataSet.Fields(1).SetAsString(Name(line));
            dataSet.Fields(2).SetAsFloat(Amount(line));
            dataSet.Fields(3).SetAsString(line % 2 ? "Y" : "N");
            dataSet.Post();
        }
        dataSet.EnableControls();
        dataSet.First();
        source.SetDataSet(&dataSet);
        grid = std::make_unique<TFDBGrid>();
        grid->resize(kWidth, kHeight);
        grid->SetDataSource(&source);
        grid->show();
    }
    void PaintScreen(QImage& image) { grid->viewport()->render(&image); }

    data::DataSet dataSet{"cdsBody1"};
    data::DataSource source;
    std::unique_ptr<TFDBGrid> grid;
};

// Built once and left to the end of the process: widgets must not be freed
// after the application object.
GridOver& LargeGrid() {
    static GridOver* grid = new GridOver(kLines);
    return *grid;
}

void PaintAt(benchmark::State& state, int line) {
    GridOver& f = LargeGrid();
    f.dataSet.SetRecNo(line + 1);
    f.grid->scrollTo(f.grid->Model().index(line, 0), QAbstractItemView::PositionAtTop);
    QImage image(f.grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        f.PaintScreen(image);
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_PaintScreenAtLine0(benchmark::State& state) { PaintAt(state, 0); }
BENCHMARK(BM_PaintScreenAtLine0)->Unit(benchmark::kMicrosecond);

void BM_PaintScreenAtLine99000(benchmark::State& state) { PaintAt(state, 99000); }
BENCHMARK(BM_PaintScreenAtLine99000)->Unit(benchmark::kMicrosecond);

// The same strings from a model that only indexes a vector.
class PlainModel : public QAbstractTableModel {
public:
    PlainModel() {
        for (int line = 0; line < kLines; ++line) {
            m_rows.push_back({QString::fromStdString(Code(line)), QString::fromStdString(Name(line)),
                              QString::number(Amount(line), 'f', 2), line % 2 ? "Y" : "N"});
        }
    }
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(m_rows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override {
        return role == Qt::DisplayRole ? QVariant(m_rows[static_cast<size_t>(index.row())][index.column()]) : QVariant();
    }

private:
    std::vector<std::array<QString, 4>> m_rows;
};

void BM_PaintScreenPlainTableView(benchmark::State& state) {
    static PlainModel* model = new PlainModel;
    QTableView view;
    view.resize(kWidth, kHeight);
    view.setModel(model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(LargeGrid().grid->RowHeight());
    for (int c = 0; c < 4; ++c) {
        view.setColumnWidth(c, LargeGrid().grid->columnWidth(c));
    }
    view.show();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_PaintScreenPlainTableView)->Unit(benchmark::kMicrosecond);

void BM_PaintScreenOurGrid(benchmark::State& state) { PaintAt(state, 0); }
BENCHMARK(BM_PaintScreenOurGrid)->Unit(benchmark::kMicrosecond);

void AppendAndPost(benchmark::State& state, GridOver& f) {
    const int line = f.dataSet.RecordCount();
    for (auto _ : state) {
        f.dataSet.Append();
        f.dataSet.Fields(0).SetAsString(Code(line));
        f.dataSet.Fields(1).SetAsString(Name(line));
        f.dataSet.Fields(2).SetAsFloat(Amount(line));
        f.dataSet.Post();
        state.PauseTiming();
        f.dataSet.Delete();
        state.ResumeTiming();
    }
}

void BM_AppendPostAt100(benchmark::State& state) {
    static GridOver* small = new GridOver(100);
    AppendAndPost(state, *small);
}
BENCHMARK(BM_AppendPostAt100)->Unit(benchmark::kMicrosecond);

void BM_AppendPostAt100000(benchmark::State& state) { AppendAndPost(state, LargeGrid()); }
BENCHMARK(BM_AppendPostAt100000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace corvane::controls

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::ui::Application app(argc, argv);
    return corvane::bench::RunWithRatios(argc, argv,
                                         {{"BM_PaintScreenAtLine99000", "BM_PaintScreenAtLine0", 1.5},
                                          {"BM_PaintScreenOurGrid", "BM_PaintScreenPlainTableView", 3.0},
                                          {"BM_AppendPostAt100000", "BM_AppendPostAt100", 3.0}});
}
