#pragma once
// Starting other programs: always directly with an argument list, never through a
// command interpreter, so every argument reaches the program as one argument.

#include <stdexcept>
#include <string>
#include <vector>

namespace orvelin {

class LaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts program without waiting for it. Throws LaunchError (French description)
// when it cannot be started.
void startDetached(const std::string& program, const std::vector<std::string>& args);

// Runs program and waits for it to end; its result is ignored. Returns false when it
// could not be started (not installed, not executable).
bool runAndWait(const std::string& program, const std::vector<std::string>& args);

} // namespace orvelin
