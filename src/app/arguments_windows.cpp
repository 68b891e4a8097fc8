/*
 * Takes the process's wide command line, has the shell split it and converts each piece to UTF-8;
 * argc and argv are ignored.
 */
#include "app/Arguments.h"

#include <windows.h>

#include <shellapi.h>

namespace orvelin {
namespace {

std::string utf8(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the final NUL, so 1 means an empty text and 0 a failed conversion.
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the final NUL
    return out;
}

} // namespace

std::vector<std::string> splitCommandLine(const wchar_t* commandLine) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(commandLine, &count);
    if (!wide)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(utf8(wide[i]));
    // The caller owns the array, freed once its texts are copied.
    LocalFree(wide);
    return args;
}

std::vector<std::string> commandLineArguments(int, char*[]) {
    return splitCommandLine(GetCommandLineW());
}

} // namespace orvelin
