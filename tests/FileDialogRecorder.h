#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "toolkit/FileDialog.h"

// Records every file dialog the program opens instead of opening it, and answers
// it; restores the real dialogs when it goes.
class FileDialogRecorder {
public:
    struct Asked {
        FileDialogMode mode;
        QString caption;
        QString folder;
        QStringList filters;
    };

    FileDialogRecorder() {
        previous_ =
            SetFileDialogPresenter([this](FileDialogMode mode, const QString& caption,
                                          const QString& folder, const QStringList& filters) {
                asked.push_back({mode, caption, folder, filters});
                return choose ? choose(asked.back()) : answer;
            });
    }
    ~FileDialogRecorder() { SetFileDialogPresenter(previous_); }
    FileDialogRecorder(const FileDialogRecorder&) = delete;
    FileDialogRecorder& operator=(const FileDialogRecorder&) = delete;

    QList<Asked> asked;
    // The choice in every dialog; none cancels it.
    std::optional<FileChoice> answer;
    // Where set, it chooses instead, by what the dialog offers.
    std::function<std::optional<FileChoice>(const Asked&)> choose;

private:
    FileDialogPresenter previous_;
};
