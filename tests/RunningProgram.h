#pragma once

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "BoxRecorder.h"
#include "ScratchDirectory.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"
#include "toolkit/Settings.h"

// The settings of one run in a file of their own: none at the start, unless the
// file of an earlier run is given.
class SettingsFile {
public:
    explicit SettingsFile(const QString& path = {})
        : path_(path.isEmpty() ? dir_.filePath(QStringLiteral("kantrel.conf")) : path) {
        SetSettingsFile(path_);
    }
    ~SettingsFile() { SetSettingsFile({}); }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

private:
    QTemporaryDir dir_;
    QString path_;
};

// The program's windows as start-up creates them, the main window shown and
// active, with every box recorded instead of shown.
struct RunningProgram {
    RunningProgram() = default;
    explicit RunningProgram(const QString& settingsPath) : settings(settingsPath) {}

    BoxRecorder boxes;      // goes last, after the windows
    SettingsFile settings;  // the windows keep theirs when they go
    KantrelWindows windows = CreateKantrelWindows();

    TKantrel* window() const { return windows.main.get(); }

    bool start() {
        window()->show();
        window()->activateWindow();
        return QTest::qWaitForWindowActive(window());
    }
};

// The program afresh for every test function of a window test: init() starts it,
// cleanup() ends it. Where the test writes files, in a working directory of its
// own with an empty Data folder, which goes after the program.
class ProgramPerTest {
public:
    enum class Directory { Same, Scratch };
    explicit ProgramPerTest(Directory directory) : directory_(directory) {}

    [[nodiscard]] bool start() {
        stop();
        if (directory_ == Directory::Scratch && !RenewScratchDirectory(dir_)) return false;
        program_ = std::make_unique<RunningProgram>();
        return program_->start();
    }
    void stop() {
        program_.reset();
        dir_.reset();
    }

    RunningProgram* operator->() const { return program_.get(); }
    TKantrel* window() const { return program_->window(); }
    BoxRecorder* boxes() const { return &program_->boxes; }

private:
    Directory directory_;
    std::unique_ptr<ScratchDirectory> dir_;
    std::unique_ptr<RunningProgram> program_;
};
