#include "Startup.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include "MessageBox.h"
#include "UKantrel.h"
#include "USchutzForm.h"

KantrelWindows CreateKantrelWindows() {
    SetApplicationTitle(QStringLiteral("Kantrel"));
    // The classic raised look of a desktop dialog, with an 11-pixel sans serif.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);

    KantrelWindows windows;
    windows.main = std::make_unique<TKantrel>();
    windows.schutzForm = new TSchutzForm(windows.main.get());
    windows.main->setSchutzForm(windows.schutzForm);
    return windows;
}
