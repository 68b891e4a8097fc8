#pragma once
// Why a system call failed, in the catalogue's words: the common causes as short
// phrases, any other one by its number, so that no message shows the system's own
// wording (English, or the language of the machine). Pure functions: the Windows codes are read the
// same on every system, so both numberings are exercised on Linux too.

#include "workspace/files/Paths.h"

#include <string>
#include <system_error>

namespace orvelin {

// The reason for ec. Codes of the generic category are errno values; codes of the
// system category are errno values under the Posix rules and Windows error codes
// (GetLastError) under the Windows rules. Any other code: "erreur système N".
std::string systemReason(const std::error_code& ec, PathRules rules = hostRules());

// The reason for an errno value of this system.
std::string errnoReason(int err);

// The reason for a Windows error code (GetLastError).
std::string windowsErrorReason(unsigned long code);

} // namespace orvelin
