#pragma once
// Showing a folder in the desktop's file manager, a document in its default program, or a
// web address in the browser. The program is started without waiting for it; that the
// folder (or page) then shows is its business, not checked here.

#include "workspace/files/FileOps.h"
#include "workspace/platform/Launch.h"

#include <string>

namespace orvelin {

// Shows the folder at path (UTF-8) in the file manager: on Windows through the shell's
// default action for the folder, elsewhere by starting "xdg-open" with the path as its
// one argument. Only folders are shown: anything else at path (a file, which the
// default action would open or run, or nothing at all) throws FileError. Throws
// LaunchError when the file manager cannot be started.
void open_path(const std::string& path);

// Opens the document at path (UTF-8) with the desktop's default program for it: on
// Windows through the shell's "open" action (or, when no program is associated with its
// kind, the shell's "open with" choice), elsewhere by starting "xdg-open" with the path
// as its one argument. Only regular files are opened; anything else throws FileError.
// Throws LaunchError when nothing can be started.
void open_document(const std::string& path);

// Opens the web address url (http, https or mailto; the caller checks which) in the
// desktop's browser or mail program: on Windows through the shell's "open" action,
// elsewhere by starting "xdg-open" with the address as its one argument. Throws
// LaunchError when nothing can be started.
void open_url(const std::string& url);

// What open_path and open_document accept, checked alike on every system: an existing
// folder, or an existing regular file. Throws FileError naming the path and why otherwise.
enum class OpenedKind { Folder, Document };
void requireOpenable(const std::string& path, OpenedKind kind);

} // namespace orvelin
