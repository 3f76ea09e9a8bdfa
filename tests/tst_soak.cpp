#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <random>

#include "ExchangeCommands.h"
#include "GraphDocument.h"
#include "IntegerCells.h"
#include "MatrixProcedures.h"
#include "MemoryUse.h"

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

WeightMatrix randomWeights(std::mt19937& random, int n) {
    WeightMatrix weights = WeightMatrix::zeroed(n);
    for (std::size_t i = 0; i < weights.cellCount(); ++i) {
        int32_t& cell = weights.data()[i];
        switch (random() % 8) {
            case 0:
                cell = INT_MIN;
                break;
            case 1:
                cell = INT_MAX;
                break;
            case 2:
                cell = -int32_t(random() % 100'000);
                break;
            case 3:
                cell = int32_t(random());
                break;
            case 4:
                cell = int32_t(random() % 10);
                break;
            default:
                break;  // most weights are 0, which the list leaves out
        }
    }
    return weights;
}

// Empty names, blanks and 8-bit bytes; never CR, which ends a line, or Ctrl-Z,
// which ends the file.
std::vector<std::string> randomNames(std::mt19937& random, int n) {
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k) {
        std::string name(random() % 3 == 0 ? 0 : random() % 12, ' ');
        for (char& ch : name) {
            do ch = char(random() % 256);
            while (ch == '\r' || ch == 26);
        }
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace

void TestSoak::exportImportCycles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(QDir(".").mkdir("Data"));
    IntegerCells matrixCells(2, 2);
    TextCells namesCells(1, 1);
    BindGrids(&matrixCells, &namesCells);

    std::mt19937 random(2024);
    MemoryUse afterWarmUp;
    for (int cycle = 0; cycle < kWarmUpCycles + kCycles; ++cycle) {
        if (cycle == kWarmUpCycles) afterWarmUp = MemoryUse::now();
        const int n = 1 + int(random() % 40);
        const BodyFormat format = cycle % 2 ? BodyFormat::List : BodyFormat::Matrix;
        const WeightMatrix weights = randomWeights(random, n);
        const std::vector<std::string> names = randomNames(random, n);

        DateiSchreiben(ExchangePath("soak"), format, weights, names);
        ImportErgebnis file = DateiLesen(ExchangePath("soak"));
        QVERIFY(file.laengeKompatibel);
        QCOMPARE(file.format, format);
        QCOMPARE(file.n, n);
        // Into the program's document and grids and back, as an import and the
        // next export take it.
        DokumentEinsetzen(std::move(file.weights), std::move(file.names));
        MatrixUebernehmen();
        if (!(Matrix == weights))
            QFAIL(qPrintable(QString("weights differ in cycle %1").arg(cycle)));
        if (Knotennamen != names) QFAIL(qPrintable(QString("names differ in cycle %1").arg(cycle)));
    }
    const MemoryUse atEnd = MemoryUse::now();
    BindGrids(nullptr, nullptr);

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
