/*
 * Writes the text by its length, then flushes each line at once.
 */
#include "workspace/files/Trace.h"

#include <cstdio>

namespace orvelin {

void trace(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace orvelin
