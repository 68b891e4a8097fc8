#pragma once
// Trace lines: one line on standard output each, for diagnosis only.

#include <string_view>

namespace orvelin {

void trace(std::string_view line);

} // namespace orvelin
