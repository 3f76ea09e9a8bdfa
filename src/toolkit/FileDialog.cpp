/*
 * Asks for file names in one place: AskFileName() picks the starting folder from the settings,
 * lets the installed presenter or else Qt's dialog answer, and remembers the folder of the choice.
 * MayReplaceFile() is a separate step that a caller takes after it, once the name is final.
 */
#include "toolkit/FileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <utility>

#include "toolkit/MessageBox.h"
#include "toolkit/Settings.h"

namespace {

const QString kLastFolder = QStringLiteral("Dateiauswahl/LetzterOrdner");

FileDialogPresenter& presenter() {
    // Made at first use and empty then, which means the real dialog; the reference lets
    // SetFileDialogPresenter() swap it in place.
    static FileDialogPresenter value;
    return value;
}

std::optional<FileChoice> askReal(FileDialogMode mode, const QString& caption,
                                  const QString& folder, const QStringList& filters) {
    QFileDialog dialog(QApplication::activeWindow(), caption, folder);
    dialog.setNameFilters(filters);
    dialog.setFileMode(mode == FileDialogMode::Open ? QFileDialog::ExistingFile
                                                    : QFileDialog::AnyFile);
    dialog.setAcceptMode(mode == FileDialogMode::Open ? QFileDialog::AcceptOpen
                                                      : QFileDialog::AcceptSave);
    // Whether an existing file is replaced is asked by MayReplaceFile, in German as
    // every box is, once the name has its extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Puts the arrow over a wait cursor a caller may have set. Override cursors form a stack, so
    // the restore must follow on every path; nothing returns in between.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    if (!accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return FileChoice{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

}  // namespace

bool MayReplaceFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return true;
    return AskQuestion(
        QStringLiteral("Die Datei \u201E%1\u201C gibt es schon. Soll sie ersetzt werden?")
            .arg(file.fileName()));
}

FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter next) {
    // The former presenter is handed back so that a caller can install it again afterwards.
    return std::exchange(presenter(), std::move(next));
}

std::optional<FileChoice> AskFileName(FileDialogMode mode, const QString& caption,
                                      const QString& folder, const QStringList& filters) {
    // The folder a file was chosen in last, while it is there.
    const auto settings = OpenSettings();
    const QString last = settings->value(kLastFolder).toString();
    // A remembered folder that has since been deleted or is not mounted fails isDir(), and the
    // caller's folder is used.
    const QString start = !last.isEmpty() && QFileInfo(last).isDir() ? last : folder;
    std::optional<FileChoice> choice = presenter() ? presenter()(mode, caption, start, filters)
                                                   : askReal(mode, caption, start, filters);
    // Cancelling leaves the remembered folder as it was. A choice of "/a/b/plan.png" stores
    // "/a/b", also when a presenter answered.
    if (choice) settings->setValue(kLastFolder, QFileInfo(choice->path).absolutePath());
    return choice;
}
