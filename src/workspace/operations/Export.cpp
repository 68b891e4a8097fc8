/*
 * Packs one program's folder into a zip archive after writing its build profile. exportProgram
 * takes the change lock, settles how the program is spelt on disk, checks its folder and the
 * target, then has exportProfile write the profile before any file is read, so that the archive
 * carries the new one. addFolder walks Docs and libraries into one flat list of entries, both
 * walks sharing a set of resolved folders. writeZip turns the list into bytes in memory, and the
 * target is written only once they are complete. Each early return leaves done false, with a
 * message saying why.
 */
#include "workspace/operations/Export.h"

#include "workspace/archive/Zip.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/change/Keep.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/operations/ProfileExport.h"
#include "workspace/program/LookAlike.h"
#include "workspace/program/Sketch.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// A path whose time cannot be read gives a default ZipTime instead of stopping the export. The tm
// structure counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and is
// returned as 2024 and 3.
ZipTime zipTimeOf(const fs::path& path) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    if (ec)
        return {};
    const auto sys = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(written));
    const std::time_t seconds = std::chrono::system_clock::to_time_t(sys);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Files that are the tool's own and not the program's: its temporary files and the
// backups it keeps beside a file it replaced.
bool leftOut(const std::string& name) {
    if (isTemporaryName(name))
        return true;
    // Containing the mark is not enough: the text before it is passed as the replaced file's name,
    // and backupNameOrder must recognise the whole name as a backup of that file. A name that
    // begins with the mark has no such file and is kept.
    const std::size_t mark = name.find(".sauvegarde-");
    return mark != std::string::npos && mark > 0 &&
           backupNameOrder(name, name.substr(0, mark)).has_value();
}

// Every file and folder under folder, as entries named below prefix; links followed,
// a folder reached twice (a loop of links) taken once.
void addFolder(const fs::path& folder, const std::string& prefix, std::vector<ZipEntry>& entries,
               std::set<fs::path>& seen) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    // The set holds resolved paths, so two routes to the same folder compare equal. Without this
    // test, a link back to a parent folder would make the recursion endless.
    if (!ec && !seen.insert(real).second)
        return;
    entries.push_back({prefix + "/", "", zipTimeOf(folder), false});
    std::vector<fs::path> children;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        children.push_back(it->path());
    // A listing that broke off half way would give an archive with files silently absent, so it is
    // raised as an error, which exportProgram turns into its message.
    if (ec)
        throw FileError(messageText(Msg::FileCannotRead, quotedPath(fromFsPath(folder)), systemReason(ec)));
    for (const fs::path& child : children) {
        const std::string name = fromFsPath(child.filename());
        if (leftOut(name))
            continue;
        const std::string entry = prefix + "/" + name;
        // Both tests follow links, so a linked file is stored as its content. What is neither a
        // folder nor a regular file is passed over.
        if (fs::is_directory(child, ec)) {
            addFolder(child, entry, entries, seen);
        } else if (fs::is_regular_file(child, ec)) {
            const auto perms = fs::status(child, ec).permissions();
            entries.push_back({entry, readFileBytes(child), zipTimeOf(child),
                               (perms & fs::perms::owner_exec) != fs::perms::none});
        }
    }
}

} // namespace

ProgramExportOutcome exportProgram(const ProgramExportRequest& r) {
    ProgramExportOutcome out;
    const PathRules rules = hostRules();
    if (r.NomProg.empty()) {
        out.message = messageText(Msg::ImportNoName);
        return out;
    }
    std::string lockRefusal;
    const auto lock = ChangeLock::take(lockRefusal);
    if (!lock) {
        out.message = lockRefusal;
        return out;
    }
    const std::string name = existingSpelling(r.RepertApplis, r.NomProg, rules);
    const ProgramLayout layout = programLayout(r.RepertApplis, name, rules);
    std::error_code ec;
    if (r.RepertApplis.empty() || !fs::is_directory(toFsPath(layout.programFolder), ec)) {
        out.message = messageText(Msg::ExportProgramMissing, quotedPath(r.NomProg),
                                  quotedPath(r.RepertApplis));
        return out;
    }
    // symlink_status looks at the link itself, so a link that leads nowhere also counts as an
    // existing target. Refusing here, before exportProfile runs, leaves the program's profile
    // untouched.
    if (!r.replace && fs::exists(fs::symlink_status(toFsPath(r.target), ec))) {
        out.message = messageText(Msg::ExportTargetExists, quotedPath(r.target));
        return out;
    }

    // The profile first, through the engine: the archive holds it as written.
    ProfileExportRequest profile;
    profile.RepertApplis = r.RepertApplis;
    profile.YamlName = r.YamlName;
    profile.nomProg = name;
    profile.fqbn = r.fqbn;
    const ProfileExportOutcome written = exportProfile(profile);
    if (!written.done) {
        out.message = written.message;
        return out;
    }

    try {
        const std::string top = lastComponent(name, rules);
        std::vector<ZipEntry> entries;
        std::set<fs::path> seen;
        const fs::path program = toFsPath(layout.programFolder);
        entries.push_back({top + "/", "", zipTimeOf(program), false});
        // The configuration copy is optional: a program without one is still exported. Other files
        // lying directly in the program folder are not taken.
        const fs::path copy = program / toFsPath(r.YamlName);
        if (fs::is_regular_file(copy, ec))
            entries.push_back({top + "/" + r.YamlName, readFileBytes(copy), zipTimeOf(copy), false});
        for (const char* folder : {"Docs", "libraries"})
            if (fs::is_directory(program / folder, ec))
                addFolder(program / folder, top + "/" + folder, entries, seen);
        const std::string bytes = writeZip(std::move(entries));
        if (r.replace)
            writeFileAtomic(toFsPath(r.target), bytes);
        else
            writeFileNew(toFsPath(r.target), bytes);
    } catch (const FileError& e) {
        out.message = messageText(Msg::ErrorPrefixed, e.what());
        return out;
    } catch (const ArchiveError& e) {
        out.message = messageText(Msg::ErrorPrefixed, e.what());
        return out;
    }
    out.done = true;
    out.message = messageText(Msg::ExportDone, quotedPath(r.NomProg), quotedPath(r.target));
    return out;
}

} // namespace orvelin
