#pragma once

#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BuildKind.h"

// Memory of this process from /proc/self/status, in bytes.
struct MemoryUse {
    long long resident = 0;  // VmRSS
    long long peak = 0;      // VmHWM
    long long mapped = 0;    // VmSize, the address space in use

    static MemoryUse now() {
        MemoryUse use;
        std::ifstream status("/proc/self/status");
        std::string key;
        long long kilobytes = 0;
        while (status >> key) {
            if (key == "VmRSS:" && status >> kilobytes)
                use.resident = kilobytes * 1024;
            else if (key == "VmHWM:" && status >> kilobytes)
                use.peak = kilobytes * 1024;
            else if (key == "VmSize:" && status >> kilobytes)
                use.mapped = kilobytes * 1024;
            else
                status.ignore(1 << 12, '\n');
        }
        return use;
    }

    // Starts the peak afresh at the present resident memory.
    static void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
};

// Limits the address space to what is mapped now and headroom more, until lift()
// or the end of the scope, so that allocations beyond it fail.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(long long headroom) {
        const long long mapped = MemoryUse::now().mapped;
        if (mapped <= 0 || getrlimit(RLIMIT_AS, &saved_) != 0) return;
        rlimit tight = saved_;
        tight.rlim_cur = rlim_t(mapped + headroom);
        set_ = setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~AddressSpaceLimit() { (void)lift(); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    // Whether the limit is in force.
    bool active() const { return set_; }
    // The limit as before; says whether that worked.
    [[nodiscard]] bool lift() {
        if (!set_) return true;
        set_ = false;
        return setrlimit(RLIMIT_AS, &saved_) == 0;
    }

private:
    rlimit saved_{};
    bool set_ = false;
};

// AddressSanitizer keeps freed blocks in quarantine and adds shadow memory, and
// ThreadSanitizer's allocator moves every block that grows, so memory figures are
// only meaningful without them.
constexpr bool kMemoryFiguresHold = !kSanitized;
