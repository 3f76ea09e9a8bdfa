/*
 * Builds the main window and carries out its commands on the adjacency matrix and the node names.
 * The constructor creates the controls, connects them and sets up a first graph; from then on
 * buttons, keys and grid commands drive the handlers. A new or imported graph goes through
 * replaceDocument, which makes the exchange one step of the grid's history. unexportedChanges_ is
 * set by edits and cleared by an export or a new graph, and mayClose asks according to it. The
 * lock hides the controls and the graph window until the password matches.
 */
#include "forms/UKantrel.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSessionManager>

#include "analysis/AnalysisGraphTaker.h"
#include "analysis/AnalysisRunner.h"
#include "analysis/Orderings.h"
#include "document/GraphDocument.h"
#include "document/GraphSnapshot.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "document/NodeSearch.h"
#include "document/OrderedCopy.h"
#include "document/changes/GraphChange.h"
#include "document/changes/ScatteredChange.h"
#include "exchange/ExchangeCommands.h"
#include "forms/GraphWindow.h"
#include "forms/HelpWindow.h"
#include "forms/UNamenFrame.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "recovery/RecoveryJournal.h"
#include "toolkit/Announcement.h"
#include "toolkit/Command.h"
#include "toolkit/Controls.h"
#include "toolkit/GridHistory.h"
#include "toolkit/KeyPress.h"
#include "toolkit/MessageBox.h"
#include "toolkit/PasswordField.h"
#include "toolkit/ShownText.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

TKantrel::TKantrel()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Kantrel"));
    setWindowTitle(QStringLiteral("Kantrel"));
    // The controls are placed by absolute coordinates for this size, and no layout would move them
    // if the window grew.
    setFixedSize(800, 600);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    // The order matters. The calls after this one use the controls and the graph window made here,
    // and FormCreate runs last because it fills the grid. It ends by clearing unexportedChanges_,
    // which a signal of the grid may have set by then.
    createControls();
    connectHandlers();
    setTabOrder();
    connectWindowSwitch();
    RunCommand([this] { FormCreate(); });
}

// The grid binding goes first, then the grids with the window's children.
TKantrel::~TKantrel() {
    // Closing the window's children commits a cell still being edited: nothing they
    // signal may reach this window, which is no TKantrel any more by then.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

void TKantrel::createControls() {
    // Creation order is stacking order: later controls lie above earlier ones.
    SGMatrix = Place(new StringGrid(std::make_unique<IntegerCells>(2, 2), this), "SGMatrix",
                     {8, 8, 585, 585},
                     {QStringLiteral("Adjazenzmatrix"),
                      QStringLiteral("Eine Zeile und eine Spalte je Knoten. Zelle mit den "
                                     "Pfeiltasten wählen, Zahl eintippen, mit Enter bestätigen. "
                                     "Einträge, die keine Integer-Zahlen sind, werden beim "
                                     "Verlassen der Matrix auf 0 gesetzt. Strg+C und Strg+V "
                                     "kopieren und fügen ein, Strg+Z macht rückgängig.")});
    SGMatrix->setDefaultColWidth(32);
    SGMatrix->setDefaultRowHeight(16);
    Label1 = MakeLabel(this, "Label1", {632, 8, 133, 24}, QStringLiteral("Adjazenzmatrix:"), 21);
    Label2 =
        MakeLabel(this, "Label2", {600, 112, 135, 20}, QStringLiteral("Anzahl der Knoten:"), 16);
    SEKnoten = Place(new SpinField(kMinNodes, kMaxNodes, 4, this), "SEKnoten", {736, 112, 57, 22},
                     {QStringLiteral("Anzahl der Knoten"),
                      QStringLiteral("%1 bis %2; „Akzeptieren“ legt die Matrix mit so vielen "
                                     "Knoten neu an.")
                          .arg(kMinNodes)
                          .arg(kMaxNodes)});
    // Has to agree with the count FormCreate starts with, because showNodeCount writes to the
    // field only when the number of nodes changes.
    SEKnoten->setValue(5);
    BAkzeptieren = MakeButton(
        this, "BAkzeptieren", {600, 136, 193, 25}, QStringLiteral("Akzeptieren"),
        {{},
         QStringLiteral("Legt die Matrix mit der eingestellten Anzahl der Knoten neu an; "
                        "alle Gewichte werden 0.")});
    GBDateiModus = Place(new QGroupBox(QStringLiteral("Datei-Modus:"), this), "GBDateiModus",
                         {600, 40, 193, 57});
    RBEx = MakeRadio(GBDateiModus, "RBEx", {56, 16, 73, 17}, QStringLiteral("Exportieren"));
    RBEx->setChecked(true);
    RBIm = MakeRadio(GBDateiModus, "RBIm", {56, 32, 73, 17}, QStringLiteral("Importieren"));
    EDatei = MakeEdit(this, "EDatei", {600, 224, 193, 21}, {QStringLiteral("Dateiname")});
    Label3 = MakeLabel(this, "Label3", {600, 208, 54, 13}, QStringLiteral("Dateiname:"), 11);
    Bevel1 = MakeBevel(this, "Bevel1", {600, 197, 193, 3});
    BExMatrix =
        MakeButton(this, "BExMatrix", {600, 248, 97, 25}, QStringLiteral("Export als Matrix"));
    BExList = MakeButton(this, "BExList", {696, 248, 97, 25}, QStringLiteral("Export als Liste"));
    BImport =
        MakeButton(this, "BImport", {600, 248, 193, 25}, QStringLiteral("Import von Matrix/Liste"));
    // Lies in the same place as the two export buttons. It starts hidden because exporting is the
    // mode checked above; RBExClick and RBImClick exchange them.
    BImport->hide();
    BeEnde = MakeButton(this, "BeEnde", {600, 568, 201, 25}, QStringLiteral("Schließen"));
    BInfo = MakeButton(this, "BInfo", {776, 12, 17, 17}, QStringLiteral("(c)"),
                       {QStringLiteral("Info")});
    // One pixel larger than the window each way, so the panel covers it completely.
    PWFrame1 = Place(new TPWFrame(this), "PWFrame1", {0, 0, 801, 601},
                     {QStringLiteral("Schutz-Modus: Zugriff gesperrt")});
    PWFrame1->Label2->setGeometry(68, 72, 665, 120);
    PWFrame1->Label2->setText(QStringLiteral("-Schutz-Modus-"));
    PWFrame1->hide();
    BSchutz = MakeButton(this, "BSchutz", {600, 12, 17, 17}, QStringLiteral("#"),
                         {QStringLiteral("Schutz-Modus aktivieren")});
    BKnotenUmbenennen = MakeButton(
        this, "BKnotenUmbenennen", {600, 168, 193, 17}, QStringLiteral("Knoten umbenennen (+/-)"),
        {QStringLiteral("Knoten umbenennen"),
         QStringLiteral("Blendet die Knoten-Namen-Liste ein oder aus.")});
    NamenFrame1 = Place(new TNamenFrame(this), "NamenFrame1", {600, 304, 193, 249},
                        {QStringLiteral("Knoten-Namen")});
    NamenFrame1->hide();
    Bevel2 = MakeBevel(this, "Bevel2", {599, 285, 193, 3});
    BGetName = MakeButton(this, "BGetName", {664, 208, 129, 17}, QStringLiteral("Durchsuchen..."));

    // Labels and bevels are drawn on the window's background, below every control;
    // the lock panel lies above everything.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Label3, Bevel1, Bevel2})
        w->lower();
    PWFrame1->raise();

    // The labels that stand for a control name it for assistive technology.
    Label1->setBuddy(SGMatrix);
    Label2->setBuddy(SEKnoten);
    Label3->setBuddy(EDatei);

    // Needs both grids, and has to be in place before FormCreate, whose document functions are
    // given no grid.
    gridBinding_.emplace(matrixCells(), &NamenFrame1->namesCells());
    // Has a parent and is owned by the pointer as well. The member is destroyed before QWidget
    // deletes its children, and a deleted child takes itself off its parent's list, so it is not
    // deleted twice. The grid, a plain child, is still there at that moment, as the graph window
    // requires.
    graphWindow_ = std::make_unique<GraphWindow>(*SGMatrix, this);
}

void TKantrel::connectHandlers() {
    connect(SGMatrix, &StringGrid::exited, this, Command(this, &TKantrel::SGMatrixExit));
    connect(BAkzeptieren, &QPushButton::clicked, this, Command(this, &TKantrel::BAkzeptierenClick));
    // On the state change, not only the click: assistive technology checks a radio
    // button through its action, without a click.
    const auto whenChecked = [this](void (TKantrel::*handler)()) {
        return [run = Command(this, handler)](bool checked) {
            // A change of mode makes both radio buttons signal, one switched off and one switched
            // on. Only the one switched on may act, or the handler of the mode being left would
            // run too.
            if (checked) run();
        };
    };
    connect(RBEx, &QRadioButton::toggled, this, whenChecked(&TKantrel::RBExClick));
    connect(RBIm, &QRadioButton::toggled, this, whenChecked(&TKantrel::RBImClick));
    connect(BExMatrix, &QPushButton::clicked, this, Command(this, &TKantrel::BExMatrixClick));
    connect(BExList, &QPushButton::clicked, this, Command(this, &TKantrel::BExListClick));
    connect(BImport, &QPushButton::clicked, this, Command(this, &TKantrel::BImportClick));
    connect(BeEnde, &QPushButton::clicked, this, Command(this, &TKantrel::BeEndeClick));
    connect(BInfo, &QPushButton::clicked, this, Command(this, &TKantrel::BInfoClick));
    connect(BSchutz, &QPushButton::clicked, this, Command(this, &TKantrel::BSchutzClick));
    connect(BKnotenUmbenennen, &QPushButton::clicked, this,
            Command(this, &TKantrel::BKnotenUmbenennenClick));
    connect(NamenFrame1->BNamenOK, &QPushButton::clicked, this,
            Command(this, &TKantrel::NamenFrame1BNamenOKClick));
    connect(BGetName, &QPushButton::clicked, this, Command(this, &TKantrel::BGetNameClick));
    OnKeyPress(PWFrame1->PW, [this](QChar key) { return PWFrame1PWKeyPress(key); });

    SGMatrix->addCommand({QStringLiteral("Gehe zu Knoten…"),
                          {},
                          {QKeyCombination(Qt::ControlModifier, Qt::Key_G)},
                          [this] { goToNode(); }});
    SGMatrix->addCommand(
        {QStringLiteral("Nächster Eintrag"), {}, {QKeyCombination(Qt::Key_F3)}, [this] {
             goToNextWeight();
         }});
    SGMatrix->addCommand({QStringLiteral("Graph anzeigen"),
                          {},
                          {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_G)},
                          [this] { toggleGraph(); }});

    const auto plus = [](Qt::KeyboardModifiers modifiers) {
        return QKeyCombination(Qt::ControlModifier | modifiers, Qt::Key_Plus);
    };
    const auto minus = [](Qt::KeyboardModifiers modifiers) {
        return QKeyCombination(Qt::ControlModifier | modifiers, Qt::Key_Minus);
    };
    // "+" may take Shift, and both may come from the keypad.
    SGMatrix->addCommand({QStringLiteral("Knoten einfügen"),
                          {},
                          {plus({}), plus(Qt::ShiftModifier), plus(Qt::KeypadModifier)},
                          [this] { insertNode(); }});
    SGMatrix->addCommand(
        {QStringLiteral("Knoten löschen"), {}, {minus({}), minus(Qt::KeypadModifier)}, [this] {
             deleteNodes();
         }});
    SGMatrix->addCommand({QStringLiteral("Ungerichtet bearbeiten"),
                          {},
                          {QKeyCombination(Qt::ControlModifier, Qt::Key_U)},
                          [this] { toggleUndirected(); },
                          [this] { return SGMatrix->isUndirected(); }});
    SGMatrix->addCommand({QStringLiteral("Symmetrisch machen"), {}, {}, [this] { symmetrize(); }});
    SGMatrix->addCommand({QStringLiteral("Transponieren"), {}, {}, [this] { transpose(); }});
    const QString orderBy = QStringLiteral("Knoten ordnen nach");
    for (const auto& choice : {std::pair(NodeOrder::Name, QStringLiteral("Name")),
                               std::pair(NodeOrder::Degree, QStringLiteral("Grad")),
                               std::pair(NodeOrder::Component, QStringLiteral("Komponente")),
                               std::pair(NodeOrder::Community, QStringLiteral("Gemeinschaft")),
                               std::pair(NodeOrder::Bandwidth, QStringLiteral("Bandbreite"))}) {
        // The value travels as an int and orderNodes turns it back. Order and caption are copied
        // because the command outlives this pass of the loop.
        const int order = int(choice.first);
        const QString caption = choice.second;
        SGMatrix->addCommand({caption,
                              {},
                              {},
                              [this, order, caption] { orderNodes(order, caption); },
                              nullptr,
                              orderBy});
    }
    SGMatrix->addCommand({QStringLiteral("Exportieren nach…"), {}, {}, [this] { exportTo(); }});
    SGMatrix->addCommand({QStringLiteral("Importieren aus…"), {}, {}, [this] { importFrom(); }});
    SGMatrix->addCommand(
        {QStringLiteral("Hilfe"), {}, {QKeyCombination(Qt::Key_F1)}, [this] { showHelp(); }});
    // F1 wherever the focus is in the window.
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [this] { showHelp(); });
    addAction(help);
    // Without this Qt delivers no drag events, and dragEnterEvent and dropEvent would not be
    // called.
    setAcceptDrops(true);

    connect(SGMatrix, &StringGrid::edited, this, &TKantrel::showNodeCount);
    connect(SGMatrix, &StringGrid::undirectedChanged, this, [this](bool on) {
        graphWindow_->setNote(on ? QStringLiteral("ungerichtet bearbeitet") : QString());
    });
    const auto changed = [this] { unexportedChanges_ = true; };
    connect(SGMatrix, &StringGrid::edited, this, changed);
    connect(NamenFrame1->SGNamen, &StringGrid::edited, this, changed);
    // The end of the desktop session closes the window as well.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& session) {
        // If the session allows no interaction, no question may be shown and its end goes on.
        // Otherwise release lets other programs ask in their turn, and cancel stops the end of the
        // session when the user refuses or the lock is on.
        if (!session.allowsInteraction()) return;
        const bool close = mayClose();
        session.release();
        if (!close) session.cancel();
    });
}

void TKantrel::setTabOrder() {
    const QList<QWidget*> order{SGMatrix,
                                SEKnoten,
                                BAkzeptieren,
                                RBEx,
                                RBIm,
                                EDatei,
                                BExMatrix,
                                BExList,
                                BImport,
                                BeEnde,
                                BInfo,
                                PWFrame1->PW,
                                BSchutz,
                                BKnotenUmbenennen,
                                NamenFrame1->SGNamen,
                                NamenFrame1->BNamenOK,
                                BGetName};
    // Each call puts the second widget directly after the first, so the chain is built from front
    // to back, and 17 widgets would need 16 calls. The class name is needed because the function
    // here hides Qt's of the same name.
    for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

IntegerCells& TKantrel::matrixCells() {
    return SGMatrix->integerCells();
}

void TKantrel::setJournal(std::unique_ptr<RecoveryJournal> journal) {
    journal_ = std::move(journal);
    // The signal reports only later changes, so the present mode is passed on once by hand. After
    // a recovery it may already be on, since takeRestored runs before the journal is set.
    journal_->setUndirected(SGMatrix->isUndirected());
    connect(SGMatrix, &StringGrid::undirectedChanged, journal_.get(),
            &RecoveryJournal::setUndirected);
}

// The restored graph is already in the cells, and the window only catches up with it. It counts as
// unexported, so that closing asks before it is lost once more.
void TKantrel::takeRestored(bool undirected) {
    shownNodeCount_ = NodeCount();
    SEKnoten->setValue(shownNodeCount_);
    SGMatrix->setUndirected(undirected);
    unexportedChanges_ = true;
}

void TKantrel::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // Hiding also makes the graph window store its choice of view and layout.
    graphWindow_->hide();
}

// Decides for closeEvent and for the end of the session alike. Under the lock the answer is no,
// without a message.
bool TKantrel::mayClose() {
    // The lock must not be a way to lose the graph.
    if (PWFrame1->isVisible()) return false;
    return !unexportedChanges_ ||
           AskQuestion(
               QStringLiteral("Die Änderungen wurden noch nicht exportiert. Trotzdem schließen?"));
}

// Sets up the first graph directly instead of through replaceDocument, so no history step is
// requested for it.
void TKantrel::FormCreate() {
    MatrixInitialisieren(5);
    MatrixNullen();
    unexportedChanges_ = false;
    shownNodeCount_ = NodeCount();
}

void TKantrel::SGMatrixExit() {
    // Collected before the repair, because undo needs to know what the cells held. When nothing is
    // invalid, leaving the grid makes no step and shows no message.
    auto invalid = matrixCells().invalidCells();
    if (invalid.empty()) return;
    // The repairs are one step of the grid's history, so they can be undone.
    SGMatrix->changeCells(QStringLiteral("Reparatur"),
                          std::make_unique<ScatteredChange>(std::move(invalid)),
                          [] { RepairMatrixCells(); });
    ShowMessage(QStringLiteral("Bitte nur Integer-Zahlen in die Matrix eintragen!"));
}

// Makes a new matrix even if the number of nodes stays the same. The announcement is left out when
// the replacement did not take place.
void TKantrel::BAkzeptierenClick() {
    const int n = SEKnoten->value();
    const bool made = replaceDocument([n] {
        MatrixInitialisieren(n);
        MatrixNullen();
    });
    if (made) Announce(this, QStringLiteral("Matrix mit %1 Knoten angelegt").arg(n));
}

// Exchanges the whole graph as one history step. install does the actual change and is run from
// within the grid's change, after the sizes of the old graph have been taken. If the result is
// false, unexportedChanges_ keeps its value and callers must not report success.
bool TKantrel::replaceDocument(const std::function<void()>& install) {
    const std::size_t bytes = GraphSnapshotBytes();
    // Widened before multiplying: 50000 nodes would give 2500000000 cells, more than a 32-bit int
    // holds.
    const qlonglong cells = qlonglong(NodeCount()) * NodeCount();
    const bool made = SGMatrix->changeCellsIfFits(
        QStringLiteral("Neuer Graph"), bytes, cells, unexportedChanges_, matrixCells().valueArea(),
        [this]() -> std::unique_ptr<CellChange> {
            return std::make_unique<GraphChange>(TakeGraphSnapshot(), SGMatrix->history().budget());
        },
        [&] {
            install();
            // The node count field keeps what it shows.
            shownNodeCount_ = NodeCount();
        });
    if (!made) return false;
    // Only after the change, because an edited signal sent during it sets the flag.
    unexportedChanges_ = false;
    return true;
}

// Runs after every edit of the grid, yet must not overwrite a number entered but not yet accepted.
// With 5 nodes and 8 in the field, changing a weight leaves the 8 alone; inserting a node makes it
// 6.
void TKantrel::showNodeCount() {
    if (NodeCount() == shownNodeCount_) return;
    shownNodeCount_ = NodeCount();
    SEKnoten->setValue(shownNodeCount_);
}

// Undoes what RBImClick does, except that the list of names stays hidden until it is asked for
// again.
void TKantrel::RBExClick() {
    SEKnoten->setEnabled(true);
    BAkzeptieren->setEnabled(true);
    BKnotenUmbenennen->setEnabled(true);
    BExMatrix->show();
    BExList->show();
    BImport->hide();
}

void TKantrel::RBImClick() {
    SEKnoten->setEnabled(false);
    BAkzeptieren->setEnabled(false);
    BKnotenUmbenennen->setEnabled(false);
    BExMatrix->hide();
    BExList->hide();
    BImport->show();
    // Names typed but not applied are dropped with it, since BKnotenUmbenennenClick fills the list
    // afresh.
    NamenFrame1->hide();
}

void TKantrel::BExMatrixClick() {
    exportAs(BodyFormat::FullMatrix);
}

void TKantrel::BExListClick() {
    exportAs(BodyFormat::SparseList);
}

void TKantrel::exportAs(BodyFormat format) {
    MatrixUebernehmen();
    if (EDatei->text().isEmpty()) {
        ShowMessage(QStringLiteral("Bitte Dateinamen eintragen!"));
        return;
    }
    WriteExchangeFile(ExchangePath(EDatei->text()), format);
    // Reached only when the writing has returned. An exception skips it, and the changes still
    // count as unexported.
    unexportedChanges_ = false;
    ShowMessage(ExportMessage(EDatei->text(), format));
}

void TKantrel::BImportClick() {
    importOwn(ExchangePath(EDatei->text()), true);
}

void TKantrel::importOwn(const QString& path, bool announce) {
    // The whole file is read first; only then does the window change, so a bad
    // file leaves everything as it was.
    ImportedFile file = DateiLesen(path);
    if (!file.lengthCompatible) {
        ShowMessage(IncompatibleLengthMessage());
        return;
    }
    // Format and node count can still be read after the moves, which take only the weights and the
    // names.
    if (installImported(std::move(file.weights), std::move(file.names)) && announce)
        ShowMessage(ImportMessage(file.format, file.n));
}

bool TKantrel::installImported(WeightMatrix weights, std::vector<std::string> names) {
    // Read first, because the function passed on moves the weights away. For the same reason that
    // function may run only once.
    const int n = weights.size();
    if (!replaceDocument([&] { InstallDocument(std::move(weights), std::move(names)); }))
        return false;
    // replaceDocument leaves the field as it is, so an import has to set the new count itself.
    SEKnoten->setValue(n);
    return true;
}

void TKantrel::BeEndeClick() {
    close();
}

void TKantrel::BInfoClick() {
    ShowMessage(QStringLiteral("Kantrel: Editor für die gewichtete Adjazenzmatrix eines Graphen"));
}

// Handles Enter alone and returns true for it whether the password was right or wrong; for any
// other key it returns false.
bool TKantrel::PWFrame1PWKeyPress(QChar key) {
    if (key != kEnterKey) return false;
    if (SchutzPasswort.matches(PWFrame1->PW->password())) {
        // Emptied at once, so that the password does not stand in the field at the next lock.
        PWFrame1->PW->clearPassword();
        setControlsLocked(false);
        ShowMessage(QStringLiteral("Richtiges Passwort!"));
        PWFrame1->hide();
        Announce(this, QStringLiteral("Schutz-Modus aufgehoben"));
    } else {
        // The typed text stays in the field for another try, selected so that
        // typing replaces it.
        ShowMessage(QStringLiteral("Falsches Passwort!"));
        PWFrame1->PW->selectAll();
    }
    return true;
}

// Does not lock yet: it empties both password fields and opens the dialog. The lock follows when
// the dialog signals its activation, as connected in setSchutzForm.
void TKantrel::BSchutzClick() {
    PWFrame1->PW->clearPassword();
    schutzForm_->SPW->clearPassword();
    // move takes the upper left corner, so half the dialog's size is subtracted. On an area of
    // 1920 by 1080 from the origin, a dialog of 300 by 200 goes to 959 - 149 = 810 and 539 - 99 =
    // 440.
    schutzForm_->move(screen()->availableGeometry().center() - schutzForm_->rect().center());
    schutzForm_->show();
    schutzForm_->raise();
    schutzForm_->activateWindow();
    schutzForm_->SPW->setFocus();
}

// Has to be called once before the lock button is used, which relies on the pointer. A second call
// would add a second set of connections.
void TKantrel::setSchutzForm(TSchutzForm* dialog) {
    schutzForm_ = dialog;
    connect(dialog, &TSchutzForm::activated, this, &TKantrel::lock);
    connect(dialog, &TSchutzForm::closedAfterActivation, this, &TKantrel::focusLock);
}

void TKantrel::lock() {
    // Shown first, so that the password field is visible when setControlsLocked gives it the
    // focus.
    PWFrame1->show();
    setControlsLocked(true);
}

void TKantrel::focusLock() {
    // Setting the focus inside a window does not bring it the keys while another is active, so the
    // window is activated first once the dialog has closed.
    activateWindow();
    PWFrame1->PW->setFocus();
}

void TKantrel::goToNode() {
    const std::optional<QString> query = AskText(QStringLiteral("Knoten-Nummer oder Name:"));
    if (!query) return;
    const GridCells& cells = SGMatrix->cells();
    // From the node of the current cell's row on, so that asking again for a name
    // several nodes have goes on to the next of them.
    const int current = std::max(SGMatrix->currentCell().y() - 1, 0);
    // Nodes count from 1 here: node k stands in grid row k + 1 with its name in column 0, so a
    // current cell in row 4 means node 3. The result 0 stands for no match.
    const int node = FindNode(*query, cells.valueRows(), current,
                              [&cells](int k) { return cells.text(0, k + 1); });
    if (node == 0) {
        ShowMessage(QStringLiteral("Es gibt keinen Knoten „%1“.").arg(ShownText(*query, 64)));
        return;
    }
    // Goes to the node's cell on the diagonal, for node 3 the cell in column 4 and row 4.
    SGMatrix->goToCell(node + 1, node + 1);
}

void TKantrel::goToNextWeight() {
    const std::optional<QPoint> next = matrixCells().nextWeight(SGMatrix->currentCell());
    if (!next) {
        ShowMessage(QStringLiteral("Die Matrix enthält kein Gewicht ungleich 0."));
        return;
    }
    SGMatrix->goToCell(next->x(), next->y());
}

void TKantrel::toggleGraph() {
    // Opening the graph under the lock would show the matrix that the lock hides.
    if (graphLocked_) return;
    graphWindow_->toggle();
    // The window opens beside the main window without taking the keys: without this
    // a screen reader's user would not know it is there.
    if (graphWindow_->isVisible()) Announce(this, QStringLiteral("Fenster Graph geöffnet"));
}

void TKantrel::showHelp() {
    // Created at the first call and kept, so that later calls find the same window with its text
    // already loaded.
    if (!helpWindow_) helpWindow_ = std::make_unique<HelpWindow>(this);
    helpWindow_->open();
}

void TKantrel::setControlsLocked(bool locked) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{SGMatrix, SEKnoten, BAkzeptieren, RBEx, RBIm, EDatei,
                                         BeEnde, BSchutz, BKnotenUmbenennen, BGetName})
        control->setVisible(!locked);
    // These are disabled rather than hidden, because the file mode and the rename button decide
    // which of them show. Making them all visible again after the lock would put the import button
    // on top of the export buttons and open the list of names unasked.
    for (QWidget* control :
         std::initializer_list<QWidget*>{BExMatrix, BExList, BImport, NamenFrame1})
        control->setEnabled(!locked);
    // The graph shows the matrix: hidden under the lock, back as it was after it.
    if (locked && !graphLocked_) {
        // Recorded only on the way into the lock. A second call while locked would find the graph
        // already hidden and forget that it was open.
        graphOpenBeforeLock_ = graphWindow_->isVisible();
        graphWindow_->hide();
    } else if (!locked && graphLocked_ && graphOpenBeforeLock_) {
        graphWindow_->open();
    }
    graphLocked_ = locked;
    if (locked) PWFrame1->PW->setFocus();
}

void TKantrel::BKnotenUmbenennenClick() {
    NamenFrame1->setVisible(!NamenFrame1->isVisible());
    // Edits that were not applied are discarded.
    FillNamesList();
}

void TKantrel::NamenFrame1BNamenOKClick() {
    // The focus goes back to the button that opens the list, not on to whatever
    // follows the hidden panel.
    const bool focusInPanel = NamenFrame1->isAncestorOf(QApplication::focusWidget());
    TakeNamesFromList();
    NamenAnzeigen();
    // Before the panel is hidden, since Qt moves the focus on when the widget holding it
    // disappears. A focus outside the panel is left where it is.
    if (focusInPanel) BKnotenUmbenennen->setFocus(Qt::OtherFocusReason);
    NamenFrame1->hide();
    // Set without comparing names, so confirming an unchanged list counts as a change too.
    unexportedChanges_ = true;
    Announce(this, QStringLiteral("Namen übernommen"));
}

void TKantrel::BGetNameClick() {
    ShowMessage(QStringLiteral("Funktion noch nicht verfügbar!"));
}

void TKantrel::connectWindowSwitch() {
    // F6 goes from either window to the other, as the window manager's Alt+Tab
    // would, which a screen reader's user may not have.
    const auto addSwitch = [](QWidget* from, const std::function<void()>& go) {
        auto* action = new QAction(from);
        action->setShortcut(QKeySequence(Qt::Key_F6));
        // Both windows have an F6 of their own. The window context keeps each action to its own
        // window, so that the two do not compete for the key.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, from, go);
        from->addAction(action);
    };
    addSwitch(this, [this] {
        // Also covers the lock, which hides the graph window.
        if (!graphWindow_->isVisible()) return;
        graphWindow_->raise();
        graphWindow_->activateWindow();
    });
    addSwitch(graphWindow_.get(), [this] {
        raise();
        activateWindow();
    });
    // The window closed from its own keys gives the keys back to the main window.
    graphWindow_->installEventFilter(this);
}

bool TKantrel::eventFilter(QObject* watched, QEvent* event) {
    // Acts only while the main window is still showing. The event is not consumed, so the graph
    // window goes on to handle its own hiding.
    if (watched == graphWindow_.get() && event->type() == QEvent::Hide && isVisible()) {
        // Hidden while it had the keys, nothing would have them without a window
        // manager.
        const QWidget* active = QApplication::activeWindow();
        // If another window of the program has the keys, it keeps them, for example when the graph
        // is closed by its shortcut in the grid.
        if (!active || active == graphWindow_.get()) activateWindow();
    }
    return QWidget::eventFilter(watched, event);
}
