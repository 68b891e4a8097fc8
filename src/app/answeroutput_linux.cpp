/*
 * Writes both texts, flushed at once; the refusal flag changes nothing here.
 */
#include "app/AnswerOutput.h"

#include <iostream>

namespace orvelin {

void showAnswer(const std::string& out, const std::string& err, bool) {
    std::cout << out << std::flush;
    std::cerr << err << std::flush;
}

} // namespace orvelin
