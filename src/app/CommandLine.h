#pragma once
// The command line, read before anything else so that it answers without a display.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace orvelin {

// Reads args (the arguments after the program's name). --help (-h) and --version write
// their text to out and end the run with 0; any other option of the tool's own, and any
// other argument, writes a message to err and ends it with 2. The
// toolkit's own options (-platform, -style, ...) are left to it in the forms it takes;
// a form it would ignore (-platform=offscreen) and a value-taking option given last are
// refused the same way. Returns the exit status when the run ends here, nothing when the
// window is to start.
std::optional<int> answerCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                     std::ostream& err);

// The same for this process's own command line (commandLineArguments), the answer shown
// by showAnswer. Returns the exit status when the run ends here.
std::optional<int> answerProcessCommandLine(int argc, char* argv[]);

} // namespace orvelin
