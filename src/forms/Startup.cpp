#include "forms/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include "forms/Recovery.h"
#include "forms/UKantrel.h"
#include "forms/USchutzForm.h"
#include "toolkit/MessageBox.h"

namespace {

// Qt's own texts in German: the file dialogs, the line edits' context menus and the
// names of keys. Without the translation installed they stay English.
void loadQtTranslation() {
    static QTranslator* translator = nullptr;
    if (translator) return;
    translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_de"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

}  // namespace

KantrelWindows CreateKantrelWindows() {
    loadQtTranslation();
    SetApplicationTitle(QStringLiteral("Kantrel"));
    // The classic raised look of a desktop dialog, with an 11-pixel sans serif.
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);
    // The icon of the installed icon theme, else the copy built into the program.
    QIcon builtInIcon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/kantrel")).entryInfoList())
        builtInIcon.addFile(file.filePath());
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kantrel"), builtInIcon));
    // Under Wayland the desktop entry of this name supplies the icon and the name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kantrel"));

    KantrelWindows windows;
    windows.main = std::make_unique<TKantrel>();
    windows.schutzForm = new TSchutzForm(windows.main.get());
    windows.main->setSchutzForm(windows.schutzForm);
    StartRecovery(*windows.main);
    return windows;
}
