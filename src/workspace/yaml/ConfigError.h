#pragma once
// The one error of the YAML layer and of the configuration operations built on it.

#include <stdexcept>

namespace orvelin {

// A configuration that cannot be read or rewritten; what() is a short French
// description, with the line and column where the reader stopped when there is one.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvelin
