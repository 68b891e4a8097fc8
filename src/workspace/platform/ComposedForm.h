#pragma once
// The composed form of a text, as the system's Unicode tables give it (Qt's on Linux,
// NormalizeString on Windows).

#include <string>
#include <string_view>

namespace orvelin {

// utf8 in Unicode normalisation form C (composed). Text that is not UTF-8 is returned
// as it is.
std::string composedForm(std::string_view utf8);

} // namespace orvelin
