#pragma once
// The process's peak resident memory, as the kernel keeps it (VmHWM), for tests
// that bound what hostile files can make the program take. A memory ceiling,
// not a timing.

#include <fstream>
#include <sstream>
#include <string>

namespace orvanta::testing {

// A sanitizer keeps shadow memory and holds freed blocks back for a while: the
// peak of a sanitized build says nothing of the program's own, so the bounds
// are checked in the plain builds only (the sanitized ones still run the work).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool PEAK_MEMORY_MEANINGFUL = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool PEAK_MEMORY_MEANINGFUL = false;
#else
inline constexpr bool PEAK_MEMORY_MEANINGFUL = true;
#endif
#else
inline constexpr bool PEAK_MEMORY_MEANINGFUL = true;
#endif

// Starts the peak afresh from what is resident now (Linux 4.0 and later), so
// that what earlier tests in the same process took does not count. False when
// the kernel does not allow it.
inline bool reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

// The peak resident memory in MiB since the start or the last reset; -1 when
// /proc does not tell it.
inline long peak_memory_mib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        long kib = -1;
        fields >> kib;
        return kib < 0 ? -1 : kib / 1024;
    }
    return -1;
}

}  // namespace orvanta::testing
