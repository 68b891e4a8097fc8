#pragma once
// Where a path really leads on this system: links followed as the system follows them.
// On Linux, symbolic links; on Windows, symbolic links and junctions, followed through an
// opened handle (GetFinalPathNameByHandleW), since MinGW's std::filesystem neither reads
// nor follows them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

// An absolute path (UTF-8, either separator on Windows) with every link resolved as far
// as the path exists: its longest existing leading part as the system finds it (links
// followed; on Windows also each name's own spelling), the rest appended as written.
// Native form. The path in native form when not even its root can be opened.
std::string resolveLinks(std::string_view absolutePath);

// The file a write to `file` lands on: the end of its chain of links, or `file` itself
// when it is no link (or does not exist). Throws FileError when a link cannot be
// followed (a loop; on Windows also a link that leads nowhere). Links of the folders
// above are not followed: they lead to the same folder.
std::filesystem::path writeTarget(const std::filesystem::path& file);

// A path as GetFinalPathNameByHandle gives it, without its "\\?\" prefix:
// "\\?\C:\x" -> "C:\x", "\\?\UNC\server\share\x" -> "\\server\share\x".
std::string withoutVerbatimPrefix(std::string_view path);

#ifdef _WIN32
// Windows only: the path of an existing file or folder as the system reaches it (every
// link and junction followed, each name as the file system spells it, no "\\?\" in
// front), or, when it cannot be opened, the system's error code.
struct FinalPath {
    std::optional<std::wstring> path;
    unsigned long error = 0;
};
FinalPath finalPathOf(const std::wstring& path);
#endif

} // namespace orvelin
