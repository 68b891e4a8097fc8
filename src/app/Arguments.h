#pragma once
// The command line's arguments as UTF-8 texts.

#include <string>
#include <vector>

namespace orvelin {

// The arguments after the program's name. On Linux argv as it is; on Windows the
// process's own wide command line (argv holds it in the ANSI code page, where an
// accented or other non-ANSI letter is lost), split as Windows splits it.
std::vector<std::string> commandLineArguments(int argc, char* argv[]);

#ifdef _WIN32
// A Windows command line split as CommandLineToArgvW splits it, the program's name
// left out, each argument in UTF-8.
std::vector<std::string> splitCommandLine(const wchar_t* commandLine);
#endif

} // namespace orvelin
