#pragma once
// Where the command line's answer (--help, --version, a refused option) reaches the user.

#include <string>

namespace orvelin {

// Shows out (the answer) and err (a refusal), as answerCommandLine wrote them. On Linux
// they go to the standard output and the error output. On Windows the tool has no
// console of its own: each goes to its standard handle when that leads somewhere (a
// file or a pipe, e.g. "orvelin.exe --version > v.txt"), else to the console of the
// program that started it (cmd.exe), else, started from Explorer, into a message box;
// line ends become CR LF outside a console.
void showAnswer(const std::string& out, const std::string& err, bool refused);

} // namespace orvelin
