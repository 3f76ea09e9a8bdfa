#pragma once

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "BoxRecorder.h"
#include "CellTexts.h"
#include "GuiHelpers.h"
#include "HelperChecks.h"
#include "ScratchDirectory.h"
#include "document/GraphDocument.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/PasswordField.h"
#include "toolkit/Settings.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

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

    [[nodiscard]] bool start() { return ShowActive(window()); }

    // "Akzeptieren" with the node count set to nodes: a new matrix of 0s.
    [[nodiscard]] bool newMatrix(int nodes) {
        window()->SEKnoten->setValue(nodes);
        Click(window()->BAkzeptieren);
        HELPER_COMPARE(window()->SGMatrix->cells().valueCols(), nodes);
        return true;
    }

    // Activates the protection mode as a user does: "#", the password typed into the
    // dialog, Enter. The window is locked then, and the boxes recorded are cleared.
    [[nodiscard]] bool activateLock(const QString& password) {
        TSchutzForm* dialog = windows.schutzForm;
        Click(window()->BSchutz);
        HELPER_VERIFY(dialog->isVisible());
        HELPER_TRY_VERIFY(dialog->SPW->hasFocus());
        TypeKeys(password);
        boxes.clear();
        PressKey(Qt::Key_Return);
        HELPER_COMPARE(boxes.texts(), QStringList{"Schutz-Modus: Aktiviert!"});
        HELPER_VERIFY(!dialog->isVisible());
        HELPER_TRY_VERIFY(window()->PWFrame1->isVisible());
        boxes.clear();
        return true;
    }

    // Types password into the lock panel's field and presses Enter, as a user does
    // to unlock; what follows is the caller's to check.
    [[nodiscard]] bool typeIntoLock(const QString& password) {
        window()->activateWindow();
        HELPER_TRY_VERIFY(window()->PWFrame1->PW->hasFocus());
        TypeKeys(password);
        PressKey(Qt::Key_Return);
        return true;
    }

    // Everything a failed import or a cancelled command must leave as it was: both
    // grids, the document and the node count field.
    QStringList documentState() const {
        const TKantrel* w = window();
        QStringList state =
            CellTexts(w->SGMatrix->cells()) + CellTexts(w->NamenFrame1->SGNamen->cells());
        for (const std::string& name : Knotennamen) state << QString::fromLatin1(name.c_str());
        for (int c = 0; c < Matrix.size(); ++c)
            for (int r = 0; r < Matrix.size(); ++r) state << QString::number(Matrix[c][r]);
        state << w->SEKnoten->text();
        return state;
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
