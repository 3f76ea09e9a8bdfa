#pragma once

#include <string>

// Turns a failed file operation on path into EInOutError with the text the error
// box shows: "Datei nicht gefunden", "Ungültiger Dateiname", "Zu viele geöffnete
// Dateien", "Dateizugriff verweigert", "Zu wenig Speicherplatz" or "E/A-Fehler <errno>".
// A missing file is told from a missing folder by looking at the folder.
[[noreturn]] void ThrowFileError(int errorCode, const std::string& path);

// The folder part of path: "." for a bare file name.
std::string FolderOf(const std::string& path);
