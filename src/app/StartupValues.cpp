/*
 * Derives the start values from two folders, the executable's and the working one. The resource
 * folder is settled first, since the guide's path and the icon's both follow from it. Only the
 * icons are looked for on disk; the guide and parameter paths are computed whether or not those
 * files exist.
 */
#include "app/StartupValues.h"

#include "workspace/change/Keep.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/platform/UserFolders.h"

#include <ctime>

namespace fs = std::filesystem;

namespace orvelin {

std::string resourceFolderFor(const fs::path& exeDir) {
    std::error_code ec;
    const fs::path installed = exeDir.parent_path() / toFsPath(ORVELIN_DATA_SUBDIR);
    // Either icon is enough; a failed check counts as absent, since the error code keeps it from
    // throwing.
    for (const char* icon : {"Tovique.png", "Tovique.ico"}) {
        if (fs::is_regular_file(installed / icon, ec))
            return fromFsPath(installed.lexically_normal());
    }
    // Left unnormalised: guideFileFor compares the result with exeDir to tell an installed layout.
    return fromFsPath(exeDir);
}

std::string guideFileFor(const fs::path& exeDir, const std::string& resourceFolder) {
    const bool installed = toFsPath(resourceFolder) != exeDir;
    const fs::path folder =
        installed ? (exeDir.parent_path() / toFsPath(ORVELIN_DOC_SUBDIR)).lexically_normal()
                  : exeDir;
    return fromFsPath(folder / "guide.md");
}

std::string paramFilePathFor(const std::string& workingFolder) {
    return joinSlash(workingFolder, "Fiparam.json", hostRules());
}

std::string dateStamp(const std::tm& day) {
    // Ten characters and the NUL fit, with room for a longer year.
    char buf[16];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &day);
    return buf;
}

std::string todayStamp() {
    return dateStamp(localTimeNow());
}

StartupValues computeStartupValues(const fs::path& exeDir) {
    StartupValues v;
    v.resourceFolder = resourceFolderFor(exeDir);
    v.guideFile = guideFileFor(exeDir, v.resourceFolder);
    const std::string ico = joinPath(v.resourceFolder, "Tovique.ico", hostRules());
    std::error_code ec;
    if (fs::is_regular_file(toFsPath(ico), ec)) {
        v.iconPath = ico;
    } else {
        // Not checked: the path is given even when no icon is there.
        v.iconPath = joinPath(userHomeFolder(), "Tovique.ico", hostRules());
    }
    v.Datjour = todayStamp();
    v.LocActu = fromFsPath(fs::current_path());
    v.FiParam = paramFilePathFor(v.LocActu);
    return v;
}

} // namespace orvelin
