#include "workspace/config/IdeConfig.h"

#include "workspace/files/Utf8.h"
#include "workspace/messages/Message.h"
#include "workspace/yaml/Directories.h"
#include "workspace/yaml/Reader.h"
#include "workspace/yaml/Writer.h"

#include <atomic>
#include <stdexcept>
#include <utility>

namespace orvelin {
namespace {

std::atomic<int> parses{0};

yaml::Document parsed(std::string_view yaml) {
    parses.fetch_add(1, std::memory_order_relaxed);
    return yaml::readDocument(yaml);
}

void checkLineEnd(std::string_view lineEnd) {
    if (lineEnd != "\n" && lineEnd != "\r\n" && lineEnd != "\r")
        throw std::invalid_argument("rewriteConfigText: line end must be LF, CRLF or CR");
}

void checkPaths(const ConfigDirectories& changes) {
    if ((changes.data && !isUtf8(*changes.data)) || (changes.user && !isUtf8(*changes.user)))
        throw ConfigError(messageText(Msg::ConfigPathNotUtf8));
}

// Aliases never make the text grow, but merge keys copy entries: past this size the
// rewritten text is refused rather than filling the disk.
std::size_t outputLimit(std::size_t inputSize) {
    return (std::size_t{64} << 20) + 16 * inputSize;
}

} // namespace

std::string rewriteSomeDirectories(std::string_view yaml, const ConfigDirectories& changes,
                                   std::string_view lineEnd) {
    checkLineEnd(lineEnd);
    checkPaths(changes);
    yaml::Document doc = parsed(yaml);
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
    const yaml::Document doc = parsed(yaml);
    return {yaml::directoryText(doc, "data"), yaml::directoryText(doc, "user")};
}

ParsedConfig::ParsedConfig(std::string bytes) : bytes_(std::move(bytes)), doc_(parsed(bytes_)) {
    directories_ = {yaml::directoryText(doc_, "data"), yaml::directoryText(doc_, "user")};
}

std::string ParsedConfig::rewritten(const ConfigDirectories& changes, std::string_view lineEnd) {
    checkLineEnd(lineEnd);
    checkPaths(changes);
    const yaml::NodeId dirs = yaml::directoriesOf(doc_);
    // The entries of `directories` as read: set back once written, so that the next
    // rewrite starts from the document as it was read. The other mappings stay sorted,
    // which sorting again leaves as they are.
    const std::vector<yaml::NodeId> asRead = doc_[dirs].items;
    struct SetBack {
        yaml::Document& doc;
        yaml::NodeId dirs;
        const std::vector<yaml::NodeId>& items;
        ~SetBack() { doc[dirs].items = items; }
    } setBack{doc_, dirs, asRead};
    if (changes.data)
        doc_.setText(dirs, "data", *changes.data);
    if (changes.user)
        doc_.setText(dirs, "user", *changes.user);
    yaml::sortKeys(doc_);
    return yaml::writeDocument(doc_, lineEnd, outputLimit(bytes_.size()));
}

void countConfigParses() {
    parses = 0;
}

int configParsesCounted() {
    return parses;
}

} // namespace orvelin
