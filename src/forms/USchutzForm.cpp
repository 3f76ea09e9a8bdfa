/*
 * Shows the small password dialog and handles two keys in its field. Enter stores the typed
 * password in the global SchutzPasswort and reports the activation through two signals, one before
 * and one after the message; Escape only closes the dialog. For other keys the handler returns
 * false.
 */
#include "forms/USchutzForm.h"

#include <QLabel>

#include "toolkit/Controls.h"
#include "toolkit/KeyPress.h"
#include "toolkit/MessageBox.h"
#include "toolkit/PasswordField.h"

PasswordDigest SchutzPasswort;

TSchutzForm::TSchutzForm(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SchutzForm"));
    setWindowTitle(QStringLiteral("Schutz-Modus-Aktivierung"));
    setFixedSize(286, 39);
    setAutoFillBackground(true);
    Label1 = MakeLabel(this, "Label1", {8, 0, 269, 13},
                       QStringLiteral("Bitte Ihr gewünschtes Schutz-Modus-Passwort eingeben:"));
    SPW = MakePasswordField(
        this, "SPW", {2, 16, 281, 21},
        {QStringLiteral("Passwort"), QStringLiteral("Enter aktiviert den Schutz-Modus mit diesem "
                                                    "Passwort, Escape bricht ab.")});
    Label1->setBuddy(SPW);
    OnKeyPress(SPW, [this](QChar key) { return SPWKeyPress(key); });
}

bool TSchutzForm::SPWKeyPress(QChar key) {
    if (key == kEscapeKey) {
        close();
        return true;
    }
    if (key != kEnterKey) return false;
    QString password = SPW->takePassword();
    // The digest is replaced before activated() goes out, so a directly connected slot that locks
    // already finds the new password in place.
    SchutzPasswort.set(password);
    emit activated();
    ShowMessage(QStringLiteral("Schutz-Modus: Aktiviert!"));
    close();
    emit closedAfterActivation();
    return true;
}
