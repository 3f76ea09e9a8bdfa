/*
 * Drives the running program through locking with a password and unlocking, and checks what the
 * window shows, hides and accepts in each state. init() starts the program before a test and
 * fetches its window and box recorder; cleanup() stops it again. A test usually calls activate()
 * to set a password and lock, then typeIntoLock() to enter a try in the panel, and compares the
 * recorded box texts with the answer expected. verifyLocked() compares the window's controls with
 * either state, so the same check serves before and after unlocking.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "GuiHelpers.h"
#include "HelperChecks.h"
#include "RunningProgram.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/PasswordField.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// The protection mode through the real keys: activation dialog, lock panel,
// unlocking, and what the lock leaves alone.
class TestProtection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void lockAndUnlock();
    void activationLocksBeforeItsMessage();
    void refusedPasswords_data();
    void refusedPasswords();
    void passwordCanBeTypedAtOnce();
    void emptyPassword();
    void escapeKeepsTheOldPassword();
    void secondActivationReplacesTheFirst();
    void lockInImportMode();
    void lockWithNamesPanelOpen();
    void nothingUnderThePanelCanBeReached();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    // Both pointers belong to the program started for the current test, so init() fetches them
    // again each time.
    TKantrel* w = nullptr;
    BoxRecorder* boxes = nullptr;

    // The helpers return bool because a failed QVERIFY leaves just the function it stands in;
    // wrapped in QVERIFY by the caller, a failed helper ends the test itself.
    [[nodiscard]] bool activate(const QString& password);
    [[nodiscard]] bool typeIntoLock(const QString& password);
    [[nodiscard]] bool verifyLocked(bool locked);
};

void TestProtection::init() {
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
}

void TestProtection::cleanup() {
    program.stop();
}

bool TestProtection::activate(const QString& password) {
    HELPER_VERIFY(program->activateLock(password));
    HELPER_COMPARE(program->windows.schutzForm->windowTitle(),
                   QStringLiteral("Schutz-Modus-Aktivierung"));
    // The dialog must not keep the password it was given: its field is empty again once the lock
    // is active.
    HELPER_VERIFY(program->windows.schutzForm->SPW->password().isEmpty());
    return true;
}

bool TestProtection::typeIntoLock(const QString& password) {
    return program->typeIntoLock(password);
}

bool TestProtection::verifyLocked(bool locked) {
    HELPER_COMPARE(w->PWFrame1->isVisible(), locked);
    // One comparison serves both states: with locked true a control passes when it is hidden, with
    // locked false when it is visible. The object name in the message tells which control failed.
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             w->SGMatrix, w->SEKnoten, w->BAkzeptieren, w->RBEx, w->RBIm, w->EDatei, w->BeEnde,
             w->BSchutz, w->BKnotenUmbenennen, w->BGetName})
        HELPER_VERIFY2(hidden->isVisible() != locked, qPrintable(hidden->objectName()));
    // Whether these show depends on the mode and on the names panel, so just their enabled state
    // is compared. BImport counts as enabled after unlocking even while export mode hides it.
    for (QWidget* disabled :
         std::initializer_list<QWidget*>{w->BExMatrix, w->BExList, w->BImport, w->NamenFrame1})
        HELPER_VERIFY2(disabled->isEnabled() != locked, qPrintable(disabled->objectName()));
    return true;
}

void TestProtection::lockAndUnlock() {
    w->SGMatrix->setCell(3, 3, QStringLiteral("42"));
    QVERIFY(activate("Geheim"));
    QVERIFY(verifyLocked(true));
    QVERIFY(w->RBEx->isChecked());
    QCOMPARE(w->PWFrame1->Label2->text(), QStringLiteral("-Schutz-Modus-"));
    QCOMPARE(w->PWFrame1->Label2->geometry(), QRect(68, 72, 665, 120));

    QVERIFY(typeIntoLock("Geheim"));
    QCOMPARE(boxes->texts(), QStringList{"Richtiges Passwort!"});
    QVERIFY(verifyLocked(false));
    QVERIFY(w->PWFrame1->PW->password().isEmpty());
    // The lock changed nothing of the document or the grid.
    QCOMPARE(w->SGMatrix->cell(3, 3), QStringLiteral("42"));
    // Export mode is still in force after unlocking: its button shows and the import button does
    // not.
    QVERIFY(w->BExMatrix->isVisible());
    QVERIFY(!w->BImport->isVisible());
}

void TestProtection::activationLocksBeforeItsMessage() {
    // While the message shows: the new password holds, the window is locked, the
    // dialog is still open. After it: the dialog is closed and the lock has the keys.
    // What the box finds is checked after it, where a failure ends the test.
    bool sawMessage = false, newPassword = false, locked = false, dialogOpen = false;
    // Runs while a box is showing and writes to this function's locals by reference. It merely
    // notes what it finds.
    boxes->onBox = [&](const BoxRecorder::Box& box) {
        if (box.text != QStringLiteral("Schutz-Modus: Aktiviert!")) return;
        sawMessage = true;
        newPassword = SchutzPasswort.matches("neu");
        locked = verifyLocked(true);
        dialogOpen = program->windows.schutzForm->isVisible();
    };
    // The result is kept instead of being verified at once: a QVERIFY here could return before the
    // callback is taken off, leaving it with references to locals that are gone.
    const bool activated = activate("neu");
    boxes->onBox = nullptr;
    QVERIFY(activated);
    QVERIFY(sawMessage);
    QVERIFY(newPassword);
    QVERIFY(locked);
    QVERIFY(dialogOpen);
    QVERIFY(!program->windows.schutzForm->isVisible());
    // The window system activates the window in its own time, so this waits; the focus is compared
    // after that.
    QTRY_COMPARE(QApplication::activeWindow(), w);
    QCOMPARE(QApplication::focusWidget(), w->PWFrame1->PW);
}

void TestProtection::refusedPasswords_data() {
    // The test locks with "Geheim". The rows differ from it in the whole text, in the case of one
    // letter, by being empty and by one trailing blank, so a comparison that trims or ignores case
    // would fail.
    QTest::addColumn<QString>("typed");
    QTest::newRow("other text") << "falsch";
    QTest::newRow("differs in case") << "geheim";
    QTest::newRow("empty") << "";
    QTest::newRow("with a blank after") << "Geheim ";
}

void TestProtection::refusedPasswords() {
    QFETCH(QString, typed);
    QVERIFY(activate("Geheim"));
    QVERIFY(typeIntoLock(typed));
    QCOMPARE(boxes->texts(), QStringList{"Falsches Passwort!"});
    QVERIFY(verifyLocked(true));
    QCOMPARE(w->PWFrame1->PW->password(), typed);
    // No limit on tries: the right one still unlocks.
    boxes->clear();
    // The refused text is still in the field, so it is emptied to let the second try start from
    // nothing.
    w->PWFrame1->PW->clearPassword();
    QVERIFY(typeIntoLock("Geheim"));
    QCOMPARE(boxes->texts(), QStringList{"Richtiges Passwort!"});
    QVERIFY(verifyLocked(false));
}

void TestProtection::passwordCanBeTypedAtOnce() {
    // Boxes take the focus, as the real ones do; no one activates the window.
    boxes->modal = true;
    QVERIFY(activate("Geheim"));
    // The test sets no focus itself: the field has to get it unaided after the modal message has
    // closed.
    QTRY_COMPARE(QApplication::focusWidget(), w->PWFrame1->PW);
    TypeKeys("falsch");
    PressKey(Qt::Key_Return);
    QCOMPARE(boxes->texts(), QStringList{"Falsches Passwort!"});
    // The refused text is selected: the next try replaces it.
    QTRY_COMPARE(QApplication::focusWidget(), w->PWFrame1->PW);
    // Just the recorder is cleared, not the field. If typing were appended, the next try would
    // read "falschGeheim" and be refused.
    boxes->clear();
    TypeKeys("Geheim");
    PressKey(Qt::Key_Return);
    QCOMPARE(boxes->texts(), QStringList{"Richtiges Passwort!"});
    QVERIFY(verifyLocked(false));
}

void TestProtection::emptyPassword() {
    // An empty password is a valid one: it locks, and an empty entry opens it. Against a password
    // that is not empty the same entry is refused, as refusedPasswords() shows.
    QVERIFY(activate(""));
    QVERIFY(verifyLocked(true));
    QVERIFY(typeIntoLock(""));
    QCOMPARE(boxes->texts(), QStringList{"Richtiges Passwort!"});
    QVERIFY(verifyLocked(false));
}

void TestProtection::escapeKeepsTheOldPassword() {
    QVERIFY(activate("alt"));
    // Unlocking comes first because the lock hides BSchutz, which is clicked next.
    QVERIFY(typeIntoLock("alt"));
    Click(w->BSchutz);
    QTRY_VERIFY(program->windows.schutzForm->SPW->hasFocus());
    TypeKeys("neu");
    // Drops the messages of the first activation and unlocking, so that an empty recorder
    // afterwards proves that Escape raised none.
    boxes->clear();
    PressKey(Qt::Key_Escape);
    QVERIFY(!program->windows.schutzForm->isVisible());
    QVERIFY(boxes->boxes.empty());
    QVERIFY(verifyLocked(false));
    // The typed "neu" must not have reached the stored password, and "alt" must still be the one
    // that matches.
    QVERIFY(SchutzPasswort.matches("alt"));
    QVERIFY(!SchutzPasswort.matches("neu"));
}

void TestProtection::secondActivationReplacesTheFirst() {
    QVERIFY(activate("eins"));
    QVERIFY(typeIntoLock("eins"));
    QVERIFY(activate("zwei"));
    // Removes the answer to the first unlocking, so the comparison below sees just the answer to
    // the outdated password.
    boxes->clear();
    QVERIFY(typeIntoLock("eins"));
    QCOMPARE(boxes->texts(), QStringList{"Falsches Passwort!"});
    w->PWFrame1->PW->clearPassword();
    QVERIFY(typeIntoLock("zwei"));
    QVERIFY(verifyLocked(false));
}

void TestProtection::lockInImportMode() {
    Click(w->RBIm);
    QVERIFY(activate("x"));
    QVERIFY(verifyLocked(true));
    // The lock leaves the import button in view, though disabled, and does not bring back the
    // export button: the mode is unchanged underneath.
    QVERIFY(w->BImport->isVisible());
    QVERIFY(!w->BExMatrix->isVisible());
    QVERIFY(typeIntoLock("x"));
    QVERIFY(verifyLocked(false));
    QVERIFY(w->RBIm->isChecked());
    QVERIFY(w->BImport->isVisible() && w->BImport->isEnabled());
    QVERIFY(!w->BExMatrix->isVisible());
    QVERIFY(!w->BExList->isVisible());
    // verifyLocked(false) looks at these three for visibility alone. In import mode they must also
    // come back disabled, so unlocking may not simply enable what it shows.
    QVERIFY(w->SEKnoten->isVisible());
    QVERIFY(!w->SEKnoten->isEnabled());
    QVERIFY(!w->BAkzeptieren->isEnabled());
    QVERIFY(!w->BKnotenUmbenennen->isEnabled());
}

void TestProtection::lockWithNamesPanelOpen() {
    Click(w->BKnotenUmbenennen);
    QVERIFY(activate("x"));
    // The open names panel is disabled but not closed, so unlocking gives it back as it was.
    QVERIFY(w->NamenFrame1->isVisible());
    QVERIFY(!w->NamenFrame1->isEnabled());
    QVERIFY(typeIntoLock("x"));
    QVERIFY(w->NamenFrame1->isVisible());
    QVERIFY(w->NamenFrame1->isEnabled());
}

void TestProtection::nothingUnderThePanelCanBeReached() {
    Click(w->BKnotenUmbenennen);
    QVERIFY(activate("x"));
    w->activateWindow();
    QTRY_VERIFY(w->PWFrame1->PW->hasFocus());
    // Even steps press Backtab and odd ones Tab, so both directions are tried from the field; the
    // focus may not leave it at any step.
    for (int i = 0; i < 20; ++i) {
        PressKey(i % 2 ? Qt::Key_Tab : Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), w->PWFrame1->PW);
    }
    // The panel is opaque and covers the whole window; a click anywhere lands on it.
    QVERIFY(w->PWFrame1->autoFillBackground());
    QVERIFY(w->PWFrame1->geometry().contains(w->rect()));
    QCOMPARE(w->childAt(w->NamenFrame1->geometry().center())->window(), w);
    // childAt() gives the innermost widget at a point, so the hit may be the panel itself or
    // something inside it.
    QVERIFY(w->PWFrame1->isAncestorOf(w->childAt(w->NamenFrame1->geometry().center())) ||
            w->childAt(w->NamenFrame1->geometry().center()) == w->PWFrame1);
    // A disabled widget disables its children too, so the list inside the names panel takes no
    // input either.
    QVERIFY(!w->NamenFrame1->SGNamen->isEnabled());
}

// Creates the QApplication that widgets need and runs the private slots as tests, with init() and
// cleanup() around each.
QTEST_MAIN(TestProtection)
#include "tst_protection.moc"
