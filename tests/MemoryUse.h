#pragma once

#include <fstream>
#include <sstream>
#include <string>

// Resident memory of this process from /proc/self/status, in bytes.
struct MemoryUse {
    long long resident = 0;  // VmRSS
    long long peak = 0;      // VmHWM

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
            else
                status.ignore(1 << 12, '\n');
        }
        return use;
    }

    // Starts the peak afresh at the present resident memory.
    static void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
};

// AddressSanitizer keeps freed blocks in quarantine and adds shadow memory, so
// memory figures are only meaningful without it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryFiguresHold = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryFiguresHold = false;
#else
constexpr bool kMemoryFiguresHold = true;
#endif
#else
constexpr bool kMemoryFiguresHold = true;
#endif
