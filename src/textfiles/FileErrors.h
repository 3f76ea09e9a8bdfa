#pragma once

#include <sys/types.h>

#include <string>

#include "document/Errors.h"

// Turns a failed file operation on path into EInOutError with the text the error
// box shows: "Datei nicht gefunden", "Ungültiger Dateiname", "Zu viele geöffnete
// Dateien", "Dateizugriff verweigert", "Zu wenig Speicherplatz" or "E/A-Fehler <errno>".
// A missing file is told from a missing folder by looking at the folder.
[[noreturn]] void ThrowFileError(int errorCode, const std::string& path);

// The folder part of path: "." for a bare file name.
std::string FolderOf(const std::string& path);

// The text for what is no regular file, by the kind of file mode names: "Keine
// reguläre Datei (ein Ordner)", "(ein Gerät)", "(eine benannte Pipe)", "(ein Socket)".
std::string NoRegularFileMessage(mode_t mode);

// A missing folder is "Ungültiger Dateiname" for the window's exchange files. Any
// other file is told more: this runs step on path and turns that error, when the
// folder of path is missing, into "Der Ordner „<folder>“ existiert nicht".
[[noreturn]] void ThrowNamingFolder(const EInOutError& error, const std::string& path);
template <typename Step>
decltype(auto) NamingMissingFolder(const std::string& path, Step step) {
    try {
        return step();
    } catch (const EInOutError& error) {
        ThrowNamingFolder(error, path);
    }
}
