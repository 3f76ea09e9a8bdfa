// The recovery journal beside the editing of a 9999-node matrix grid: typing and
// pasting with and without it, the longest the GUI thread spends on it while a
// grid with every cell written is journaled, the journal's disk use beside the list
// exchange file of the same graph, the memory it takes beside the grid, and the
// time to bring that grid back.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <memory>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "exchange/BodyFormat.h"
#include "exchange/ExchangeCommands.h"
#include "recovery/JournalFolder.h"
#include "recovery/JournalRestore.h"
#include "recovery/RecoveryJournal.h"
#include "toolkit/MessageBox.h"
#include "toolkit/StringGrid.h"

namespace {

QTemporaryDir* scratch = nullptr;

std::string journalPath(const char* name) {
    return scratch->filePath(QString::fromUtf8(name)).toStdString();
}

long long fileSize(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// The matrix grid at 9999 nodes, as the main window has it, with or without its
// journal.
struct EditedGrid {
    StringGrid grid{std::make_unique<IntegerCells>(2, 2)};
    GridBinding binding{cells(), nullptr};
    std::unique_ptr<RecoveryJournal> journal;

    EditedGrid() {
        grid.setDefaultColWidth(32);
        grid.setDefaultRowHeight(16);
        grid.resize(585, 585);
        MatrixInitialisieren(kMaxNodes);
        MatrixNullen();
        grid.show();
        grid.activateWindow();
        BENCH_REQUIRE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
    }
    IntegerCells& cells() { return static_cast<IntegerCells&>(grid.cells()); }
    void journalOn(bool on) {
        if (on && !journal) {
            journal = std::make_unique<RecoveryJournal>(cells(), journalPath("typing"),
                                                        OwnJournalOwner());
            // The whole grid goes into a new journal first, once.
            journal->journalAll();
            journal->flush();
        }
        if (!on) journal.reset();
    }
};

EditedGrid* edited = nullptr;
EditedGrid& editedGrid() {
    if (!edited) edited = new EditedGrid;
    return *edited;
}

// Twenty cells typed and committed with Enter, through the keys; with the journal,
// its GUI thread's share of them copied as well.
void typing(benchmark::State& state, bool withJournal) {
    // A grid of its own, so that both runs start alike.
    EditedGrid w;
    w.journalOn(withJournal);
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i, ++round) {
            w.grid.setFocus();
            w.grid.setCurrentCell(2 + (round * 37) % 9999, 2 + (round * 101) % 9999);
            for (const QChar ch : QString::number(round % 1000))
                QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QApplication::processEvents();
        if (w.journal) w.journal->copyMarked();
    }
    BENCH_REQUIRE(w.grid.cell(2 + (37 % 9999), 2 + 101) == QStringLiteral("1"));
}
void BM_TypingWithoutJournal(benchmark::State& state) {
    typing(state, false);
}
void BM_TypingWithJournal(benchmark::State& state) {
    typing(state, true);
}
BENCHMARK(BM_TypingWithoutJournal)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TypingWithJournal)->Unit(benchmark::kMillisecond)->MinTime(1.0);

const QString& blockText() {
    static const QString text = [] {
        QString out;
        for (int r = 0; r < 1000; ++r) {
            for (int c = 0; c < 1000; ++c) {
                if (c > 0) out += u'\t';
                out += QString::number((r * 31 + c * 17) % 1000 - (c % 10 == 0 ? 500 : 0));
            }
            out += u'\n';
        }
        return out;
    }();
    return text;
}

// A paste of 1000 x 1000 weights.
void paste(benchmark::State& state, bool withJournal) {
    EditedGrid w;
    w.journalOn(withJournal);
    QGuiApplication::clipboard()->setText(blockText());
    for (auto _ : state) {
        w.grid.undoStack().clear();
        w.grid.setCurrentCell(2, 2);
        w.grid.paste();
        QApplication::processEvents();
        if (w.journal) w.journal->copyMarked();
    }
    BENCH_REQUIRE(w.grid.cell(3, 2) == QStringLiteral("17"));
}
void BM_PasteWithoutJournal(benchmark::State& state) {
    paste(state, false);
}
void BM_PasteWithJournal(benchmark::State& state) {
    paste(state, true);
}
BENCHMARK(BM_PasteWithoutJournal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteWithJournal)->Unit(benchmark::kMillisecond);

// Every cell written, then the whole grid journaled as after a restore, while
// the event loop runs: the longest gap between two turns of the loop is the
// longest the journal held the GUI thread. Then the disk and the memory it took.
void BM_JournalEveryCell(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    w.journalOn(false);
    int32_t* values = w.cells().values();
    for (std::size_t i = 0; i < w.cells().valueCount(); ++i)
        values[i] = int32_t(i % 201) - 100 + (i % 7 == 0 ? 1000 : 0);
    w.cells().notifyValuesChanged();
    const std::string path = journalPath("every-cell");
    double gapMs = 0, sliceMs = 0, beside = 0, journalBytes = 0, baseBytes = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        MemoryUse::resetPeak();
        const long long before = MemoryUse::now().resident;
        auto journal = std::make_unique<RecoveryJournal>(w.cells(), path, OwnJournalOwner());
        journal->journalAll();
        QElapsedTimer clock;
        qint64 last = 0, longest = 0;
        QTimer ping;
        clock.start();
        QObject::connect(&ping, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        ping.start(0);
        while (journal->busy()) QApplication::processEvents();
        ping.stop();
        journal->flush();
        gapMs = double(longest) / 1e6;
        sliceMs = double(journal->longestSliceNanoseconds()) / 1e6;
        beside = double(MemoryUse::now().peak - before) / 1e6;
        journalBytes = double(fileSize(path));
        baseBytes = double(journal->writer().baseBytes());
        // Kept for the recovery benchmark; the journal removes its own at the end.
        QFile::remove(QString::fromStdString(path + ".kept"));
        BENCH_REQUIRE(
            QFile::copy(QString::fromStdString(path), QString::fromStdString(path + ".kept")));
    }
    // The list exchange file of the same graph.
    MatrixUebernehmen();
    const QString list = scratch->filePath(QStringLiteral("list.txt"));
    WriteExchangeFile(list, BodyFormat::SparseList);
    const double listBytes = double(fileSize(list.toStdString()));
    QFile::remove(list);
    // The longest turn of the event loop, other events included, and the longest
    // slice of the journal itself.
    state.counters["longest_turn_ms"] = gapMs;
    state.counters["longest_slice_ms"] = sliceMs;
    state.counters["beside_grid_MB"] = beside;
    state.counters["journal_MB"] = journalBytes / 1e6;
    state.counters["list_file_MB"] = listBytes / 1e6;
    state.counters["journal_per_list"] = journalBytes / listBytes;
    // At most: the log grown to twice its base and more before a checkpoint, and
    // the checkpoint beside it.
    state.counters["worst_per_list"] = (3 * baseBytes + double(uint64_t(16) << 20)) / listBytes;
}
BENCHMARK(BM_JournalEveryCell)->Iterations(1)->Unit(benchmark::kMillisecond);

// That journal brought back into the grid.
void BM_RecoverEveryCell(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    w.journalOn(false);
    const std::string path = journalPath("every-cell") + ".kept";
    BENCH_REQUIRE(fileSize(path) > 0);
    for (auto _ : state) {
        const JournalRestore restore = RestoreJournal(path);
        BENCH_REQUIRE(restore.result == JournalRestore::Result::Restored);
    }
    BENCH_REQUIRE(w.cells().values()[7] == 1000 + 7 - 100);
}
BENCHMARK(BM_RecoverEveryCell)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir dir;
    scratch = &dir;
    SetBoxPresenter([](BoxKind, const QString&, const QString&, QString*) { return true; });
    return RunBenchmarks(argc, argv,
                         {{"BM_TypingWithJournal", "BM_TypingWithoutJournal"},
                          {"BM_PasteWithJournal", "BM_PasteWithoutJournal"}},
                         [] {
                             delete edited;
                             edited = nullptr;
                         });
}
