#pragma once
// Marking a program folder with the tool's icon in the desktop's file manager.
// Best-effort: only the failures named below stop the caller. No Qt here: the Windows
// side is built without it.

#include "workspace/files/Journal.h"

#include <string>
#include <string_view>

namespace orvelin {

// The bytes of "desktop.ini" for an icon at iconPath (UTF-8, native form): the
// byte-order mark FF FE, then the two lines "[.ShellClassInfo]" and
// "IconResource=<iconPath>,0", each ended by CR LF, in UTF-16 little-endian.
std::string desktopIniBytes(std::string_view iconPath);

// Windows: installs a copy of the icon at iconPath under %LOCALAPPDATA%\Tovique (once),
// writes "desktop.ini" into programFolder naming that copy, marks the file hidden and
// system and the folder system, and tells the shell. A failure is written as the trace
// line "Erreur icône dossier : <description>" and ends the decoration; it never
// throws. Returns at once on other systems.
// What it makes (the icon's folder and copy, "desktop.ini") is recorded in log, when
// given.
void set_folder_icon_windows(const std::string& programFolder, const std::string& iconPath,
                             Journal* log = nullptr);

#ifndef _WIN32
// Linux desktops: installs a copy of the image at iconPath under
// ~/.local/share/icons (once), sets the GIO key "metadata::custom-icon" of DocuPath to
// it with "gio", and asks a running Nemo to quit so that it shows the icon. A missing
// folder or image is traced and ends the decoration; missing or failing tools are
// ignored. Throws FileError when the icon folder cannot be made or the image copied.
// The folders and the copy it makes are recorded in log, when given.
void set_folder_icon_linux(const std::string& DocuPath, const std::string& iconPath,
                           Journal* log = nullptr);
#endif

} // namespace orvelin
