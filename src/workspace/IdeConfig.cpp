/*
 * The text rewriting throws ConfigError whatever its arguments, while the three file functions
 * return at once without touching a file or reporting anything.
 */
#include "workspace/IdeConfig.h"

namespace orvelin {

std::string rewriteConfigText(std::string_view, std::string_view, std::string_view,
                              std::string_view) {
    throw ConfigError("non disponible");
}
void makeProgramCopy(const std::string&, const std::string&, const std::string&) {}
void rewriteConfigFile(const std::string&, const std::string&, const std::string&) {}
void publishConfig(const std::string&, const std::string&) {}

} // namespace orvelin
