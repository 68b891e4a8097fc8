// Reads any bytes as a parameter file. A usable file must survive a save and a new
// read with the same five values, whatever they hold.

#include "settings/ParamFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using orvelin::ParamLoad;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ParamLoad first = orvelin::parseParamText(bytes);
    if (first.outcome == ParamLoad::Outcome::Missing)
        std::abort(); // bytes that were read are never "missing"
    if (first.outcome != ParamLoad::Outcome::Loaded)
        return 0;
    for (std::string_view lineEnd : {"\n", "\r\n"}) {
        const ParamLoad again =
            orvelin::parseParamText(orvelin::formatParamFile(first.param, lineEnd));
        if (again.outcome != ParamLoad::Outcome::Loaded ||
            again.param.PathExe != first.param.PathExe ||
            again.param.CartesPath != first.param.CartesPath ||
            again.param.YamlPath != first.param.YamlPath ||
            again.param.YamlFile != first.param.YamlFile ||
            again.param.RepertApplis != first.param.RepertApplis)
            std::abort();
    }
    return 0;
}
