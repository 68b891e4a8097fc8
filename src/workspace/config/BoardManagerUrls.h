#pragma once
// The board manager's list of extra package indexes in the IDE's configuration
// (`board_manager` -> `additional_urls`), for a program whose platforms come from
// indexes other than Arduino's own: the IDE's board manager can then install and update
// them.

#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

// The rewritten text of a configuration for a new program, as rewriteConfigText makes
// it (`directories` -> `data` and `user` set), with each of `urls` added at the end of
// `board_manager` -> `additional_urls` when that list does not hold it yet; the list and
// its mapping are made when missing, a single text there becomes a list holding it.
// Every other entry is kept. Throws ConfigError, also when the list is something else
// than texts.
std::string rewriteConfigWithUrls(std::string_view yaml, std::string_view dataDir,
                                  std::string_view userDir, const std::vector<std::string>& urls,
                                  std::string_view lineEnd);

// The texts of `board_manager` -> `additional_urls` (a single text counts as a list of
// one). Throws ConfigError for a configuration the rewrite refuses.
std::vector<std::string> additionalUrls(std::string_view yaml);

} // namespace orvelin
