#include "workspace/platform/Environment.h"

#include <string_view>

#include <unistd.h> // environ

namespace orvelin {

EnvironmentEntries processEnvironment() {
    EnvironmentEntries out;
    if (!environ)
        return out;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue; // not a variable; execve lets a parent pass such a text
        out.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return out;
}

} // namespace orvelin
