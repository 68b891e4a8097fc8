// Prints the resource folder, the icon path and the guide's path that the tool fixes at start when
// its executable lives in the folder given as the only argument. The package check runs it with
// /usr/bin to see that an installed tool takes its icons from /usr/share/orvelin.

#include "app/StartupValues.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder of the executable>\n", argv[0]);
        return 2;
    }
    const orvelin::StartupValues values =
        orvelin::computeStartupValues(std::filesystem::path(argv[1]));
    std::printf("resourceFolder=%s\niconPath=%s\nguideFile=%s\n", values.resourceFolder.c_str(),
                values.iconPath.c_str(), values.guideFile.c_str());
    return 0;
}
