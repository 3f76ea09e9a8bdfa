/*
 * Turns errno values into the German texts of the error box and throws them as EInOutError, which
 * carries the code beside the text. ThrowFileError starts from a bare code, while
 * ThrowNamingFolder takes an error already caught and rewords it when the folder is what is
 * missing. Where the folder matters it is looked up after the failure, through the active file
 * system, so the text describes the disk as it is then.
 */
#include "textfiles/FileErrors.h"

#include <sys/stat.h>

#include <cerrno>

#include "document/Errors.h"
#include "textfiles/FileSystem.h"

namespace {

// Follows symbolic links, as stat does, so a link to a folder counts. Any failure of stat gives
// false.
bool isFolder(const std::string& path) {
    struct stat info;
    return ActiveFileSystem().stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string messageFor(int errorCode, const std::string& path) {
    switch (errorCode) {
        case ENOENT:
            // ENOENT does not say which part is missing: for "a/b.txt" the file is missing if
            // folder "a" exists, otherwise the name is invalid.
            return isFolder(FolderOf(path)) ? "Datei nicht gefunden" : "Ungültiger Dateiname";
        case ENOTDIR:
            // A plain file where the path needs a folder.
            return "Ungültiger Dateiname";
        case EMFILE:
        case ENFILE:
            return "Zu viele geöffnete Dateien";
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
            return "Dateizugriff verweigert";
        case ENOSPC:
        case EDQUOT:
            return "Zu wenig Speicherplatz";
        default:
            return "E/A-Fehler " + std::to_string(errorCode);
    }
}

}  // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/x" the slash is itself the folder; cutting before it would leave an empty path.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NoRegularFileMessage(mode_t mode) {
    const char* kind = S_ISDIR(mode)                    ? "ein Ordner"
                       : S_ISFIFO(mode)                 ? "eine benannte Pipe"
                       : S_ISSOCK(mode)                 ? "ein Socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "ein Gerät"
                                                        : "keine Datei mit Inhalt";
    return std::string("Keine reguläre Datei (") + kind + ")";
}

void ThrowNamingFolder(const EInOutError& error, const std::string& path) {
    const int code = error.errorCode();
    // The reworded error keeps the code, so a caller testing errorCode() sees no difference.
    if ((code == ENOENT || code == ENOTDIR) && !isFolder(FolderOf(path)))
        throw EInOutError("Der Ordner „" + FolderOf(path) + "“ existiert nicht", code);
    throw error;
}

void ThrowFileError(int errorCode, const std::string& path) {
    throw EInOutError(messageFor(errorCode, path), errorCode);
}
