#pragma once
// The single record of the running program's state. Texts and paths are UTF-8.

#include "settings/ParamFile.h"

#include <optional>
#include <string>
#include <vector>

namespace orvelin {

struct AppState {
    std::string LocActu; // working folder at start (absolute)
    std::string FiParam; // parameter file, "/"-form
    std::string Datjour; // start date, dd/mm/yyyy

    std::string PathExe;      // the IDE's executable
    std::string CartesPath;   // board-versions folder
    std::string YamlPath;     // folder of the IDE's configuration file
    std::string YamlFile;     // the IDE's configuration file
    std::string YamlName;     // its file name
    std::string RepertApplis; // applications folder

    // The five settings as the parameter file holds them: what is saved, and what the
    // settings check reads.
    Param settings() const {
        Param p;
        p.PathExe = PathExe;
        p.CartesPath = CartesPath;
        p.YamlPath = YamlPath;
        p.YamlFile = YamlFile;
        p.RepertApplis = RepertApplis;
        return p;
    }
    // Takes the settings of a parameter file, YamlName being the last part of YamlFile.
    void takeSettings(const Param& p) {
        PathExe = p.PathExe;
        CartesPath = p.CartesPath;
        YamlPath = p.YamlPath;
        YamlFile = p.YamlFile;
        RepertApplis = p.RepertApplis;
        YamlName = lastComponent(YamlFile, hostRules());
    }

    bool CreParam = false; // no parameter file could be opened at start
    bool ModParam = false; // the applications folder was chosen during this run

    std::string NomProg; // program name, spaces removed
    std::string AppliPath, YamlLocal, ProgPath, InoPath, ArduiName;

    std::vector<std::string> ListCartes;
    std::optional<std::string> selection;
    std::string VersionCarte;
    std::string CarteSelPath;
    std::string NomCarte;
    std::string ErrMsg;
};

} // namespace orvelin
