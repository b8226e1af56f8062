#pragma once

#include <malloc.h>

#include <cstring>
#include <fstream>
#include <string>

// How much memory an operation takes beyond what the process already holds.
namespace pallastra::bench
{
// Resident-set figures of this process, in megabytes.
inline double procStatusMegabytes (const char* field)
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field, 0) == 0)
            return std::stod (line.substr (std::strlen (field))) / 1024.0;
    return 0.0;
}

// Restarts the kernel's peak-RSS record from the current RSS. Large blocks are mapped and
// unmapped directly, so what an operation allocates shows in the record and leaves with it.
inline void resetPeakResidentSize()
{
    static const bool fixedThreshold = ::mallopt (M_MMAP_THRESHOLD, 1 << 20) == 1;
    (void) fixedThreshold;
    std::ofstream ("/proc/self/clear_refs") << "5";
}

// Measures the peak growth of the resident set while it lives.
class PeakGrowth
{
public:
    PeakGrowth() : before ((resetPeakResidentSize(), procStatusMegabytes ("VmRSS:"))) {}
    double megabytes() const { return procStatusMegabytes ("VmHWM:") - before; }

private:
    double before;
};
}  // namespace pallastra::bench
