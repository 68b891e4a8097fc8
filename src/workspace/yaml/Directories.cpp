/*
 * Reads and sets entries of the mapping `directories`, with both setDirectories and directoryText
 * going through directoriesOf, so that a configuration of the wrong shape throws before an entry
 * is read or changed.
 */
#include "workspace/yaml/Directories.h"

#include "workspace/messages/Message.h"
#include "workspace/yaml/ConfigError.h"

#include <string>

namespace orvelin::yaml {
namespace {

std::string at(Mark m) {
    return messageText(Msg::YamlAt, std::to_string(m.line), std::to_string(m.column));
}

} // namespace

NodeId directoriesOf(const Document& doc) {
    const Node& root = doc[doc.root()];
    if (root.kind != Kind::Map)
        throw ConfigError(messageText(Msg::YamlNotAMap, at(root.mark)));
    const auto found = doc.find(doc.root(), "directories");
    if (!found)
        throw ConfigError(messageText(Msg::YamlNoDirectories));
    if (doc[*found].kind != Kind::Map)
        throw ConfigError(messageText(Msg::YamlDirectoriesNotAMap, at(doc[*found].mark)));
    return *found;
}

void setDirectories(Document& doc, std::string_view dataDir, std::string_view userDir) {
    const NodeId dirs = directoriesOf(doc);
    doc.setText(dirs, "data", dataDir);
    doc.setText(dirs, "user", userDir);
}

std::optional<std::string> directoryText(const Document& doc, std::string_view key) {
    const auto value = doc.find(directoriesOf(doc), key);
    // Null is a scalar too, so it has to be ruled out by itself, or its written form would come
    // back as a directory name.
    if (!value || !doc[*value].isScalar() || doc[*value].kind == Kind::Null)
        return std::nullopt;
    return std::string(doc[*value].text);
}

} // namespace orvelin::yaml
