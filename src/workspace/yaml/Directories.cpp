#include "workspace/yaml/Directories.h"

#include "workspace/IdeConfig.h"

#include <string>

namespace orvelin::yaml {
namespace {

std::string at(Mark m) {
    return " (ligne " + std::to_string(m.line) + ", colonne " + std::to_string(m.column) + ")";
}

} // namespace

void setDirectories(Document& doc, std::string_view dataDir, std::string_view userDir) {
    const Node& root = doc[doc.root()];
    if (root.kind != Kind::Map)
        throw ConfigError("la configuration n'est pas un dictionnaire YAML" + at(root.mark));
    const auto found = doc.find(doc.root(), "directories");
    if (!found)
        throw ConfigError("entrée « directories » absente de la configuration");
    const NodeId dirs = *found;
    if (doc[dirs].kind != Kind::Map)
        throw ConfigError("l'entrée « directories » n'est pas un dictionnaire" +
                          at(doc[dirs].mark));
    doc.setText(dirs, "data", dataDir);
    doc.setText(dirs, "user", userDir);
}

} // namespace orvelin::yaml
