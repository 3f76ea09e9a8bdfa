#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "document/MatrixProcedures.h"
#include "exchange/BodyFormat.h"
#include "exchange/ForeignFormats.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SpinField;
class StringGrid;
class TNamenFrame;
class TPWFrame;
class TSchutzForm;
class IntegerCells;
class GraphWindow;
class AnalysisGraphTaker;
class AnalysisRunner;
class OrderedCopy;
class RecoveryJournal;
class HelpWindow;

// The main window: the matrix grid, the node count, the file mode with import and
// export, the names panel and the protection mode's lock panel.
class TKantrel : public QWidget {
    Q_OBJECT
public:
    TKantrel();
    ~TKantrel() override;
    // Whether "Knoten ordnen nach" is still finding the order or applying it, and
    // whether it is copying the cells into the order found.
    bool orderingNodes() const;
    bool copyingOrderedCells() const;

    // The protection mode's activation dialog, created after the window; the window
    // locks when the dialog activates the protection mode.
    void setSchutzForm(TSchutzForm* dialog);

    // The controls the protection mode hides or disables while the window is
    // locked; nothing else changes. The lock panel itself is shown and hidden by
    // the handlers.
    void setControlsLocked(bool locked);

    // Imports the file given at start: an exchange file by ".txt", else the format
    // its extension names.
    void openStartFile(const QString& path);

    // Whether the grid or the names changed since the last export, import or reset.
    bool hasUnexportedChanges() const { return unexportedChanges_; }

    // The matrix grid's cell store.
    IntegerCells& matrixCells();
    // The journal that keeps the grid recoverable, if any; it follows the grid's
    // undirected editing.
    void setJournal(std::unique_ptr<RecoveryJournal> journal);
    RecoveryJournal* journal() const { return journal_.get(); }
    // The grid was brought back from a journal: its changes were not exported.
    void takeRestored(bool undirected);

    // The graph of the matrix in a window of its own, hidden under the lock.
    GraphWindow* graphWindow() const { return graphWindow_.get(); }
    // The manual, once F1 or "Hilfe" opened it.
    HelpWindow* helpWindow() const { return helpWindow_.get(); }

    StringGrid* SGMatrix;
    QLabel* Label1;
    QLabel* Label2;
    SpinField* SEKnoten;
    QPushButton* BAkzeptieren;
    QGroupBox* GBDateiModus;
    QRadioButton* RBEx;
    QRadioButton* RBIm;
    QLineEdit* EDatei;
    QLabel* Label3;
    QFrame* Bevel1;
    QPushButton* BExMatrix;
    QPushButton* BExList;
    QPushButton* BImport;
    QPushButton* BeEnde;
    QPushButton* BInfo;
    TPWFrame* PWFrame1;
    QPushButton* BSchutz;
    QPushButton* BKnotenUmbenennen;
    TNamenFrame* NamenFrame1;
    QFrame* Bevel2;
    QPushButton* BGetName;

protected:
    // Closing (by "Schließen", the title bar or the window manager) asks first when
    // changes were not exported, and is refused under the lock.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A file dropped from the file manager is imported as "Importieren aus…"
    // imports it; never under the lock.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void SGMatrixExit();
    void BAkzeptierenClick();
    void RBExClick();
    void RBImClick();
    void BExMatrixClick();
    void BExListClick();
    void BImportClick();
    void BeEndeClick();
    void BInfoClick();
    bool PWFrame1PWKeyPress(QChar key);
    void BSchutzClick();
    void BKnotenUmbenennenClick();
    void NamenFrame1BNamenOKClick();
    void BGetNameClick();

    void exportAs(BodyFormat format);
    // The document read in takes the place of the old one, as a step that can be
    // undone (see replaceDocument); returns whether it did.
    bool installImported(WeightMatrix weights, std::vector<std::string> names);
    // The grid's commands for the formats of other tools, through the file dialog.
    void exportTo();
    void importFrom();
    // The import of a file of the program's own format or of another tool's: all of
    // it or nothing; announced in a box when announce is set, errors always.
    void importOwn(const QString& path, bool announce);
    void importForeign(const QString& path, ForeignFormat format, bool announce);
    // Either of them, by the file's extension and the filter it was chosen under.
    void importFile(const QString& path, const QString& filter, bool announce);
    // The lock panel over the window, the controls under it hidden or disabled.
    void lock();
    // The window active with the focus in the lock panel's password field, whether
    // or not a window manager activates it.
    void focusLock();
    // The grid's own commands for finding its way: to a node by number or name, and
    // on to the next weight that is not 0.
    void goToNode();
    void goToNextWeight();
    // The grid's commands that change the graph's shape: a node before the current
    // cell's row, the selected rows' nodes removed, undirected editing on and off,
    // the lower triangle from the upper one, rows and columns swapped.
    void insertNode();
    void deleteNodes();
    void toggleUndirected();
    void symmetrize();
    void transpose();
    // "Knoten ordnen nach" one of "Name", "Grad", "Komponente", "Gemeinschaft",
    // "Bandbreite" (NodeOrder): one step of the history. The order is found beside
    // the window, for the graph as it was asked for, and applied once it is there.
    void orderNodes(int order, const QString& caption);
    // Replaces the whole document through install() (a reset, an import) as one
    // step of the grid's history that gives the graph before back, when that fits
    // the history; else asks first when changes were not exported. Returns whether
    // the document was replaced.
    bool replaceDocument(const std::function<void()>& install);
    // The node count field follows the graph's node count after a change of it.
    void showNodeCount();
    // Opens or closes the graph window; never under the lock.
    void toggleGraph();
    void showHelp();
    void importDropped(const QList<QUrl>& files);

    void createControls();
    // F6 moves the keys between the main window and the graph window.
    void connectWindowSwitch();
    void connectHandlers();
    // Whether the window may close now; asks when changes would be lost.
    bool mayClose();
    void setTabOrder();

    // The procedures work on this window's grids while it lives.
    std::optional<GridBinding> gridBinding_;
    TSchutzForm* schutzForm_ = nullptr;
    bool unexportedChanges_ = false;
    int shownNodeCount_ = 0;
    // Goes before the grid it watches.
    std::unique_ptr<GraphWindow> graphWindow_;
    std::unique_ptr<HelpWindow> helpWindow_;
    std::unique_ptr<AnalysisGraphTaker> orderingGraph_;
    std::unique_ptr<AnalysisRunner> ordering_;
    std::unique_ptr<OrderedCopy> orderedCopy_;  // the order found, being applied
    // Whether the graph window was open when the lock came.
    bool graphOpenBeforeLock_ = false;
    bool graphLocked_ = false;
    // Goes first, before the grid it watches.
    std::unique_ptr<RecoveryJournal> journal_;
};
