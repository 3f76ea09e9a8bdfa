#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// What the program keeps across runs: which view the window "Graph" shows and how
// it lays the drawing out, the folder the file dialogs chose from last. Never
// anything of the graph. In the user's configuration folder
// (~/.config/kantrel/kantrel.conf).
std::unique_ptr<QSettings> OpenSettings();

// Keeps the settings in the file at path instead (tests use a file of their own);
// an empty path means the user's file again.
void SetSettingsFile(const QString& path);
