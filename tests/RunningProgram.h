#pragma once

#include <QTest>

#include "BoxRecorder.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"

// The program's windows as start-up creates them, the main window shown and
// active, with every box recorded instead of shown.
struct RunningProgram {
    BoxRecorder boxes;  // goes last, after the windows
    KantrelWindows windows = CreateKantrelWindows();

    TKantrel* window() const { return windows.main.get(); }

    bool start() {
        window()->show();
        window()->activateWindow();
        return QTest::qWaitForWindowActive(window());
    }
};
