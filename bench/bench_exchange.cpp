// Import and export of exchange files at the largest document, 9999 nodes, against
// bare baselines in the same run: a reader that takes the whole file with one
// read() and parses it with std::from_chars into a fresh vector, a writer that
// formats with std::to_chars into a large buffer and flushes to disk, the same
// bytes as the export written with one write() and fsync(), and numpy.loadtxt on
// the same matrix file (python3-numpy; scripts/ensure-packages python3-numpy).
// The list of 10^8 weights that are not 0 (689 MB) is read and written too.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "exchange/ExchangeCommands.h"
#include "toolkit/StringGrid.h"

namespace {

// Times reading and installing exchange files, and writing them, on documents of kN nodes, beside
// plain POSIX and numpy runs over the same data. One Program, made on first use, writes the input
// files and keeps a grid bound to the global document; the benchmarks share it and the global
// Matrix. An import leaves its own contents in Matrix, so the export benchmarks first put the
// document they need in place, and those that load the full one put the sparse one back. Both
// fills are repeatable, which lets isSparse() and isFull() check a result cell by cell. At the end
// main() pairs commands with baselines for the ratios.
constexpr int kN = kMaxNodes;

// 1 % of the weights non-zero, from 1 to 999, at random places. Drawn afresh
// when needed, so that no copy of 400 MB distorts the memory figures.
void fillSparse(int32_t* cells) {
    // The fixed seed makes each call give the same cells. A second number is drawn only where the
    // first hits a multiple of 100, so the sequence depends on the order of the cells; isSparse()
    // has to draw in just the same way.
    std::mt19937 random(99);
    const std::size_t count = std::size_t(kN) * std::size_t(kN);
    for (std::size_t i = 0; i < count; ++i)
        cells[i] = random() % 100 == 0 ? int32_t(1 + random() % 999) : 0;
}

// Every weight not 0: the list body at its largest.
void fillFull(int32_t* cells) {
    const std::size_t count = std::size_t(kN) * std::size_t(kN);
    // Gives 1 to 999, never 0: cell 0 gets 1, cell 1 gets 1 + 7919 % 999 = 927. The product
    // reaches about 7.9 * 10^11, so it must be computed in std::size_t and not in int.
    for (std::size_t i = 0; i < count; ++i) cells[i] = int32_t(1 + (i * 7919) % 999);
}

bool isFull(const WeightMatrix& weights) {
    // Compared first, because the loop runs over the matrix's own cellCount(): a smaller matrix
    // filled by the same formula would otherwise pass.
    if (weights.size() != kN) return false;
    for (std::size_t i = 0; i < weights.cellCount(); ++i)
        if (weights.data()[i] != int32_t(1 + (i * 7919) % 999)) return false;
    return true;
}

bool isSparse(const WeightMatrix& weights) {
    if (weights.size() != kN) return false;
    // Replays fillSparse(): same seed, same order of cells, and the weight drawn only after a hit.
    // A change to the draws in one of the two functions has to be made in the other.
    std::mt19937 random(99);
    for (std::size_t i = 0; i < weights.cellCount(); ++i)
        if (weights.data()[i] != (random() % 100 == 0 ? int32_t(1 + random() % 999) : 0))
            return false;
    return true;
}

// The program with a 9999-node document shown in the matrix grid and the names
// list, as after an earlier import; and the exchange files the benchmarks read.
struct Program {
    QTemporaryDir dir;
    StringGrid grid{std::make_unique<IntegerCells>(2, 2)};
    TextCells names{1, 1};
    // Refers to grid and names, so it is declared after them: members are built in this order and
    // destroyed in the reverse one.
    GridBinding binding{grid.integerCells(), &names};
    QString matrixZero, matrixSparse, listSparse, listFull;

    Program() {
        BENCH_REQUIRE(dir.isValid());
        matrixZero = dir.filePath("zero_matrix.txt");
        matrixSparse = dir.filePath("sparse_matrix.txt");
        listSparse = dir.filePath("sparse_list.txt");
        listFull = dir.filePath("full_list.txt");
        {
            // The block ends this matrix's life before the next one is made, so the 400 MB of full
            // and those of sparse are not held together.
            WeightMatrix full = WeightMatrix::zeroed(kN);
            fillFull(full.data());
            WriteExchangeFile(listFull, BodyFormat::SparseList, full, DefaultNames(kN));
        }
        WriteExchangeFile(matrixZero, BodyFormat::FullMatrix, WeightMatrix::zeroed(kN),
                          DefaultNames(kN));
        {
            WeightMatrix sparse = WeightMatrix::zeroed(kN);
            fillSparse(sparse.data());
            WriteExchangeFile(matrixSparse, BodyFormat::FullMatrix, sparse, DefaultNames(kN));
            WriteExchangeFile(listSparse, BodyFormat::SparseList, sparse, DefaultNames(kN));
        }
        // Last, so that the program starts out with the sparse document that the memory benchmarks
        // take as their state before the import.
        holdSparseDocument();
    }

    // Every page of document and grid resident.
    void holdSparseDocument() {
        MatrixInitialisieren(kN);
        // Sets the cells directly in the global Matrix, hence the order: the size first, since
        // data() must point to kN * kN cells, and MatrixAnzeigen() last, when the values are there
        // to be shown.
        fillSparse(Matrix.data());
        MatrixAnzeigen();
    }
    void holdFullDocument() {
        MatrixInitialisieren(kN);
        fillFull(Matrix.data());
        MatrixAnzeigen();
    }
};

Program* program = nullptr;

// Built on first use and not as a static object, because Program holds a widget and Qt wants a
// QApplication before any widget. The first call writes four large files, so benchmarks make it
// outside their timed loops.
Program& theProgram() {
    if (!program) program = new Program;
    return *program;
}

std::string fsPath(const QString& path) {
    // The POSIX calls and the shell take bytes; encodeName() gives the path in the encoding Qt
    // itself uses for file names.
    return QFile::encodeName(path).toStdString();
}

// --- bare baselines --------------------------------------------------------------

struct BareDocument {
    std::vector<int32_t> weights;
    std::vector<std::string> names;
};

// Reads a matrix body only. The ID line is skipped without a look, and the layout is taken for
// granted: a ';' after each weight, CR LF after each line, n names at the end. That suits the
// files Program has written, not files from elsewhere.
BareDocument bareRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    BENCH_REQUIRE(fd >= 0);
    struct stat info;
    BENCH_REQUIRE(::fstat(fd, &info) == 0);
    const auto size = std::size_t(info.st_size);
    // Left uninitialised, as read() overwrites it all; zeroing it first would add time to the
    // baseline.
    auto bytes = std::make_unique_for_overwrite<char[]>(size);
    // A single read() must deliver the whole file; a short count ends the benchmark instead of
    // being continued.
    BENCH_REQUIRE(::read(fd, bytes.get(), size) == ssize_t(size));
    ::close(fd);

    const char* p = bytes.get();
    const char* const end = p + size;
    p = static_cast<const char*>(std::memchr(p, '\n', size)) + 1;
    int n = 0;
    // Skips the four characters "LEN:"; from "LEN:9999;" the number parsing stops at the ';' and n
    // is 9999.
    std::from_chars(p + 4, end, n);
    p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p))) + 1;

    BareDocument document;
    document.weights.reserve(std::size_t(n) * std::size_t(n));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            int32_t value;
            // ptr stands on the ';' behind the number, so + 1 leads to the next weight. In "0;-5;"
            // the first pass ends on the '-', the second just past the last ';'.
            p = std::from_chars(p, end, value).ptr + 1;
            document.weights.push_back(value);
        }
        // After the last ';' of a row p stands on its CR; two more bytes lead to the next row, or
        // after the last row to the first name.
        p += 2;
    }
    for (int k = 0; k < n; ++k) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', std::size_t(end - p)));
        document.names.emplace_back(p, cr);
        p = cr + 2;
    }
    return document;
}

// Buffered output in two steps: room() hands out a place for at least count bytes, the caller
// writes there and passes the end to done(). Bytes still in the buffer reach the file only through
// close(), so that has to be the last call.
class BareWriter {
public:
    explicit BareWriter(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666)),
          buffer_(std::make_unique_for_overwrite<char[]>(kSize)) {
        BENCH_REQUIRE(fd_ >= 0);
    }
    char* room(std::size_t count) {
        // Flushes before handing out the place, so a pointer from an earlier room() must not be
        // used any more. count may not exceed kSize, as an empty buffer has no more than that to
        // give.
        if (kSize - used_ < count) flush();
        return buffer_.get() + used_;
    }
    // The end is measured from the start of the buffer and not added to used_, so it must lie in
    // the place the latest room() returned.
    void done(char* end) { used_ = std::size_t(end - buffer_.get()); }
    void line(std::string_view text) {
        char* out = room(text.size() + 2);
        out = std::copy(text.begin(), text.end(), out);
        *out++ = '\r';
        *out++ = '\n';
        done(out);
    }
    void close() {
        flush();
        // Makes the measured time include the way to the disk and not just the copy into the page
        // cache.
        BENCH_REQUIRE(::fsync(fd_) == 0);
        BENCH_REQUIRE(::close(fd_) == 0);
    }

private:
    static constexpr std::size_t kSize = std::size_t(1) << 20;
    void flush() {
        // One write() has to take the whole buffer; a partial one stops the benchmark. With
        // nothing buffered it writes 0 bytes, which passes as well.
        BENCH_REQUIRE(::write(fd_, buffer_.get(), used_) == ssize_t(used_));
        used_ = 0;
    }
    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

// Writes two header lines, one line for each row, then the names. A matrix row 0, 5, 0, -3 becomes
// "0;5;0;-3;", a list row "#1~5;3~-3;" with columns counted from 0; a row of zeros in the list is
// just "#".
void bareWrite(const std::string& path, BodyFormat format, const WeightMatrix& weights,
               const std::vector<std::string>& names) {
    const int n = weights.size();
    BareWriter file(path);
    file.line(format == BodyFormat::FullMatrix ? "ID:MATX;" : "ID:LIST;");
    file.line("LEN:" + std::to_string(n) + ";");
    for (int r = 0; r < n; ++r) {
        const int32_t* row = weights.row(r);
        // The most a row can take: a column number of up to 10 digits, '~', a weight of up to 11
        // characters and ';' make 23, within the 24 per cell; the 3 are for '#', CR and LF. At
        // 9999 nodes that is 239,979 bytes, and up to 43,690 nodes it fits the 1 MiB buffer.
        char* out = file.room(std::size_t(n) * 24 + 3);
        char* const limit = out + std::size_t(n) * 24 + 3;
        if (format == BodyFormat::FullMatrix) {
            for (int c = 0; c < n; ++c) {
                out = std::to_chars(out, limit, row[c]).ptr;
                *out++ = ';';
            }
        } else {
            *out++ = '#';
            for (int c = 0; c < n; ++c) {
                if (row[c] == 0) continue;
                out = std::to_chars(out, limit, c).ptr;
                *out++ = '~';
                out = std::to_chars(out, limit, row[c]).ptr;
                *out++ = ';';
            }
        }
        *out++ = '\r';
        *out++ = '\n';
        file.done(out);
    }
    for (const std::string& name : names) file.line(name);
    file.close();
}

long fileSize(const QString& path) {
    return long(QFileInfo(path).size());
}

// --- memory ------------------------------------------------------------------------

// The whole import of the sparse matrix file into a program that shows 9999 nodes
// with every page of document and grid resident.
void BM_PeakMemoryOfImport(benchmark::State& state) {
    Program& p = theProgram();
    for (auto _ : state) {
        state.PauseTiming();
        p.holdSparseDocument();
        const long long before = MemoryUse::now().resident;
        MemoryUse::resetPeak();
        // Reset only now, so that filling the old document does not count towards the peak. That
        // document is still held when the import begins, so the peak covers it together with
        // whatever the import needs beside it.
        state.ResumeTiming();
        ImportedFile result = DateiLesen(p.matrixSparse);
        InstallDocument(std::move(result.weights), std::move(result.names));
        // The clock stops before the figures are read. It has to be started again before the pass
        // ends, since the loop's end expects a running timer.
        state.PauseTiming();
        const MemoryUse after = MemoryUse::now();
        state.counters["RSS_before_MB"] = double(before) / (1 << 20);
        state.counters["VmHWM_MB"] = double(after.peak) / (1 << 20);
        state.ResumeTiming();
    }
    BENCH_REQUIRE(isSparse(Matrix));
}
BENCHMARK(BM_PeakMemoryOfImport)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for the list of 10^8 weights, 689 MB; and the memory at rest after it.
void BM_PeakMemoryOfFullListImport(benchmark::State& state) {
    Program& p = theProgram();
    for (auto _ : state) {
        state.PauseTiming();
        p.holdSparseDocument();
        const long long before = MemoryUse::now().resident;
        MemoryUse::resetPeak();
        state.ResumeTiming();
        ImportedFile result = DateiLesen(p.listFull);
        InstallDocument(std::move(result.weights), std::move(result.names));
        state.PauseTiming();
        const MemoryUse after = MemoryUse::now();
        state.counters["RSS_before_MB"] = double(before) / (1 << 20);
        state.counters["VmHWM_MB"] = double(after.peak) / (1 << 20);
        state.counters["RSS_after_MB"] = double(after.resident) / (1 << 20);
        state.ResumeTiming();
    }
    // The document before the import was the sparse one, so this holds only if the import really
    // replaced it.
    BENCH_REQUIRE(isFull(Matrix));
    // Puts the usual document back for the benchmarks that follow.
    theProgram().holdSparseDocument();
}
BENCHMARK(BM_PeakMemoryOfFullListImport)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- import ------------------------------------------------------------------------

void importCommand(benchmark::State& state, const QString& path, bool sparse) {
    theProgram();
    for (auto _ : state) {
        ImportedFile result = DateiLesen(path);
        // Checked in each pass, as it costs next to nothing; the comparison of all cells comes
        // after the loop, outside the time, and so sees the last import.
        BENCH_REQUIRE(result.lengthCompatible && result.n == kN);
        InstallDocument(std::move(result.weights), std::move(result.names));
    }
    // For a file that is not the sparse one the expected document is all zeros, so a full list
    // cannot go through this function; BM_ImportListFull has its own loop for that.
    BENCH_REQUIRE(sparse ? isSparse(Matrix) : Matrix == WeightMatrix::zeroed(kN));
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

void BM_ImportMatrixZero(benchmark::State& state) {
    importCommand(state, theProgram().matrixZero, false);
}
void BM_ImportMatrixSparse(benchmark::State& state) {
    importCommand(state, theProgram().matrixSparse, true);
}
void BM_ImportListSparse(benchmark::State& state) {
    importCommand(state, theProgram().listSparse, true);
}
void BM_ImportListFull(benchmark::State& state) {
    Program& p = theProgram();
    for (auto _ : state) {
        ImportedFile result = DateiLesen(p.listFull);
        BENCH_REQUIRE(result.lengthCompatible && result.n == kN);
        InstallDocument(std::move(result.weights), std::move(result.names));
    }
    BENCH_REQUIRE(isFull(Matrix));
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(p.listFull));
    p.holdSparseDocument();
}

// numpy.loadtxt of the same matrix body, timed inside Python without its start.
void numpyLoadtxt(benchmark::State& state, const QString& path) {
    // The shell sees the Python program and the path in single quotes, so the Python text uses
    // double quotes only and the path may hold no single quote. skiprows passes over the ID and
    // LEN lines, max_rows stops before the names, and usecols leaves out the empty field that the
    // ';' at the end of each row produces.
    const std::string script =
        "/usr/bin/python3 -c 'import sys, time, numpy\n"
        "t = time.perf_counter()\n"
        "a = numpy.loadtxt(sys.argv[1], dtype=numpy.int32, delimiter=\";\", skiprows=2, "
        "max_rows=" +
        std::to_string(kN) + ", usecols=range(" + std::to_string(kN) +
        "), encoding=\"latin-1\")\n"
        "assert a.shape == (" +
        std::to_string(kN) + ", " + std::to_string(kN) +
        ")\n"
        "print(time.perf_counter() - t)' '" +
        fsPath(path) + "'";
    for (auto _ : state) {
        FILE* python = ::popen(script.c_str(), "r");
        BENCH_REQUIRE(python);
        double seconds = -1;
        const int got = std::fscanf(python, "%lf", &seconds);
        // Called before any result is judged: it waits for Python to end and gives its exit
        // status. A failed assert prints no number and ends with a status other than 0.
        const int status = ::pclose(python);
        if (got != 1 || status != 0) {
            state.SkipWithError(
                "python3 with numpy is missing (scripts/ensure-packages python3-numpy)");
            // After SkipWithError() the loop must be left at once, and no rate is set for a run
            // without times.
            return;
        }
        // The time Python printed becomes that of the iteration; it counts because these
        // benchmarks are registered with UseManualTime().
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}
void BM_NumpyLoadtxtMatrixZero(benchmark::State& state) {
    numpyLoadtxt(state, theProgram().matrixZero);
}
void BM_NumpyLoadtxtMatrixSparse(benchmark::State& state) {
    numpyLoadtxt(state, theProgram().matrixSparse);
}

void bareReader(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        BareDocument document = bareRead(fsPath(path));
        BENCH_REQUIRE(document.weights.size() == std::size_t(kN) * kN);
        // Keeps the parsed document from being optimised away. Freeing it at the end of the pass
        // is part of the time.
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

void BM_BareReadMatrixZero(benchmark::State& state) {
    bareReader(state, theProgram().matrixZero);
}
void BM_BareReadMatrixSparse(benchmark::State& state) {
    bareReader(state, theProgram().matrixSparse);
}

// Benchmarks run in the order of registration, so a baseline and its import follow each other
// closely, under much the same state of the machine and with the file in the page cache.
BENCHMARK(BM_BareReadMatrixZero)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportMatrixZero)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareReadMatrixSparse)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportMatrixSparse)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportListSparse)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportListFull)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NumpyLoadtxtMatrixZero)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NumpyLoadtxtMatrixSparse)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// --- export ------------------------------------------------------------------------

void exportCommand(benchmark::State& state, BodyFormat format) {
    Program& p = theProgram();
    // Needed because Matrix holds whatever the last import brought, for instance the zeros of
    // BM_ImportMatrixZero.
    p.holdSparseDocument();
    const QString path =
        p.dir.filePath(format == BodyFormat::FullMatrix ? "out_matrix.txt" : "out_list.txt");
    for (auto _ : state) WriteExchangeFile(path, format);
    // The size is taken after the loop, when the file exists in its final length.
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

void bareWriter(benchmark::State& state, BodyFormat format) {
    Program& p = theProgram();
    p.holdSparseDocument();
    const QString path = p.dir.filePath("bare_out.txt");
    for (auto _ : state) bareWrite(fsPath(path), format, Matrix, Knotennamen);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

// A folder in memory (tmpfs), where fsync() costs nothing: the figures there are
// those of formatting and copying alone.
const QString& memoryFolder() {
    static const QString folder = [] {
        // Static, so that the folder stays until the program ends and is removed then. If it
        // cannot be made, the path returned is empty, which the callers test.
        static QTemporaryDir dir(QStringLiteral("/dev/shm/kantrel-bench-XXXXXX"));
        return dir.isValid() ? dir.path() : QString();
    }();
    return folder;
}

// The bytes of an export, written with one write() and fsync() into a new file.
void oneWrite(benchmark::State& state, BodyFormat format, bool full, const QString& folder) {
    Program& p = theProgram();
    if (full)
        p.holdFullDocument();
    else
        p.holdSparseDocument();
    const QString exported = p.dir.filePath("bytes_to_write.txt");
    // The export goes through the program's own folder even when folder is another one; only the
    // timed file is written there.
    WriteExchangeFile(exported, format);
    QByteArray bytes;
    {
        // The block closes the file before it is removed below.
        QFile file(exported);
        BENCH_REQUIRE(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    QFile::remove(exported);
    const std::string path = fsPath(folder + QStringLiteral("/one_write.txt"));
    for (auto _ : state) {
        // From the second pass on the file exists already, so emptying it by O_TRUNC is part of
        // the time.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        BENCH_REQUIRE(fd >= 0);
        // Linux moves a little under 2 GiB in one write(), so the 689 MB of the full list fit; a
        // partial write would fail the check.
        BENCH_REQUIRE(::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size());
        BENCH_REQUIRE(::fsync(fd) == 0);
        BENCH_REQUIRE(::close(fd) == 0);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    ::unlink(path.c_str());
    if (full) p.holdSparseDocument();
}

void BM_OneWriteMatrix(benchmark::State& state) {
    oneWrite(state, BodyFormat::FullMatrix, false, theProgram().dir.path());
}
void BM_OneWriteListFull(benchmark::State& state) {
    oneWrite(state, BodyFormat::SparseList, true, theProgram().dir.path());
}
void BM_OneWriteListFullInMemory(benchmark::State& state) {
    // Without this an empty folder would make the path "/one_write.txt", in the root directory.
    BENCH_REQUIRE(!memoryFolder().isEmpty());
    oneWrite(state, BodyFormat::SparseList, true, memoryFolder());
}

void exportFullList(benchmark::State& state, const QString& folder) {
    Program& p = theProgram();
    p.holdFullDocument();
    const QString path = folder + QStringLiteral("/out_full_list.txt");
    for (auto _ : state) WriteExchangeFile(path, BodyFormat::SparseList);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
    // Only after its size was read. In the memory folder the file would otherwise go on taking up
    // several hundred MB of RAM.
    QFile::remove(path);
    p.holdSparseDocument();
}
void BM_ExportListFull(benchmark::State& state) {
    exportFullList(state, theProgram().dir.path());
}
void BM_ExportListFullInMemory(benchmark::State& state) {
    BENCH_REQUIRE(!memoryFolder().isEmpty());
    exportFullList(state, memoryFolder());
}

void BM_BareWriteMatrix(benchmark::State& state) {
    bareWriter(state, BodyFormat::FullMatrix);
}
void BM_ExportMatrix(benchmark::State& state) {
    exportCommand(state, BodyFormat::FullMatrix);
}
void BM_BareWriteList(benchmark::State& state) {
    bareWriter(state, BodyFormat::SparseList);
}
void BM_ExportList(benchmark::State& state) {
    exportCommand(state, BodyFormat::SparseList);
}

// Real time, because the wait in fsync() uses no CPU time and would be missing from the figures
// otherwise.
BENCHMARK(BM_BareWriteMatrix)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportMatrix)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareWriteList)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportList)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneWriteMatrix)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneWriteListFull)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportListFull)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneWriteListFullInMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportListFullInMemory)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints each command's time over its baseline's after the usual table.

}  // namespace

int main(int argc, char** argv) {
    // The command stands first in each pair, its baseline second; a command may appear in several
    // pairs. The names are plain strings, so a benchmark renamed above must be renamed here too.
    // Deleting program also removes the folder with the exchange files, and does nothing if no
    // benchmark that ran had made it.
    return RunBenchmarks(argc, argv,
                         {{"BM_ImportMatrixZero", "BM_BareReadMatrixZero"},
                          {"BM_ImportMatrixSparse", "BM_BareReadMatrixSparse"},
                          {"BM_ImportMatrixZero", "BM_NumpyLoadtxtMatrixZero"},
                          {"BM_ImportMatrixSparse", "BM_NumpyLoadtxtMatrixSparse"},
                          {"BM_ExportMatrix", "BM_BareWriteMatrix"},
                          {"BM_ExportMatrix", "BM_OneWriteMatrix"},
                          {"BM_ExportList", "BM_BareWriteList"},
                          {"BM_ExportListFull", "BM_OneWriteListFull"},
                          {"BM_ExportListFullInMemory", "BM_OneWriteListFullInMemory"}},
                         [] { delete program; });
}
