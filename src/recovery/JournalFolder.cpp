/*
 * Finds the folder of the journals, names a journal after the process that writes it, and tells
 * which journals belong to processes that have ended. Boot id, process id and start time together
 * make the owner. The file name carries all three, so OrphanedJournals() can parse it with
 * OwnerOfJournal() and ask /proc through IsRunning() without opening a journal. A change to
 * JournalFileName() therefore needs the same change in OwnerOfJournal().
 */
#include "recovery/JournalFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "textfiles/FileSystem.h"

namespace {

// A small file of /proc, whole.
std::string readSmallFile(const std::string& path) {
    FileSystem& fs = ActiveFileSystem();
    const int fd = fs.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return {};
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = fs.read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, std::size_t(got));
    fs.close(fd);
    return text;
}

// Keeps the first 12 hex digits. Dropping the hyphens matters, because OwnerOfJournal() splits the
// name at hyphens. An unreadable file gives an empty id.
std::string bootId() {
    std::string id;
    for (const char c : readSmallFile("/proc/sys/kernel/random/boot_id"))
        if (std::isxdigit(static_cast<unsigned char>(c))) id.push_back(c);
    return id.substr(0, 12);
}

// Field 22 of /proc/<pid>/stat: the start time after boot, in clock ticks.
std::optional<uint64_t> startTimeOf(uint32_t pid) {
    const std::string stat = readSmallFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may itself hold spaces and parentheses, so the fields are
    // counted from the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    const char* p = stat.c_str() + close + 1;
    // Fields 3 to 21 come first.
    for (int field = 3; field <= 21; ++field) {
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(p, &end, 10);
    if (end == p) return std::nullopt;
    return uint64_t(value);
}

bool isNumber(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string JournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/kantrel";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.local/state/kantrel";
}

JournalOwner OwnJournalOwner() {
    JournalOwner owner;
    owner.bootId = bootId();
    owner.pid = uint32_t(::getpid());
    owner.startTime = startTimeOf(owner.pid).value_or(0);
    return owner;
}

// The start time tells the owner from a later process that was given the same id. The boot id is
// needed too, because ids and ticks begin again at each boot.
bool IsRunning(const JournalOwner& owner) {
    if (owner.bootId != bootId()) return false;
    const std::optional<uint64_t> start = startTimeOf(owner.pid);
    return start && *start == owner.startTime;
}

std::string JournalFileName(const JournalOwner& owner) {
    return "journal-" + owner.bootId + "-" + std::to_string(owner.pid) + "-" +
           std::to_string(owner.startTime);
}

std::optional<JournalOwner> OwnerOfJournal(const std::string& fileName) {
    const std::string prefix = "journal-";
    if (fileName.rfind(prefix, 0) != 0) return std::nullopt;
    // "journal-ab12-345-678.taken" leaves "ab12-345-678": boot ab12, process 345, start 678.
    // Without a dot the count is huge and substr() takes the rest.
    const std::string name = fileName.substr(prefix.size(), fileName.find('.') - prefix.size());
    const auto first = name.find('-');
    const auto second = first == std::string::npos ? first : name.find('-', first + 1);
    if (second == std::string::npos) return std::nullopt;
    JournalOwner owner;
    owner.bootId = name.substr(0, first);
    const std::string pid = name.substr(first + 1, second - first - 1);
    const std::string start = name.substr(second + 1);
    // Up to 9 digits fit uint32_t and up to 19 fit uint64_t, so the conversions below neither
    // throw nor cut the number.
    if (owner.bootId.empty() || !isNumber(pid) || !isNumber(start) || pid.size() > 9 ||
        start.size() > 19)
        return std::nullopt;
    owner.pid = uint32_t(std::stoul(pid));
    owner.startTime = std::stoull(start);
    return owner;
}

int MakeJournalFolder(const std::string& folder) {
    FileSystem& fs = ActiveFileSystem();
    // Walks "/a/b" as "/a", then "/a/b"; the search starts at 1 to pass over the root. EEXIST is
    // accepted at each step, even for a plain file, which is why the last path is checked with
    // stat() afterwards.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        const bool last = slash == std::string::npos;
        if (fs.mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) return errno;
        if (last) break;
    }
    struct stat info;
    if (fs.stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    return 0;
}

std::vector<std::string> OrphanedJournals(const std::string& folder) {
    std::vector<std::string> names;
    std::vector<std::pair<uint64_t, std::string>> found;
    if (ActiveFileSystem().readFolder(folder.c_str(), &names) != 0) return {};
    for (const std::string& name : names) {
        const std::optional<JournalOwner> owner = OwnerOfJournal(name);
        if (!owner || IsRunning(*owner)) continue;
        const auto dot = name.find('.');
        const std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot);
        const std::string path = folder + "/" + name;
        // Names with another suffix, such as kKeptSuffix, stay in the folder and are not returned.
        if (suffix == kCheckpointSuffix)
            ActiveFileSystem().unlink(path.c_str());
        else if (suffix.empty() || suffix == kTakenSuffix)
            found.emplace_back(owner->startTime, path);
    }
    // Pairs sort by start time first, and by path where the times are equal.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [start, path] : found) paths.push_back(std::move(path));
    return paths;
}
