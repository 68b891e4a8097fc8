/*
 * Turns an error code into a phrase of the message catalogue in two steps: a table maps the number
 * to a cause, and the cause picks the message. The category of the code and the path rules
 * together choose the table, because the same number means different things in the two numberings.
 * The two short entry points only wrap a bare number in the matching category and hand it to
 * systemReason.
 */
#include "workspace/files/SystemReason.h"

#include "workspace/messages/Message.h"

#include <cerrno>
#include <cstdint>

namespace orvelin {
namespace {

// What both numberings are reduced to, so that one switch serves them. Other stands for a code
// without a row and is the one cause shown with its number.
enum class Cause {
    Other,
    NotFound,
    AccessDenied,
    ReadOnlyFileSystem,
    NoSpace,
    NameTooLong,
    NotAFolder,
    IsAFolder,
    AlreadyExists,
};

struct CodeCause {
    int code;
    Cause cause;
};

// errno values, as this system numbers them (they differ between C libraries).
const CodeCause kErrnoCauses[] = {
    {static_cast<int>(std::errc::no_such_file_or_directory), Cause::NotFound},
    {static_cast<int>(std::errc::permission_denied), Cause::AccessDenied},
    {static_cast<int>(std::errc::operation_not_permitted), Cause::AccessDenied},
    {static_cast<int>(std::errc::read_only_file_system), Cause::ReadOnlyFileSystem},
    {static_cast<int>(std::errc::no_space_on_device), Cause::NoSpace},
#ifdef EDQUOT
    {EDQUOT, Cause::NoSpace}, // the user's quota: no more space for this user
#endif
    {static_cast<int>(std::errc::filename_too_long), Cause::NameTooLong},
    {static_cast<int>(std::errc::not_a_directory), Cause::NotAFolder},
    {static_cast<int>(std::errc::is_a_directory), Cause::IsAFolder},
    {static_cast<int>(std::errc::file_exists), Cause::AlreadyExists},
};

// Windows error codes, the same on every Windows (winerror.h).
const CodeCause kWindowsCauses[] = {
    {2, Cause::NotFound},            // ERROR_FILE_NOT_FOUND
    {3, Cause::NotFound},            // ERROR_PATH_NOT_FOUND
    {15, Cause::NotFound},           // ERROR_INVALID_DRIVE
    {53, Cause::NotFound},           // ERROR_BAD_NETPATH
    {67, Cause::NotFound},           // ERROR_BAD_NET_NAME
    {5, Cause::AccessDenied},        // ERROR_ACCESS_DENIED
    {65, Cause::AccessDenied},       // ERROR_NETWORK_ACCESS_DENIED
    {19, Cause::ReadOnlyFileSystem}, // ERROR_WRITE_PROTECT
    {39, Cause::NoSpace},            // ERROR_HANDLE_DISK_FULL
    {112, Cause::NoSpace},           // ERROR_DISK_FULL
    {111, Cause::NameTooLong},       // ERROR_BUFFER_OVERFLOW ("the file name is too long")
    {206, Cause::NameTooLong},       // ERROR_FILENAME_EXCED_RANGE
    {267, Cause::NotAFolder},        // ERROR_DIRECTORY
    {336, Cause::IsAFolder},         // ERROR_DIRECTORY_NOT_SUPPORTED
    {80, Cause::AlreadyExists},      // ERROR_FILE_EXISTS
    {183, Cause::AlreadyExists},     // ERROR_ALREADY_EXISTS
};

// N is taken from the array itself, so a row can be added to either table without touching this
// search. The first row with the code wins.
template <std::size_t N> Cause causeOf(int code, const CodeCause (&table)[N]) {
    for (const CodeCause& row : table) {
        if (row.code == code)
            return row.cause;
    }
    return Cause::Other;
}

std::string reasonFor(Cause cause, const std::string& number) {
    switch (cause) {
    case Cause::NotFound:
        return messageText(Msg::ReasonNotFound);
    case Cause::AccessDenied:
        return messageText(Msg::ReasonAccessDenied);
    case Cause::ReadOnlyFileSystem:
        return messageText(Msg::ReasonReadOnlyFileSystem);
    case Cause::NoSpace:
        return messageText(Msg::ReasonNoSpace);
    case Cause::NameTooLong:
        return messageText(Msg::ReasonNameTooLong);
    case Cause::NotAFolder:
        return messageText(Msg::ReasonNotAFolder);
    case Cause::IsAFolder:
        return messageText(Msg::ReasonIsAFolder);
    case Cause::AlreadyExists:
        return messageText(Msg::ReasonAlreadyExists);
    case Cause::Other:
        break;
    }
    // Reached only through Other. The number comes in as text because the caller knows whether its
    // code is to be written signed or unsigned.
    return messageText(Msg::ReasonSystemError, number);
}

} // namespace

std::string systemReason(const std::error_code& ec, PathRules rules) {
    // Both conditions are needed: a generic code stays an errno value even under the Windows
    // rules. Code 5, for instance, is access denied in the Windows table, while on Linux errno 5
    // is EIO, which has no row and is shown by its number.
    const bool windowsCode = ec.category() == std::system_category() && rules == PathRules::Windows;
    if (windowsCode) {
        // Windows codes are unsigned 32-bit numbers.
        return reasonFor(causeOf(ec.value(), kWindowsCauses),
                         std::to_string(static_cast<std::uint32_t>(ec.value())));
    }
    // A code of another category may happen to equal an errno value without meaning the same, so
    // it is not looked up and goes out by number.
    const bool errnoCode =
        ec.category() == std::generic_category() || ec.category() == std::system_category();
    const Cause cause = errnoCode ? causeOf(ec.value(), kErrnoCauses) : Cause::Other;
    return reasonFor(cause, std::to_string(ec.value()));
}

std::string errnoReason(int err) {
    return systemReason(std::error_code(err, std::generic_category()));
}

std::string windowsErrorReason(unsigned long code) {
    // error_code holds an int, so a code above 2147483647 turns negative here; systemReason casts
    // it back to 32 unsigned bits before printing. 2147942405 is held as -2147024891 and shown as
    // 2147942405 again.
    return systemReason(std::error_code(static_cast<int>(code), std::system_category()),
                        PathRules::Windows);
}

} // namespace orvelin
