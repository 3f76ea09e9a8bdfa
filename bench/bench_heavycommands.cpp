// The heavy commands of a 9999-node window, as a user gives them: Ctrl+A, Ctrl+C of
// everything (refused), Ctrl+A, Delete (asked first), a large copy that is allowed,
// and the import of a file with a 64 MB node name. Run under
// scripts/with-accessibility-bus the accessibility bus is active, as on most
// desktops, and every selection and text also goes to its bridge ("bus" = 1).

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "RunningProgram.h"
#include "ScratchDirectory.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "forms/UKantrel.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

namespace {

constexpr qint64 kMB = 1 << 20;

// The program with a 9999-node matrix, the grid focused at its first cell.
struct BigWindow {
    ScratchDirectory dir;
    RunningProgram program;

    BigWindow() {
        BENCH_REQUIRE(dir.ready() && program.start());
        // The bridge connects once the event loop runs.
        if (qEnvironmentVariableIsSet("KANTREL_INSIDE_BUS"))
            BENCH_REQUIRE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000));
        window().SEKnoten->setValue(9999);
        window().BAkzeptieren->click();
        BENCH_REQUIRE(grid().cells().colCount() == 10001);
        writeEveryPage();
    }

    // Both copies of the weights written in every page, as after typing or an
    // import: the memory figures then start from the program's real size.
    static void writeEveryPage() {
        for (int r = 0; r < NodeCount(); ++r)
            std::fill(Matrix.row(r), Matrix.row(r) + NodeCount(), 1);
        MatrixAnzeigen();
    }

    TKantrel& window() { return *program.window(); }
    StringGrid& grid() { return *window().SGMatrix; }

    void focusFirstCell() {
        grid().setFocus();
        grid().clearSelection();
        grid().setCurrentCell(2, 2);
        program.boxes.clear();
        QApplication::processEvents();
    }
    void keys(const QKeySequence& sequence) { QTest::keySequence(&grid(), sequence); }
};

BigWindow* big = nullptr;

BigWindow& bigWindow() {
    if (!big) big = new BigWindow;
    return *big;
}

void reportMemory(benchmark::State& state, const MemoryUse& before) {
    const MemoryUse after = MemoryUse::now();
    state.counters["peak_growth_MB"] = double(after.peak - before.resident) / kMB;
    state.counters["peak_MB"] = double(after.peak) / kMB;
    state.counters["bus"] = QAccessible::isActive() ? 1 : 0;
}

// Selects through key or block, then lets the bridge's work run.
void select(benchmark::State& state, const std::function<void(BigWindow&)>& how) {
    BigWindow& w = bigWindow();
    MemoryUse before;
    for (auto _ : state) {
        state.PauseTiming();
        w.focusFirstCell();
        before = MemoryUse::now();
        MemoryUse::resetPeak();
        state.ResumeTiming();
        how(w);
        QApplication::processEvents();
    }
    reportMemory(state, before);
}

void BM_SelectAll(benchmark::State& state) {
    select(state, [](BigWindow& w) { w.keys(QKeySequence::SelectAll); });
    BENCH_REQUIRE(bigWindow().grid().selectedArea() == QRect(2, 2, 9999, 9999));
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// The visible part of the grid.
void BM_BaselineSelectVisible(benchmark::State& state) {
    select(state, [](BigWindow& w) { w.grid().selectArea(QRect(2, 2, 36, 36)); });
}
BENCHMARK(BM_BaselineSelectVisible)->Unit(benchmark::kMillisecond)->Iterations(5);

// A command on a selection, from its key to its answer (a box or the end).
void command(benchmark::State& state, const QRect& area, const QKeySequence& key,
             bool answer = false) {
    BigWindow& w = bigWindow();
    w.program.boxes.answer = answer;
    MemoryUse before;
    for (auto _ : state) {
        state.PauseTiming();
        w.focusFirstCell();
        w.grid().selectArea(area);
        QApplication::processEvents();
        before = MemoryUse::now();
        MemoryUse::resetPeak();
        state.ResumeTiming();
        w.keys(key);
    }
    reportMemory(state, before);
}

void BM_CopyAllRefused(benchmark::State& state) {
    command(state, QRect(2, 2, 9999, 9999), QKeySequence::Copy);
    BENCH_REQUIRE(bigWindow().program.boxes.texts() ==
                  QStringList{"Der markierte Bereich ist zu groß für die Zwischenablage."});
}
BENCHMARK(BM_CopyAllRefused)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Copy3000x3000(benchmark::State& state) {
    command(state, QRect(2, 2, 3000, 3000), QKeySequence::Copy);
    BENCH_REQUIRE(bigWindow().program.boxes.boxes.empty());
}
BENCHMARK(BM_Copy3000x3000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BaselineCopyVisible(benchmark::State& state) {
    command(state, QRect(2, 2, 36, 36), QKeySequence::Copy);
}
BENCHMARK(BM_BaselineCopyVisible)->Unit(benchmark::kMillisecond)->Iterations(5);

// Answered "Nein": the time is the time to the question.
void BM_ClearAllAsks(benchmark::State& state) {
    command(state, QRect(2, 2, 9999, 9999), QKeySequence(Qt::Key_Delete));
    BENCH_REQUIRE(bigWindow().program.boxes.boxes.size() == 1 &&
                  bigWindow().program.boxes.boxes[0].kind == BoxKind::Question);
}
BENCHMARK(BM_ClearAllAsks)->Unit(benchmark::kMillisecond)->Iterations(5);

// Answered "Ja": every cell is cleared.
void BM_ClearAll(benchmark::State& state) {
    command(state, QRect(2, 2, 9999, 9999), QKeySequence(Qt::Key_Delete), true);
    BENCH_REQUIRE(bigWindow().grid().cell(5000, 5000) == QStringLiteral("0"));
}
BENCHMARK(BM_ClearAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// One value pasted into the whole grid, answered "Ja".
void BM_FillAllByPaste(benchmark::State& state) {
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    command(state, QRect(2, 2, 9999, 9999), QKeySequence::Paste, true);
    BENCH_REQUIRE(bigWindow().grid().cell(5000, 5000) == QStringLiteral("7"));
}
BENCHMARK(BM_FillAllByPaste)->Unit(benchmark::kMillisecond)->Iterations(5);

// Writing the grid's storage once.
void BM_BaselineMemsetGrid(benchmark::State& state) {
    BigWindow& w = bigWindow();
    auto& cells = w.grid().integerCells();
    for (auto _ : state) {
        std::memset(cells.values(), 0, cells.valueCount() * sizeof(int32_t));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BaselineMemsetGrid)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BaselineClearVisible(benchmark::State& state) {
    command(state, QRect(2, 2, 36, 36), QKeySequence(Qt::Key_Delete));
}
BENCHMARK(BM_BaselineClearVisible)->Unit(benchmark::kMillisecond)->Iterations(5);

// Node 1's name is 64 MB; the window holds 9999 nodes before.
const QString& hugeNameFile() {
    static const QString name = [] {
        QFile file(QStringLiteral("Data/huge.txt"));
        BENCH_REQUIRE(file.open(QIODevice::WriteOnly));
        file.write("ID:LIST;\r\nLEN:3;\r\n#\r\n#\r\n#\r\n");
        file.write(QByteArray(64 * kMB, 'x'));
        file.write("\r\nB\r\nC\r\n");
        return QStringLiteral("huge");
    }();
    return name;
}

void BM_ImportHugeName(benchmark::State& state) {
    BigWindow& w = bigWindow();
    MemoryUse before;
    for (auto _ : state) {
        state.PauseTiming();
        w.window().RBEx->click();
        w.window().SEKnoten->setValue(9999);
        w.window().BAkzeptieren->click();
        BigWindow::writeEveryPage();
        w.window().RBIm->click();
        w.window().EDatei->setText(hugeNameFile());
        w.program.boxes.clear();
        QApplication::processEvents();
        before = MemoryUse::now();
        MemoryUse::resetPeak();
        state.ResumeTiming();
        QTest::mouseClick(w.window().BImport, Qt::LeftButton);
        // The grid and the names list repaint with the name, and the bridge reads it.
        QApplication::processEvents();
    }
    BENCH_REQUIRE(w.program.boxes.texts() ==
                  QStringList{"Eine Liste der Größe 3 wurde als Matrix importiert!"});
    reportMemory(state, before);
}
BENCHMARK(BM_ImportHugeName)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading the file's bytes and nothing else.
void BM_BaselineReadHugeFile(benchmark::State& state) {
    const QString path = QStringLiteral("Data/") + hugeNameFile() + QStringLiteral(".txt");
    for (auto _ : state) {
        QFile file(path);
        BENCH_REQUIRE(file.open(QIODevice::ReadOnly));
        benchmark::DoNotOptimize(file.readAll().size());
    }
}
BENCHMARK(BM_BaselineReadHugeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         {{"BM_SelectAll", "BM_BaselineSelectVisible"},
                          {"BM_CopyAllRefused", "BM_BaselineCopyVisible"},
                          {"BM_Copy3000x3000", "BM_BaselineCopyVisible"},
                          {"BM_ClearAllAsks", "BM_BaselineClearVisible"},
                          {"BM_ClearAll", "BM_BaselineMemsetGrid"},
                          {"BM_FillAllByPaste", "BM_BaselineMemsetGrid"},
                          {"BM_ImportHugeName", "BM_BaselineReadHugeFile"}},
                         [] { delete big; });
}
