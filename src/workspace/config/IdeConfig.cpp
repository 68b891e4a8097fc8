#include "workspace/config/IdeConfig.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Utf8.h"
#include "workspace/yaml/Directories.h"
#include "workspace/yaml/Reader.h"
#include "workspace/yaml/Writer.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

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
        throw ConfigError("chemin non UTF-8 : impossible de l'écrire dans la configuration");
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

void makeProgramCopy(const std::string& yamlFile, const std::string& programFolder,
                     const std::string& yamlName) {
    const bool plainName = !yamlName.empty() && yamlName != "." && yamlName != ".." &&
                           std::none_of(yamlName.begin(), yamlName.end(), [](char c) {
                               return isSeparator(c, hostRules()) || c == '\0';
                           });
    if (!plainName)
        throw FileError("nom de fichier de configuration invalide « " + yamlName + " »");
    copyFileAtomic(toFsPath(yamlFile), toFsPath(programFolder) / toFsPath(yamlName));
}

void rewriteConfigFile(const std::string& file, const std::string& dataDir,
                       const std::string& userDir) {
    const fs::path path = toFsPath(file);
    const std::string before = readFileBytes(path);
    std::string after;
    try {
        after = rewriteConfigText(before, dataDir, userDir, nativeLineEnd());
    } catch (const ConfigError& e) {
        throw ConfigError(quotedPath(file) + " : " + e.what());
    }
    writeFileAtomic(path, after);
}

void publishConfig(const std::string& file, const std::string& yamlPath) {
    const fs::path folder = toFsPath(yamlPath);
    std::error_code ec;
    if (yamlPath.empty() || !fs::is_directory(folder, ec))
        throw FileError("publication impossible : le dossier " + quotedPath(yamlPath) +
                        " n'existe pas");
    const fs::path source = toFsPath(file);
    const fs::path target = folder / source.filename();
    // An IDE file that is there keeps its own permission bits: it may be private.
    if (fs::exists(fs::status(target, ec)))
        writeFileAtomic(target, readFileBytes(source));
    else
        copyFileAtomic(source, target);
}

} // namespace orvelin
