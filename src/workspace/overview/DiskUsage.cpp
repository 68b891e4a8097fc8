/*
 * Turns a byte count into a short text with its unit, dividing by the step until the value fits.
 */
#include "workspace/overview/DiskUsage.h"

#include "workspace/messages/Message.h"

#include <array>
#include <cmath>

namespace orvelin {

std::string sizeText(std::uint64_t bytes, SizeBase base) {
    static constexpr std::array kUnits = {Msg::SizeBytes,     Msg::SizeKilobytes,
                                          Msg::SizeMegabytes, Msg::SizeGigabytes,
                                          Msg::SizeTerabytes, Msg::SizePetabytes};
    const double step = base == SizeBase::Binary ? 1024.0 : 1000.0;
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (unit + 1 < std::size(kUnits) && value >= step) {
        value /= step;
        ++unit;
    }
    // Rounding may reach the next unit (999,6 Mo is 1,0 Go) or the next width (9,96 is 10).
    if (unit + 1 < std::size(kUnits) && std::round(value) >= step) {
        value /= step;
        ++unit;
    }
    // Plain bytes get no decimal. For other units the rounded tenths decide: 9.94 gives 99 and
    // shows one decimal, 9.96 gives 100 and shows 10.
    const bool decimal = unit > 0 && std::round(value * 10.0) < 100.0;
    std::string text;
    if (decimal) {
        // Splitting whole tenths into two integers leaves the separator to the catalogue: 1.23
        // gives 12, then "1" and "2".
        const auto tenths = static_cast<long long>(std::round(value * 10.0));
        text = messageText(Msg::SizeWithTenths, std::to_string(tenths / 10),
                           std::to_string(tenths % 10));
    } else {
        text = std::to_string(static_cast<long long>(std::round(value)));
    }
    return messageText(kUnits[unit], text);
}

} // namespace orvelin
