// The window's grid commands that change the graph's shape, the files of other
// tools, and the drop of a file from the file manager.

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLocale>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "analysis/AnalysisGraphTaker.h"
#include "analysis/AnalysisRunner.h"
#include "analysis/Orderings.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "document/NodeEditing.h"
#include "document/OrderedCopy.h"
#include "document/changes/NodeChange.h"
#include "document/changes/PermutationChange.h"
#include "document/changes/SparseChange.h"
#include "document/changes/TransposeChange.h"
#include "exchange/ExchangeCommands.h"
#include "forms/UKantrel.h"
#include "forms/UPWFrame.h"
#include "toolkit/Command.h"
#include "toolkit/FileDialog.h"
#include "toolkit/GridHistory.h"
#include "toolkit/MessageBox.h"
#include "toolkit/ShownText.h"
#include "toolkit/StringGrid.h"

namespace {

// The dialogs start in the exchange files' folder when there is one.
QString exchangeFolder() {
    // Looked up relative to the working directory, which is also the fallback when it has no such
    // folder.
    const QDir data(QStringLiteral("Data"));
    return data.exists() ? data.absolutePath() : QDir::currentPath();
}

QString unknownFormatMessage(const QString& path) {
    return QStringLiteral("Das Format der Datei %1 ist unbekannt.").arg(QFileInfo(path).fileName());
}

}  // namespace

// Writes the graph in a format of another tool. Each early return leaves unexportedChanges_ as it
// was, and an exception from the writing skips the line that clears it, so after a cancelled or
// failed export the window still asks before it closes.
void TKantrel::exportTo() {
    MatrixUebernehmen();
    const std::optional<FileChoice> choice =
        AskFileName(FileDialogMode::Save, QStringLiteral("Exportieren nach"), exchangeFolder(),
                    ExportFilters());
    if (!choice) return;
    const std::optional<ForeignFormat> format = ChosenFormat(choice->path, choice->filter, false);
    if (!format) {
        ShowMessage(unknownFormatMessage(choice->path));
        return;
    }
    // The question about replacing a file has to concern this path, not the one chosen in the
    // dialog, because this is the one that gets written.
    const QString path = WithExtension(choice->path, *format);
    if (!MayReplaceFile(path)) return;
    WriteForeignFile(path, *format, Matrix, Knotennamen);
    unexportedChanges_ = false;
    ShowMessage(ForeignExportMessage(QFileInfo(path).fileName(), *format));
}

void TKantrel::importFrom() {
    const std::optional<FileChoice> choice = AskFileName(
        FileDialogMode::Open, QStringLiteral("Importieren aus"), exchangeFolder(), ImportFilters());
    if (choice) importFile(choice->path, choice->filter, true);
}

// The common way in for the import dialog, the file given at start and a dropped file. The
// program's own format is tested first, so filter counts only for the others; without a dialog it
// is empty and the path alone has to tell the format. An unknown format is reported even when
// announce is false.
void TKantrel::importFile(const QString& path, const QString& filter, bool announce) {
    if (IsExchangeFile(path))
        importOwn(path, announce);
    else if (const std::optional<ForeignFormat> format = ChosenFormat(path, filter, true))
        importForeign(path, *format, announce);
    else
        ShowMessage(unknownFormatMessage(path));
}

void TKantrel::importForeign(const QString& path, ForeignFormat format, bool announce) {
    // As for the own files: the whole file first, then the window.
    ForeignGraph graph = ReadForeignFile(path, format);
    if (!graph.lengthCompatible) {
        ShowMessage(IncompatibleLengthMessage());
        return;
    }
    // Read before the weights are moved away below, since the message needs the size afterwards.
    const int n = graph.weights.size();
    // What the reading assumed or changed is told even when the import is not announced.
    const QStringList notes = ImportNoteTexts(graph.notes);
    if (!installImported(std::move(graph.weights), std::move(graph.names))) return;
    if (announce)
        ShowMessage(ForeignImportMessage(format, n, graph.notes));
    else if (!notes.isEmpty())
        ShowMessage(notes.join(u'\n'));
}

void TKantrel::openStartFile(const QString& path) {
    RunCommand([this, &path] { importFile(path, QString(), false); });
}

void TKantrel::insertNode() {
    // One node is added, so a matrix that is already at the limit has to be refused.
    if (NodeCount() >= kMaxNodes) {
        ShowMessage(QStringLiteral("Die Matrix hat schon die größte Anzahl von %1 Knoten; es "
                                   "kann kein Knoten hinzukommen.")
                        .arg(kMaxNodes));
        return;
    }
    const QPoint current = SGMatrix->currentCell();
    // Node index 0 stands in grid row 2. With the current cell in row 5, at is 3, and the new node
    // appears in row at + 2, the same row 5. A current cell above row 2 inserts in front of the
    // first node.
    const int at = current.y() >= 2 ? current.y() - 2 : 0;
    SGMatrix->changeCells(QStringLiteral("Knoten einfügen"), NodeChange::inserted(at, 1),
                          [this, at] { InsertNodes(matrixCells(), at, 1); });
    SGMatrix->goToCell(std::max(current.x(), 2), at + 2);
}

void TKantrel::deleteNodes() {
    const QRect selected = SGMatrix->selectedArea();
    if (selected.isEmpty()) return;
    const int n = NodeCount();
    // Whole columns selected (through their headers) stand for their nodes too.
    const bool columns = selected.height() == n && selected.width() < n;
    // With 6 nodes, grid columns 4 and 5 selected over all 6 rows give at = 2 and count = 2. If
    // the whole matrix is selected, the width equals n, so it is taken as rows and refused just
    // below.
    const int at = (columns ? selected.left() : selected.top()) - 2;
    const int count = columns ? selected.width() : selected.height();
    if (count >= n) {
        ShowMessage(QStringLiteral("Die Matrix braucht mindestens %1 Knoten; es können nicht "
                                   "alle Knoten gelöscht werden.")
                        .arg(kMinNodes));
        return;
    }
    // Connects the two callbacks. If the grid asks for a history step, step points to it and its
    // swap does the deleting, so the removed weights end up in the step. If it asks for none, step
    // stays null and RemoveNodes deletes without keeping them. The pointer owns nothing, as the
    // step is handed over in the return value.
    NodeChange* step = nullptr;
    // The cell count covers the removed rows and columns with their crossing counted once: 2 of 5
    // nodes give 2 * (10 - 2) = 16, which is 25 - 9. The casts keep the product from overflowing
    // an int.
    const bool made = SGMatrix->changeCellsIfFits(
        QStringLiteral("Knoten löschen"), RemovedNodes::bytesFor(n, count),
        qlonglong(count) * (2 * qlonglong(n) - count), true, matrixCells().valueArea(),
        [&]() -> std::unique_ptr<CellChange> {
            auto removal = NodeChange::removal(at, count);
            step = removal.get();
            return removal;
        },
        [&] {
            if (step)
                step->swap(matrixCells());
            else
                RemoveNodes(matrixCells(), at, count);
        });
    if (made) {
        // Deleting at the end leaves no node at the old place. Of 5 nodes, removing the last two
        // gives at = 3 with 3 nodes left, so the cursor goes to index 2, which is grid row 4.
        const int node = std::min(at, NodeCount() - 1) + 2;
        SGMatrix->goToCell(std::max(SGMatrix->currentCell().x(), 2), node);
    }
}

void TKantrel::toggleUndirected() {
    SGMatrix->setUndirected(!SGMatrix->isUndirected());
}

// Nothing is done, and no history step made, when no cell below the diagonal differs. The question
// comes only when weights other than 0 would be lost; filling cells that hold 0 goes ahead without
// it.
void TKantrel::symmetrize() {
    IntegerCells& cells = matrixCells();
    const IntegerCells::LowerDifference difference = cells.lowerDifference();
    if (difference.cells == 0) return;
    if (difference.nonZero > 0 &&
        !AskQuestion(QStringLiteral("Einträge ungleich 0 unterhalb der Diagonale werden "
                                    "überschrieben (%1). Trotzdem ausführen?")
                         .arg(QLocale(QLocale::German).toString(qulonglong(difference.nonZero)))))
        return;
    // The size given for the step grows with the number of differing cells, not with the matrix,
    // because only those cells are kept for undo.
    SGMatrix->changeCellsIfFits(
        QStringLiteral("Symmetrisch machen"), SparseCells::bytesFor(difference.cells),
        qlonglong(difference.cells), true, cells.valueArea(),
        [&] {
            // Has to run before symmetrize, after which no differing cells would be left to
            // collect.
            return std::make_unique<SparseChange>(cells.differingLowerCells(), cells.valueArea());
        },
        [&] { cells.symmetrize(); });
}

void TKantrel::transpose() {
    IntegerCells& cells = matrixCells();
    // The step gets the area but no weights: transposing a second time brings the old matrix back.
    SGMatrix->changeCells(QStringLiteral("Transponieren"),
                          std::make_unique<TransposeChange>(cells.valueArea()),
                          [&] { cells.transpose(); });
}

void TKantrel::dragEnterEvent(QDragEnterEvent* event) {
    if (PWFrame1->isVisible() || !event->mimeData()->hasUrls()) return;
    const QList<QUrl> urls = event->mimeData()->urls();
    // Several local files are accepted here as well, so that importDropped can explain that it
    // takes one at a time.
    if (std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TKantrel::dropEvent(QDropEvent* event) {
    if (PWFrame1->isVisible() || !event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    // The list is copied because the event and its data are gone by the time the timer's function
    // runs.
    const QList<QUrl> files = event->mimeData()->urls();
    // The drag's source waits for the drop to end: the import runs after it.
    QTimer::singleShot(0, this, [this, files] { RunCommand([&] { importDropped(files); }); });
}

void TKantrel::importDropped(const QList<QUrl>& files) {
    if (files.size() != 1) {
        ShowMessage(
            QStringLiteral("Es wird immer nur eine Datei importiert; bitte nur eine "
                           "Datei hierher ziehen."));
        return;
    }
    const QString path = files.constFirst().toLocalFile();
    if (unexportedChanges_ &&
        !AskQuestion(QStringLiteral("Die Änderungen wurden noch nicht exportiert. Trotzdem "
                                    "„%1“ importieren?")
                         .arg(ShownText(QFileInfo(path).fileName(), 64))))
        return;
    importFile(path, QString(), true);
}

bool TKantrel::copyingOrderedCells() const {
    return orderedCopy_ && orderedCopy_->reading();
}

// An ordering goes through taking the graph, computing the order and copying the cells, each with
// a busy state of its own. orderNodes creates orderingGraph_ together with ordering_, so testing
// the one covers both.
bool TKantrel::orderingNodes() const {
    return ordering_ && (orderingGraph_->busy() || ordering_->busy() || copyingOrderedCells());
}

// Only the innermost callback changes the matrix. Until then the grid may be edited, which is why
// that callback looks at the history and the node count again before it applies the order.
void TKantrel::orderNodes(int order, const QString& caption) {
    if (!ordering_) {
        orderingGraph_ = std::make_unique<AnalysisGraphTaker>(matrixCells());
        ordering_ = std::make_unique<AnalysisRunner>();
        connect(ordering_.get(), &AnalysisRunner::failed, this,
                [](const QString& reason) { ShowErrorBox(reason); });
    }
    orderingGraph_->take([this, order, caption](std::shared_ptr<const TakenGraph> taken) {
        ordering_->run([this, taken, order, caption](AnalysisControl& control) {
            // Shared, because the functions that follow each hold the order and outlive this call.
            auto nodes = std::make_shared<const std::vector<int>>(
                OrderNodes(taken->graph(), NodeOrder(order), &control));
            return [this, nodes, caption] {
                bool moved = false;
                // An order of 0, 1, 2, … moves nothing and makes no history step.
                for (std::size_t k = 0; k < nodes->size(); ++k) moved |= (*nodes)[k] != int(k);
                if (!moved) return;
                // The cells are copied in their new order between events, then
                // take it at once. An order found later replaces this one.
                orderedCopy_ = std::make_unique<OrderedCopy>(
                    matrixCells(), *nodes, [this, nodes, caption](ZeroedBuffer ordered) {
                        IntegerCells& cells = matrixCells();
                        // An undo or redo that came meanwhile is made first; the copy
                        // has not seen it, so the cells move in place instead.
                        if (SGMatrix->history().pending()) {
                            SGMatrix->history().finishPending();
                            ordered = ZeroedBuffer();
                        }
                        // Nodes inserted or deleted meanwhile leave the order nothing
                        // to apply to.
                        if (int(nodes->size()) != cells.valueCols()) return;
                        // The step holds the inverse order instead of weights. For 2, 0, 1 the
                        // inverse is 1, 2, 0, and applying one after the other gives 0, 1, 2
                        // again.
                        SGMatrix->changeCells(
                            QStringLiteral("Knoten ordnen nach %1").arg(caption),
                            std::make_unique<PermutationChange>(InverseOrder(*nodes)),
                            [&] { PermuteNodes(cells, *nodes, std::move(ordered)); });
                    });
            };
        });
    });
}
