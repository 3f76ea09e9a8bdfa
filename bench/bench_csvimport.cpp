// The CSV imports at the largest document, 9999 nodes with 1 % of the weights not
// 0 (10^6 edges), beside their baselines in the same run: the edge list against
// pandas' read_csv of the same file (timed inside Python around its one call),
// the matrix against reading its bytes as cat does; each on 1 and 2 workers and
// on all the machine gives; and a hostile record at two sizes. Then the matrix as
// pandas writes it at 1000, 3162 and 9999 nodes, beside reading its bytes, with
// the time per cell.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "RatioReporter.h"
#include "document/GraphDocument.h"
#include "document/WorkerPool.h"
#include "exchange/ForeignFormats.h"

namespace {

constexpr int kN = kMaxNodes;

struct Files {
    QTemporaryDir dir;
    WeightMatrix weights = WeightMatrix::zeroed(kN);
    std::vector<std::string> names;
    QString matrix, edges;

    Files() {
        BENCH_REQUIRE(dir.isValid());
        std::mt19937 random(99);
        for (std::size_t i = 0; i < weights.cellCount(); ++i)
            weights.data()[i] = random() % 100 == 0 ? int32_t(1 + random() % 999) : 0;
        // Names as people give them, so that the edge list goes by name.
        for (int k = 0; k < kN; ++k) names.push_back("Knoten " + std::to_string(k + 1));
        matrix = dir.filePath("matrix.csv");
        edges = dir.filePath("edges.csv");
        WriteForeignFile(matrix, ForeignFormat::CsvMatrix, weights, names);
        WriteForeignFile(edges, ForeignFormat::CsvEdges, weights, names);
    }
};

Files& theFiles() {
    static Files* files = new Files;
    return *files;
}

int64_t fileSize(const QString& path) {
    return int64_t(QFileInfo(path).size());
}

// Reads the file on `workers` workers, 0 standing for all the machine gives; the
// graph read is given back outside the time taken.
void readCsv(benchmark::State& state, const QString& path, ForeignFormat format, int workers,
             int n = kN) {
    WorkerPool::ScopedLimits limits(workers == 0 ? 1 << 20 : workers, 0);
    for (auto _ : state) {
        ForeignGraph graph = ReadForeignFile(path, format);
        state.PauseTiming();
        BENCH_REQUIRE(graph.weights.size() == n && graph.names.size() == std::size_t(n));
        graph = ForeignGraph();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

void readCsv(benchmark::State& state, const QString& path, ForeignFormat format) {
    readCsv(state, path, format, int(state.range(0)));
}

void BM_CsvEdgesImport(benchmark::State& state) {
    readCsv(state, theFiles().edges, ForeignFormat::CsvEdges);
}

// pandas splits the file into its three columns, the node names as objects.
void BM_PandasReadCsv(benchmark::State& state) {
    const QByteArray path = theFiles().edges.toLocal8Bit();
    const std::string script =
        "import sys, time\nimport pandas as pd\n"
        "for line in sys.stdin:\n"
        "    t = time.perf_counter()\n"
        "    table = pd.read_csv(sys.argv[1], sep=';')\n"
        "    print(time.perf_counter() - t, flush=True)\n"
        "    assert len(table) > 900000\n";
    const std::string command =
        "/usr/bin/python3 -c \"$KANTREL_BENCH_SCRIPT\" '" + path.toStdString() + "'";
    setenv("KANTREL_BENCH_SCRIPT", script.c_str(), 1);
    // One Python for all iterations: "go" in, seconds out, through a pipe each way.
    int in[2], out[2];
    BENCH_REQUIRE(pipe(in) == 0 && pipe(out) == 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    FILE* go = fdopen(in[1], "w");
    FILE* seconds = fdopen(out[0], "r");
    for (auto _ : state) {
        std::fputs("go\n", go);
        std::fflush(go);
        double s = 0;
        BENCH_REQUIRE(std::fscanf(seconds, "%lf", &s) == 1);
        state.SetIterationTime(s);
    }
    std::fclose(go);
    std::fclose(seconds);
    waitpid(child, nullptr, 0);
    state.SetBytesProcessed(state.iterations() * fileSize(theFiles().edges));
}

void BM_CsvMatrixImport(benchmark::State& state) {
    readCsv(state, theFiles().matrix, ForeignFormat::CsvMatrix);
}

// What cat does with a file: read it in blocks and throw them away.
void readBytes(benchmark::State& state, const QString& file) {
    const QByteArray path = file.toLocal8Bit();
    std::unique_ptr<char[]> block(new char[1 << 17]);
    for (auto _ : state) {
        const int fd = open(path.constData(), O_RDONLY);
        BENCH_REQUIRE(fd >= 0);
        while (read(fd, block.get(), 1 << 17) > 0) {
        }
        close(fd);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(file));
}

void BM_ReadMatrixBytes(benchmark::State& state) {
    readBytes(state, theFiles().matrix);
}

// The matrix of n nodes as pandas' to_csv writes a frame of integers with its
// index: "," between the fields, the names after an empty corner in the first row
// and first in each row after it, 1 % of the weights not 0. Written once per n.
const QString& pandasMatrix(int n) {
    static QTemporaryDir* dir = new QTemporaryDir;
    static std::map<int, QString> paths;
    QString& path = paths[n];
    if (!path.isEmpty()) return path;
    BENCH_REQUIRE(dir->isValid());
    path = dir->filePath(QStringLiteral("pandas%1.csv").arg(n));
    QFile file(path);
    BENCH_REQUIRE(file.open(QIODevice::WriteOnly));
    std::mt19937 random{uint32_t(n)};
    std::string line;
    for (int k = 0; k < n; ++k) line += ",Knoten " + std::to_string(k + 1);
    line += '\n';
    BENCH_REQUIRE(file.write(line.data(), qint64(line.size())) == qint64(line.size()));
    for (int r = 0; r < n; ++r) {
        line = "Knoten " + std::to_string(r + 1);
        for (int c = 0; c < n; ++c) {
            line += ',';
            line += random() % 100 == 0 ? std::to_string(1 + random() % 999) : "0";
        }
        line += '\n';
        BENCH_REQUIRE(file.write(line.data(), qint64(line.size())) == qint64(line.size()));
    }
    return path;
}

// The time per cell of the matrix, beside the usual figures.
void countCells(benchmark::State& state, int n) {
    state.counters["per cell"] = benchmark::Counter(
        double(n) * n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: the node count, then the workers as above.
void BM_PandasMatrixImport(benchmark::State& state) {
    const int n = int(state.range(0));
    readCsv(state, pandasMatrix(n), ForeignFormat::CsvMatrix, int(state.range(1)), n);
    countCells(state, n);
}

void BM_PandasMatrixBytes(benchmark::State& state) {
    const int n = int(state.range(0));
    readBytes(state, pandasMatrix(n));
    countCells(state, n);
}

// A hostile record: one quoted name of n doubled quotes, as 10 times the other;
// the time grows with the file, ten times the bytes taking ten times as long.
void BM_QuotedName(benchmark::State& state) {
    const QString path = theFiles().dir.filePath("quotes.csv");
    {
        QFile file(path);
        BENCH_REQUIRE(file.open(QIODevice::WriteOnly));
        file.write(";\"" + QByteArray(state.range(0) * 2, '"') + "\"\nA;1\n");
    }
    for (auto _ : state) {
        const ForeignGraph graph = ReadForeignFile(path, ForeignFormat::CsvMatrix);
        BENCH_REQUIRE(graph.weights.size() == 1);
    }
    state.SetBytesProcessed(state.iterations() * fileSize(path));
}

}  // namespace

BENCHMARK(BM_QuotedName)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CsvEdgesImport)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PandasReadCsv)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CsvMatrixImport)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadMatrixBytes)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each size's import beside its bytes, the largest ten times over.
BENCHMARK(BM_PandasMatrixBytes)->Arg(1000)->Arg(3162)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PandasMatrixImport)
    ->ArgsProduct({{1000, 3162}, {1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PandasMatrixBytes)
    ->Arg(kN)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PandasMatrixImport)
    ->ArgsProduct({{kN}, {1, 2, 0}})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_CsvEdgesImport/0", "BM_PandasReadCsv"},
                            {"BM_CsvEdgesImport/2", "BM_CsvEdgesImport/1"},
                            {"BM_CsvMatrixImport/0", "BM_ReadMatrixBytes"},
                            {"BM_CsvMatrixImport/2", "BM_CsvMatrixImport/1"},
                            {"BM_QuotedName/1000000", "BM_QuotedName/100000"},
                            {"BM_PandasMatrixImport/1000/0", "BM_PandasMatrixBytes/1000"},
                            {"BM_PandasMatrixImport/3162/0", "BM_PandasMatrixBytes/3162"},
                            {"BM_PandasMatrixImport/9999/0", "BM_PandasMatrixBytes/9999"},
                            {"BM_PandasMatrixImport/9999/1", "BM_PandasMatrixBytes/9999"},
                            {"BM_PandasMatrixImport/9999/2", "BM_PandasMatrixImport/9999/1"},
                            {"BM_PandasMatrixImport/9999/0", "BM_PandasMatrixImport/9999/2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    delete &theFiles();
}
