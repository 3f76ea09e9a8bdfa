#include <QDir>
#include <QTest>
#include <climits>
#include <random>

#include "MemoryUse.h"
#include "RandomDocument.h"
#include "ScratchDirectory.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "exchange/ExchangeCommands.h"

// Many export and import cycles of random documents in both formats: every cycle
// gives back exactly what was exported, and the memory in use does not grow.
class TestSoak : public QObject {
    Q_OBJECT
private slots:
    void exportImportCycles();
};

namespace {

constexpr int kWarmUpCycles = 200;
constexpr int kCycles = 2000;
// Allocator caches and the sanitizers' bookkeeping settle at some size; a leak of
// even a 40-node document per cycle would pass this many times over.
constexpr long long kTolerance = 8ll << 20;

}  // namespace

void TestSoak::exportImportCycles() {
    ScratchDirectory dir;
    QVERIFY(dir.ready());
    IntegerCells matrixCells(2, 2);
    TextCells namesCells(1, 1);
    const GridBinding binding(matrixCells, &namesCells);

    std::mt19937 random(2024);
    MemoryUse afterWarmUp;
    for (int cycle = 0; cycle < kWarmUpCycles + kCycles; ++cycle) {
        if (cycle == kWarmUpCycles) afterWarmUp = MemoryUse::now();
        const int n = 1 + int(random() % 40);
        const BodyFormat format = cycle % 2 ? BodyFormat::SparseList : BodyFormat::FullMatrix;
        const WeightMatrix weights = RandomWeights(random, n);
        const std::vector<std::string> names = RandomNames(random, n);

        WriteExchangeFile(ExchangePath("soak"), format, weights, names);
        ImportedFile file = DateiLesen(ExchangePath("soak"));
        QVERIFY(file.lengthCompatible);
        QCOMPARE(file.format, format);
        QCOMPARE(file.n, n);
        // Into the program's document and grids and back, as an import and the
        // next export take it.
        InstallDocument(std::move(file.weights), std::move(file.names));
        MatrixUebernehmen();
        if (!(Matrix == weights))
            QFAIL(qPrintable(QString("weights differ in cycle %1").arg(cycle)));
        if (Knotennamen != names) QFAIL(qPrintable(QString("names differ in cycle %1").arg(cycle)));
    }
    const MemoryUse atEnd = MemoryUse::now();

    qInfo(
        "%d cycles after %d to warm up; resident memory %lld KB after warm-up, %lld KB at "
        "the end, peak %lld KB",
        kCycles, kWarmUpCycles, afterWarmUp.resident / 1024, atEnd.resident / 1024,
        atEnd.peak / 1024);
    QVERIFY2(
        atEnd.resident - afterWarmUp.resident <= kTolerance,
        qPrintable(QString("grew by %1 KB").arg((atEnd.resident - afterWarmUp.resident) / 1024)));
}

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak.moc"
