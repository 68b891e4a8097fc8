#pragma once
// Starting other programs: always directly with an argument list, never through a
// command interpreter, so every argument reaches the program as one argument.

#include "workspace/files/Paths.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

class LaunchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts program without waiting for it. Throws LaunchError (its text from the catalogue)
// when it cannot be started.
void startDetached(const std::string& program, const std::vector<std::string>& args);

// Runs program and waits for it to end; its result is ignored. Returns false when it
// could not be started (not installed, not executable).
bool runAndWait(const std::string& program, const std::vector<std::string>& args);

// What starting a program named by the user would run.
struct ExecutableCheck {
    enum class Fault {
        None,
        NotOnPath,    // a bare name found in no folder of PATH
        Missing,      // nothing at the path
        Folder,       // a folder at the path
        NotStartable, // a file that cannot be started
    };
    std::string file;    // the executable file found (a bare name looked up on PATH)
    Fault fault = Fault::None;
    std::string problem; // empty when file can be started; else why not, as shown
};

// Looks at program as starting it would: a name without a separator is looked up in
// the folders of PATH; any other path is taken as it is. The file must exist, must not
// be a folder, and must be executable (on Windows: a ".exe" or ".com" file).
ExecutableCheck checkExecutable(const std::string& program);

// Helpers of the platform files, pure so both systems' rules are tested anywhere.

// checkExecutable with the system's parts given: the value of PATH, whether a file can
// be started, and what is said of an existing file that cannot.
ExecutableCheck checkExecutableWith(const std::string& program, PathRules rules,
                                    std::string_view pathValue,
                                    const std::function<bool(const std::string&)>& startable,
                                    const std::string& notStartable);

// True when program is a bare name, which starting it looks up on PATH.
bool isBareProgramName(std::string_view program, PathRules rules);

// The first candidate accepted by `usable` among the folders of pathValue (separated by
// ":" on Linux, ";" on Windows; an empty entry is the current folder on Linux and is
// skipped on Windows), each joined with program; on Windows a name without an
// extension is tried with ".exe" then ".com" after itself.
std::optional<std::string> findOnPath(std::string_view program, std::string_view pathValue,
                                      PathRules rules,
                                      const std::function<bool(const std::string&)>& usable);

// The command line that makes a Windows program see exactly args as its arguments
// (the quoting rules of CommandLineToArgvW and of the C run-time): program first, in
// double quotes, then each argument, quoted and escaped when it needs to be.
std::string windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

} // namespace orvelin
