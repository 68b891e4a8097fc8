/*
 * Copies argv past the program's name; argc 0 gives an empty list.
 */
#include "app/Arguments.h"

namespace orvelin {

std::vector<std::string> commandLineArguments(int argc, char* argv[]) {
    return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

} // namespace orvelin
