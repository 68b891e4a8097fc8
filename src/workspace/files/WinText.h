#pragma once
// Windows only: UTF-8 texts to and from the wide texts of the Win32 calls, and the
// environment read through them.

#include <string>
#include <string_view>

namespace orvelin {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

// The value of an environment variable, or "" when it is not set.
std::string environmentValue(const wchar_t* name);

} // namespace orvelin
