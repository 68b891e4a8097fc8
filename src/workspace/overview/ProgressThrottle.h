#pragma once
// How a size count reports its progress: not for every entry, which would flood the
// window with updates, but after the first few thousand entries, then at most every
// 100 ms.

#include "workspace/overview/DiskUsage.h"

#include <chrono>

namespace orvelin {

class ProgressThrottle {
public:
    explicit ProgressThrottle(const DiskUsageProgress& progress) : m_progress(progress) {}

    // One more entry counted; usage is the count so far.
    void tick(const DiskUsage& usage) {
        if (!m_progress || ++m_sinceReport < 4096)
            return;
        m_sinceReport = 0;
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastReport < std::chrono::milliseconds(100))
            return;
        m_lastReport = now;
        m_progress(usage);
    }

private:
    const DiskUsageProgress& m_progress;
    unsigned m_sinceReport = 0;
    std::chrono::steady_clock::time_point m_lastReport{};
};

} // namespace orvelin
