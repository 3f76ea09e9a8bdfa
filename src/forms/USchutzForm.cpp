#include "USchutzForm.h"

#include <QLabel>
#include <QLineEdit>

#include "Controls.h"

TSchutzForm::TSchutzForm(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SchutzForm"));
    setWindowTitle(QStringLiteral("Schutz-Modus-Aktivierung"));
    setFixedSize(286, 39);
    setAutoFillBackground(true);
    Label1 = MakeLabel(this, "Label1", {8, 0, 269, 13},
                       QStringLiteral("Bitte Ihr gewünschtes Schutz-Modus-Passwort eingeben:"));
    SPW = MakeEdit(this, "SPW", {2, 16, 281, 21}, true);
}
