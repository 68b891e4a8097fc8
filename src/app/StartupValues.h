#pragma once
// Values fixed once at start and kept for the whole run.

#include <ctime>
#include <filesystem>
#include <string>

namespace orvelin {

struct StartupValues {
    std::string resourceFolder; // where Tovique.png / Tovique.ico are installed
    std::string iconPath;       // Windows only: the .ico used for folder decoration
    std::string guideFile;      // the user's guide (guide.md, its pictures in images/ beside it)
    std::string Datjour;        // today, dd/mm/yyyy
    std::string LocActu;        // absolute working folder
    std::string FiParam;        // LocActu joined with "Fiparam.json", "/"-form
};

// The resource folder for an executable in exeDir: the installed data folder
// (exeDir/../share/orvelin) when it holds the icons, else exeDir itself.
std::string resourceFolderFor(const std::filesystem::path& exeDir);

// The user's guide for an executable in exeDir whose resource folder is resourceFolder:
// the installed documentation folder (exeDir/../share/doc/orvelin) when the resources
// are installed ones, else guide.md beside the executable (a build tree, Windows).
// Computed, not looked for: nothing is read at start for it.
std::string guideFileFor(const std::filesystem::path& exeDir, const std::string& resourceFolder);

// The parameter file's path for a working folder.
std::string paramFilePathFor(const std::string& workingFolder);

// A day as dd/mm/yyyy (tm_mday, tm_mon and tm_year are read).
std::string dateStamp(const std::tm& day);

// Today's local date as dd/mm/yyyy.
std::string todayStamp();

// Everything above, for the running process (exeDir: the folder of the executable).
StartupValues computeStartupValues(const std::filesystem::path& exeDir);

} // namespace orvelin
