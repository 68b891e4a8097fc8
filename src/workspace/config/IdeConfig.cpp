#include "workspace/config/IdeConfig.h"

#include "workspace/files/Utf8.h"
#include "workspace/messages/Message.h"
#include "workspace/yaml/Directories.h"
#include "workspace/yaml/Reader.h"
#include "workspace/yaml/Writer.h"

#include <stdexcept>

namespace orvelin {
namespace {

// Aliases never make the text grow, but merge keys copy entries: past this size the
// rewritten text is refused rather than filling the disk.
std::size_t outputLimit(std::size_t inputSize) {
    return (std::size_t{64} << 20) + 16 * inputSize;
}

} // namespace

std::string rewriteSomeDirectories(std::string_view yaml, const ConfigDirectories& changes,
                                   std::string_view lineEnd) {
    if (lineEnd != "\n" && lineEnd != "\r\n" && lineEnd != "\r")
        throw std::invalid_argument("rewriteConfigText: line end must be LF, CRLF or CR");
    if ((changes.data && !isUtf8(*changes.data)) || (changes.user && !isUtf8(*changes.user)))
        throw ConfigError(messageText(Msg::ConfigPathNotUtf8));
    yaml::Document doc = yaml::readDocument(yaml);
    const yaml::NodeId dirs = yaml::directoriesOf(doc);
    if (changes.data)
        doc.setText(dirs, "data", *changes.data);
    if (changes.user)
        doc.setText(dirs, "user", *changes.user);
    yaml::sortKeys(doc);
    return yaml::writeDocument(doc, lineEnd, outputLimit(yaml.size()));
}

std::string rewriteConfigText(std::string_view yaml, std::string_view dataDir,
                              std::string_view userDir, std::string_view lineEnd) {
    return rewriteSomeDirectories(yaml, {std::string(dataDir), std::string(userDir)}, lineEnd);
}

ConfigDirectories readConfigDirectories(std::string_view yaml) {
    const yaml::Document doc = yaml::readDocument(yaml);
    return {yaml::directoryText(doc, "data"), yaml::directoryText(doc, "user")};
}

} // namespace orvelin
