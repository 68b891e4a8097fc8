#include "settings/ParamFile.h"

#include "workspace/FileOps.h"

namespace orvelin {

ParamLoad loadParamFile(const std::filesystem::path&) { return {}; }
std::string formatParamFile(const Param&, std::string_view) { return {}; }
void saveParamFile(const std::filesystem::path&, const Param&) {}

} // namespace orvelin
