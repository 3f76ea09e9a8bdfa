#include <QtTest/qtestspontaneevent.h>

#include <QAccessible>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "ScreenReader.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/MessageBox.h"
#include "toolkit/PasswordField.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// The program as a blind user meets it: the screen reader Orca runs beside it on
// the accessibility bus (scripts/with-accessibility-bus), the program is driven
// with keys, and the test reads what Orca says. Orca speaks English role names
// here; the program's own texts are German.
class TestScreenReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void namesPanelIsSpoken();
    void passwordsAreNeverSpoken();
    void enteringTheGridSaysWhere();
    void boxTextIsSpokenOnce();
    void graphWindowIsAnnouncedAndReachedByF6();

private:
    ScreenReader orca;
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    TKantrel* w = nullptr;

    [[nodiscard]] bool typePassword(PasswordField* field, const QString& password);
};

namespace {

// Whether a spoken text gives away a character of password: a word of it made of
// nothing but the password's characters ("g", "e", "geheim", "ehe").
bool givesAway(const QString& spoken, const QString& password) {
    static const QRegularExpression words(QStringLiteral("\\w+"));
    for (const QRegularExpressionMatch& word : words.globalMatch(spoken)) {
        bool onlyPassword = true;
        for (const QChar ch : word.captured())
            onlyPassword = onlyPassword && password.contains(ch, Qt::CaseInsensitive);
        if (onlyPassword) return true;
    }
    return false;
}

// The X keysym of a key, as the window system reports it: Orca names keys by it.
quint32 keysymOf(Qt::Key key, QChar ch) {
    switch (key) {
        case Qt::Key_Return:
            return 0xff0d;
        case Qt::Key_Tab:
            return 0xff09;
        case Qt::Key_Backtab:
            return 0xfe20;
        case Qt::Key_Backspace:
            return 0xff08;
        case Qt::Key_Escape:
            return 0xff1b;
        case Qt::Key_F6:
            return 0xffc3;
        default:
            return ch.unicode();
    }
}

// A key pressed and released as the window system delivers it, with its keysym,
// to whatever has the focus: the accessibility bridge hands it to the screen
// reader first, which may speak it, and passes it on to the program after that.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    const quint32 keysym = keysymOf(key, text.isEmpty() ? QChar(key) : text.front());
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers, 0, keysym, 0, text);
        QSpontaneKeyEvent::setSpontaneous(&event);
        if (type == QEvent::KeyPress &&
            qt_sendShortcutOverrideEvent(target, event.timestamp(), key, modifiers, text))
            return;
        QApplication::instance()->notify(target, &event);
    }
}

void typeKeys(const QString& text) {
    for (const QChar ch : text) {
        if (ch == u'\r')
            pressKey(Qt::Key_Return);
        else
            pressKey(Qt::Key(ch.toUpper().unicode()), {}, QString(ch));
    }
}

QString said(const QStringList& spoken) {
    return QStringLiteral("Orca said:\n") + spoken.join(u'\n');
}

}  // namespace

void TestScreenReader::initTestCase() {
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    QString why;
    QVERIFY2(orca.start(&why), qPrintable(why));
}

void TestScreenReader::init() {
    const qsizetype mark = orca.mark();
    QVERIFY(program.start());
    w = program.window();
    // The grid has the focus as the window comes up.
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Adjazenzmatrix")),
             qPrintable(said(orca.spokenSince(mark))));
    orca.settle();
}

void TestScreenReader::cleanup() {
    program.stop();
    orca.settle();
}

void TestScreenReader::cleanupTestCase() {
    orca.stop();
    // Keys the bridge still holds for Orca's answer come back once that fails.
    ScreenReader::spin(300);
}

void TestScreenReader::namesPanelIsSpoken() {
    qsizetype mark = orca.mark();
    w->BKnotenUmbenennen->setFocus(Qt::TabFocusReason);
    pressKey(Qt::Key_Space, {}, QStringLiteral(" "));
    QTRY_VERIFY(w->NamenFrame1->isVisible());
    pressKey(Qt::Key_Tab);
    QTRY_VERIFY(w->NamenFrame1->SGNamen->hasFocus());
    // The list by its name, then its current cell: node 1's name.
    QVERIFY2(orca.waitUntil(mark,
                            [](const QStringList& spoken) {
                                const QString all = spoken.join(u'\n');
                                return all.contains(u"Knoten-Namen-Liste") &&
                                       spoken.last().contains(u'A');
                            }),
             qPrintable(said(orca.spokenSince(mark))));
    mark = orca.mark();
    pressKey(Qt::Key_Tab);
    QTRY_VERIFY(w->NamenFrame1->BNamenOK->hasFocus());
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Namen übernehmen")),
             qPrintable(said(orca.spokenSince(mark))));
    mark = orca.mark();
    pressKey(Qt::Key_Space, {}, QStringLiteral(" "));
    QTRY_VERIFY(!w->NamenFrame1->isVisible());
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Namen übernommen")),
             qPrintable(said(orca.spokenSince(mark))));
}

bool TestScreenReader::typePassword(PasswordField* field, const QString& password) {
    const qsizetype mark = orca.mark();
    typeKeys(password);
    HELPER_TRY_COMPARE(field->password(), password);
    orca.settle();
    const QStringList spoken = orca.spokenSince(mark);
    for (const QString& text : spoken)
        HELPER_VERIFY2(!givesAway(text, password), qPrintable(said(spoken)));
    return true;
}

void TestScreenReader::passwordsAreNeverSpoken() {
    const QString password = QStringLiteral("geheim");
    qsizetype mark = orca.mark();
    Click(w->BSchutz);
    PasswordField* newPassword = program->windows.schutzForm->SPW;
    QTRY_VERIFY(newPassword->hasFocus());
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Schutz-Modus-Passwort")),
             qPrintable(said(orca.spokenSince(mark))));
    orca.settle();
    QVERIFY(typePassword(newPassword, password));

    // Locked: the prompt is spoken with the field.
    mark = orca.mark();
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(w->PWFrame1->PW->hasFocus());
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Bitte Passwort eingeben")),
             qPrintable(said(orca.spokenSince(mark))));
    orca.settle();
    QVERIFY(typePassword(w->PWFrame1->PW, password));

    mark = orca.mark();
    pressKey(Qt::Key_Return);
    QTRY_VERIFY(!w->PWFrame1->isVisible());
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Schutz-Modus aufgehoben")),
             qPrintable(said(orca.spokenSince(mark))));
}

void TestScreenReader::enteringTheGridSaysWhere() {
    // Row node B (2), column node C (3), weight 7.
    w->SGMatrix->setCell(4, 3, QStringLiteral("7"));
    w->SGMatrix->setCurrentCell(4, 3);
    w->SEKnoten->setFocus(Qt::TabFocusReason);
    orca.settle();
    const qsizetype mark = orca.mark();
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(w->SGMatrix->hasFocus());
    QVERIFY2(orca.waitUntil(mark,
                            [](const QStringList& spoken) {
                                const QString all = spoken.join(u'\n');
                                return all.contains(u"B 2") && all.contains(u"C 3") &&
                                       spoken.last().contains(u'7');
                            }),
             qPrintable(said(orca.spokenSince(mark))));
    orca.settle();
    // The long description came with the window; it is not read again.
    QVERIFY2(!orca.spokenSince(mark).join(u'\n').contains(u"Pfeiltasten"),
             qPrintable(said(orca.spokenSince(mark))));
}

void TestScreenReader::boxTextIsSpokenOnce() {
    const QString text =
        QStringLiteral("Kantrel: Editor für die gewichtete Adjazenzmatrix eines Graphen");
    const BoxPresenter recorder = SetBoxPresenter({});
    const qsizetype mark = orca.mark();
    bool shown = false;
    // The box's own event loop runs this: once Orca has read the box and is quiet,
    // its button closes it. (A key would come back from the bridge after the box
    // is gone, and Qt 6.4 would then lose the key's copy.)
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        shown = box != nullptr;
        orca.waitForText(mark, text);
        orca.settle();
        if (box) box->button(QMessageBox::Ok)->click();
    });
    Click(w->BInfo);
    SetBoxPresenter(recorder);
    QVERIFY(shown);
    const QString spoken = orca.spokenSince(mark).join(u'\n');
    QVERIFY2(spoken.count(text) == 1, qPrintable(said(orca.spokenSince(mark))));
}

void TestScreenReader::graphWindowIsAnnouncedAndReachedByF6() {
    qsizetype mark = orca.mark();
    pressKey(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(w->graphWindow()->isVisible());
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Fenster Graph geöffnet")),
             qPrintable(said(orca.spokenSince(mark))));
    orca.settle();

    mark = orca.mark();
    pressKey(Qt::Key_F6);
    QTRY_COMPARE(QApplication::activeWindow(), w->graphWindow());
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Übersicht")),
             qPrintable(said(orca.spokenSince(mark))));
    orca.settle();

    mark = orca.mark();
    pressKey(Qt::Key_F6);
    QTRY_COMPARE(QApplication::activeWindow(), w);
    QVERIFY2(orca.waitForText(mark, QStringLiteral("Adjazenzmatrix")),
             qPrintable(said(orca.spokenSince(mark))));
}

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
