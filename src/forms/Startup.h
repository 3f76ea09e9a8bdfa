#pragma once

#include <memory>

class TKantrel;
class TSchutzForm;

// The program's windows as start-up creates them: the main window, then the hidden
// activation dialog of the protection mode.
struct KantrelWindows {
    std::unique_ptr<TKantrel> main;
    TSchutzForm* schutzForm;  // owned by main
};

// Loads Qt's German translation, sets the application title and style, then
// creates the windows.
KantrelWindows CreateKantrelWindows();
