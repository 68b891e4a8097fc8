/*
 * Decides whether a typed name can be joined to a folder and stay inside it, and words the
 * refusal. nameProblem first checks the start of the name, then cuts it at separators and hands
 * each piece to componentProblem; the first problem found is the one returned.
 */
#include "workspace/program/NameRules.h"

#include "workspace/messages/Message.h"

#include <array>
#include <vector>

namespace orvelin {
namespace {

// Changes ASCII letters only, whatever the locale.
char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9: Windows reads them as devices whatever
// follows the first dot, and whatever the case.
bool isReservedDeviceName(std::string_view component) {
    // "aux .txt" is cut to "aux ", then to "aux", and so matches AUX.
    std::string_view base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    std::string upper;
    for (char c : base)
        upper += asciiUpper(c);
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view r : plain)
        if (upper == r)
            return true;
    // The fourth character must be 1 to 9, so "COM0" and "COM10" are ordinary names.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

std::optional<std::string> componentProblem(std::string_view c, PathRules rules) {
    if (c.empty())
        return messageText(Msg::NameDoubledSeparator);
    if (c == "." || c == "..")
        return messageText(Msg::NameDotFolder, c);
    for (char ch : c) {
        const auto u = static_cast<unsigned char>(ch);
        if (u == 0)
            return messageText(Msg::NameNulCharacter);
        if (rules == PathRules::Posix && ch == '\\')
            return messageText(Msg::NameForbiddenCharacter, "\\");
        if (rules == PathRules::Windows) {
            if (u < 0x20)
                return messageText(Msg::NameControlCharacter);
            if (std::string_view("<>:\"|?*").find(ch) != std::string_view::npos)
                return messageText(Msg::NameForbiddenCharacter, std::string_view(&ch, 1));
        }
    }
    if (rules == PathRules::Windows) {
        // Windows drops a final dot or space when it makes the folder, so the result would bear
        // another name. The first test guarantees that c is not empty here.
        if (c.back() == '.' || c.back() == ' ')
            return messageText(Msg::NameEndsWithDotOrSpace, c);
        if (isReservedDeviceName(c))
            return messageText(Msg::NameReservedByWindows, c);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> nameProblem(std::string_view name, PathRules rules) {
    if (name.empty())
        return messageText(Msg::NameEmpty);
    // Tested before the absolute form, so that "C:\x" is reported as a drive. "C:x", which is not
    // absolute, is refused here too.
    if (rules == PathRules::Windows && name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':')
        return messageText(Msg::NameDrive, name.substr(0, 2));
    if (isSeparator(name.front(), rules) || isAbsolute(name, rules))
        return messageText(Msg::NameAbsolute);
    std::size_t start = 0;
    for (;;) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end], rules))
            ++end;
        if (auto problem = componentProblem(name.substr(start, end - start), rules))
            return problem;
        // Checked after the component, so a trailing separator still brings one more, empty,
        // component: "a/" is refused.
        if (end == name.size())
            return std::nullopt;
        start = end + 1;
    }
}

std::string programNameMessage(const std::string& problem) {
    return messageText(Msg::InvalidProgramName, problem);
}

std::string boardNameMessage(const std::string& problem) {
    return messageText(Msg::InvalidBoardName, problem);
}

} // namespace orvelin
