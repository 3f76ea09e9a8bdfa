#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Every file dialog the program shows goes through here, so that tests can answer
// it without a dialog appearing.

enum class FileDialogMode { Open, Save };

struct FileChoice {
    QString path;
    QString filter;  // the name filter selected when the file was chosen
};

// What shows a dialog: the caption, the folder it starts in and the name filters;
// nothing when the user cancels. Tests install one that answers instead.
using FileDialogPresenter =
    std::function<std::optional<FileChoice>(FileDialogMode mode, const QString& caption,
                                            const QString& folder, const QStringList& filters)>;

// Installs presenter and returns the one before; an empty presenter restores the
// platform's dialog.
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter);

// The dialog starts in the folder of the last file chosen, else in folder.
std::optional<FileChoice> AskFileName(FileDialogMode mode, const QString& caption,
                                      const QString& folder, const QStringList& filters);

// Whether the file at path, chosen to be written, may be: asks first, in a box,
// when there is a file there already.
bool MayReplaceFile(const QString& path);
