/*
 * Lays out the lock panel at fixed coordinates, with the password field, its prompt, a title and a
 * large refusal message.
 */
#include "forms/UPWFrame.h"

#include <QLabel>

#include "toolkit/Controls.h"
#include "toolkit/PasswordField.h"

TPWFrame::TPWFrame(QWidget* parent) : Panel(parent) {
    resize(794, 531);
    // Opaque: nothing of the window shows through the lock.
    setAutoFillBackground(true);
    // Controls are centred on the 794-pixel width: here 316 + 161 / 2 = 396.5, against 397.
    PW = MakePasswordField(this, "PW", {316, 255, 161, 21},
                           {QStringLiteral("Passwort"),
                            QStringLiteral("Das Passwort des Schutz-Modus; Enter entsperrt.")});
    Label1 = MakeLabel(this, "Label1", {353, 8, 88, 24}, QStringLiteral("Kantrel"), 21);
    Label2 =
        MakeLabel(this, "Label2", {25, 72, 745, 120}, QStringLiteral("Zugriff verweigert!"), 93);
    Label3 =
        MakeLabel(this, "Label3", {338, 240, 117, 13}, QStringLiteral("Bitte Passwort eingeben:"));
    // Needs PW to exist already.
    Label3->setBuddy(PW);
}
