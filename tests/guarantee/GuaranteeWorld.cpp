#include "GuaranteeWorld.h"

#include "workspace/change/ChangeLock.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include <tlhelp32.h>
#else
#include <unistd.h>
#endif

namespace orvelin::guarantee {

fs::path pathOf(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string textOf(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

std::string slashed(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + textOf(file));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + textOf(file));
}

bool ownerMayWrite(const fs::path& file) {
    std::error_code ec;
    return (fs::status(file, ec).permissions() & fs::perms::owner_write) != fs::perms::none;
}

void setOwnerWrite(const fs::path& file, bool writable) {
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    writable ? fs::perm_options::add : fs::perm_options::remove);
    if (writable)
        fs::permissions(file, fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
}

Tree snapshot(const fs::path& root, const std::vector<std::string>& skip) {
    Tree tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = slashed(textOf(it->path().lexically_relative(root)));
        if (it.depth() == 0 && std::find(skip.begin(), skip.end(), relative) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        Entry e;
        const fs::file_status st = it->symlink_status(ec);
        e.perms = static_cast<unsigned>(st.permissions()) & 07777;
        if (fs::is_regular_file(st)) {
            e.kind = Entry::Kind::File;
            // A file this process may not read (left by another account) is seen as such.
            try {
                e.bytes = readBytes(it->path());
            } catch (const std::exception&) {
                e.bytes = "<unreadable>";
            }
        } else if (fs::is_directory(st)) {
            e.kind = Entry::Kind::Folder;
        } else if (fs::is_symlink(st)) {
            e.bytes = "-> " + textOf(fs::read_symlink(it->path(), ec));
        }
        tree.emplace(relative, std::move(e));
    }
    return tree;
}

std::string difference(const Tree& before, const Tree& after) {
    std::string out;
    for (const auto& [path, entry] : before) {
        const auto found = after.find(path);
        if (found == after.end())
            out += "  removed: " + path + "\n";
        else if (!(found->second == entry))
            out += "  changed: " + path +
                   (found->second.perms != entry.perms ? " (permission bits)" : "") + "\n";
    }
    for (const auto& [path, entry] : after)
        if (!before.count(path))
            out += "  added: " + path + "\n";
    return out;
}

namespace {

std::size_t indentOf(std::string_view line) {
    const std::size_t n = line.find_first_not_of(' ');
    return n == std::string_view::npos ? line.size() : n;
}

std::string trimmed(std::string_view s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string_view::npos)
        return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return std::string(s.substr(a, b - a + 1));
}

// A scalar as written: quotes taken off ('' inside single quotes is one quote).
std::optional<std::string> unquoted(const std::string& v) {
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
        std::string out;
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            out += v[i];
            if (v[i] == '\'' && v[i + 1] == '\'')
                ++i;
        }
        return out;
    }
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        const std::string inner = v.substr(1, v.size() - 2);
        if (inner.find('\\') != std::string::npos)
            return std::nullopt; // escapes: not a file of this kind
        return inner;
    }
    return v;
}

} // namespace

std::optional<Settings> readSettings(std::string_view yaml) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < yaml.size()) {
        std::size_t end = yaml.find('\n', start);
        if (end == std::string_view::npos)
            end = yaml.size();
        std::string line(yaml.substr(start, end - start));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    Settings settings;
    // The keys of the open mappings, with their indentation.
    std::vector<std::pair<std::size_t, std::string>> open;
    std::string lastKey;
    std::size_t lastIndent = 0;
    for (const std::string& raw : lines) {
        const std::string t = trimmed(raw);
        if (t.empty() || t[0] == '#' || t == "---")
            continue;
        const std::size_t indent = indentOf(raw);
        const std::size_t colon = t.find(": ");
        const bool mappingStart = t.back() == ':' && t.find(": ") == std::string::npos;
        if (!lastKey.empty() && indent > lastIndent && colon == std::string::npos &&
            !mappingStart) {
            // A plain scalar folded over several lines.
            settings[lastKey] += " " + t;
            continue;
        }
        while (!open.empty() && open.back().first >= indent)
            open.pop_back();
        std::string prefix;
        for (const auto& [i, key] : open)
            prefix += key + ".";
        if (mappingStart) {
            open.emplace_back(indent, t.substr(0, t.size() - 1));
            lastKey.clear();
            continue;
        }
        if (colon == std::string::npos || t[0] == '-' || t[0] == '[' || t[0] == '{')
            return std::nullopt;
        lastKey = prefix + t.substr(0, colon);
        lastIndent = indent;
        settings[lastKey] = trimmed(t.substr(colon + 2));
    }
    for (auto& [key, value] : settings) {
        const std::optional<std::string> v = unquoted(value);
        if (!v)
            return std::nullopt;
        value = *v;
    }
    return settings;
}

std::string writeSettings(const Settings& settings, int indent, unsigned order,
                          const std::vector<std::string>& comments, std::string_view lineEnd) {
    // Grouped by their first component, groups and keys in the order asked.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups;
    for (const auto& [key, value] : settings) {
        const std::size_t dot = key.find('.');
        groups[dot == std::string::npos ? key : key.substr(0, dot)].emplace_back(
            dot == std::string::npos ? "" : key.substr(dot + 1), value);
    }
    std::vector<std::string> names;
    for (const auto& [name, entries] : groups)
        names.push_back(name);
    std::mt19937 shuffle(order);
    if (order != 0)
        std::shuffle(names.begin(), names.end(), shuffle);
    std::string out;
    for (const std::string& c : comments)
        out += "# " + c + std::string(lineEnd);
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    for (const std::string& name : names) {
        auto entries = groups[name];
        if (order != 0)
            std::shuffle(entries.begin(), entries.end(), shuffle);
        if (entries.size() == 1 && entries[0].first.empty()) {
            out += name + ": " + entries[0].second + std::string(lineEnd);
            continue;
        }
        out += name + ":" + std::string(lineEnd);
        for (const auto& [key, value] : entries)
            out += pad + key + ": " + value + std::string(lineEnd);
    }
    return out;
}

std::vector<IdeStart> readIdeStarts(const fs::path& record) {
    std::vector<IdeStart> starts;
    std::string data;
    try {
        data = readBytes(record);
    } catch (const std::exception&) {
        return starts;
    }
    std::size_t pos = 0;
    // "name count\n" then count bytes and a line end; false when incomplete.
    auto field = [&](std::string& name, std::string& bytes) {
        const std::size_t eol = data.find('\n', pos);
        if (eol == std::string::npos)
            return false;
        const std::string header = data.substr(pos, eol - pos);
        const std::size_t space = header.find(' ');
        name = header.substr(0, space);
        if (space == std::string::npos) {
            pos = eol + 1;
            bytes.clear();
            return true;
        }
        const std::size_t count = std::stoul(header.substr(space + 1));
        if (eol + 1 + count + 1 > data.size())
            return false;
        bytes = data.substr(eol + 1, count);
        pos = eol + 1 + count + 1;
        return true;
    };
    std::string name, bytes;
    while (field(name, bytes) && name == "run") {
        IdeStart start;
        bool complete = false;
        while (field(name, bytes)) {
            if (name == "arg")
                start.args.push_back(bytes);
            else if (name == "config")
                start.config = bytes;
            else if (name == "end") {
                complete = true;
                break;
            }
        }
        if (!complete)
            break;
        starts.push_back(std::move(start));
    }
    return starts;
}

namespace {

#ifdef _WIN32
const char* const kIdeName = "arduino-ide.exe";

fs::path standIn() {
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / L"orvelin_recording_ide.exe";
}

std::wstring wide(const std::string& s) {
    const fs::path p = pathOf(s);
    return p.wstring();
}

// The processes still running from `executable`, found by their executable's path.
bool running(const fs::path& executable) {
    const std::wstring wanted = fs::absolute(executable).wstring();
    bool found = false;
    const HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (all == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(all, &entry); more && !found;
         more = Process32NextW(all, &entry)) {
        const HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        wchar_t image[MAX_PATH * 4];
        DWORD size = MAX_PATH * 4;
        DWORD exitCode = 0;
        if (QueryFullProcessImageNameW(process, 0, image, &size) &&
            GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE &&
            CompareStringOrdinal(image, static_cast<int>(size), wanted.c_str(),
                                 static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL)
            found = true;
        CloseHandle(process);
    }
    CloseHandle(all);
    return found;
}
#else
const char* const kIdeName = "arduino-ide";

fs::path standIn() {
    const char* bin = std::getenv("ORVELIN_TEST_BIN");
    return fs::path(bin && *bin ? bin : ORVELIN_TEST_BIN_DIR) / "fake_ide";
}

// A process (not a zombie) whose executable is `executable`.
bool running(const fs::path& executable) {
    std::error_code ec;
    const fs::path wanted = fs::canonical(executable, ec);
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe == wanted)
            return true;
    }
    return false;
}
#endif

} // namespace

World::World() {
    static std::mt19937_64 rng{std::random_device{}()};
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
        const fs::path candidate =
            base / pathOf("Essai garantie été-" + std::to_string(rng() % 100000000u));
        std::error_code ec;
        if (fs::create_directory(candidate, ec))
            root_ = candidate;
    }
    if (root_.empty())
        throw std::runtime_error("no folder of its own under " + textOf(base));
    for (const char* folder : {"outils", "maison", "icone"})
        fs::create_directories(at(folder));
    fs::copy_file(standIn(), at("outils") / kIdeName);
    fs::permissions(at("outils") / kIdeName, fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
#ifdef _WIN32
    writeBytes(at("icone/Tovique.ico"), std::string("\0\0\1\0icône", 10));
    setVariable("LOCALAPPDATA", textOf(at("maison")));
#else
    writeBytes(at("icone/Tovique.png"), "\x89PNG icône");
    for (const char* tool : {"xdg-open", "gio", "nemo"}) {
        writeBytes(at("outils") / tool, "#!/bin/sh\nexit 0\n");
        fs::permissions(at("outils") / tool, fs::perms::owner_all | fs::perms::group_read |
                                                 fs::perms::group_exec | fs::perms::others_read |
                                                 fs::perms::others_exec);
    }
    const char* path = std::getenv("PATH");
    setVariable("PATH", textOf(at("outils")) + ":" + (path ? path : "/usr/bin:/bin"));
    setVariable("HOME", textOf(at("maison")));
#endif
    setVariable("ORVELIN_FAKE_IDE_RECORD", textOf(at("outils/ide-record")));
    setVariable("ORVELIN_FAKE_IDE_STAY", "");
#ifndef _WIN32
    setVariable("XDG_STATE_HOME", "");
#endif
    // The tool's own state folder (its change lock), made as on any machine where the
    // tool ran before: the trees compared are about the user's files.
    std::string busy;
    if (!ChangeLock::take(busy, std::chrono::milliseconds(0)))
        throw std::runtime_error("the tool's state folder cannot be made: " + busy);
}

World::~World() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
#ifdef _WIN32
        SetEnvironmentVariableW(wide(it->name).c_str(),
                                it->value ? wide(*it->value).c_str() : nullptr);
#else
        if (it->value)
            ::setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            ::unsetenv(it->name.c_str());
#endif
    }
    std::error_code ec;
    // Read-only entries (made so by the test) go too.
    for (auto i = fs::recursive_directory_iterator(root_, ec);
         i != fs::recursive_directory_iterator(); i.increment(ec))
        fs::permissions(i->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
}

void World::setVariable(const std::string& name, const std::string& value) {
#ifdef _WIN32
    const std::wstring w = wide(name);
    const DWORD size = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    std::optional<std::string> before;
    if (size > 0) {
        std::wstring v(size, L'\0');
        v.resize(GetEnvironmentVariableW(w.c_str(), v.data(), size));
        before = textOf(fs::path(v));
    }
    saved_.push_back({name, before});
    SetEnvironmentVariableW(w.c_str(), value.empty() ? nullptr : wide(value).c_str());
#else
    const char* before = std::getenv(name.c_str());
    saved_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
    if (value.empty())
        ::unsetenv(name.c_str());
    else
        ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

CreationRequest World::creationRequest(const std::string& cartes, const std::string& applis,
                                       const std::string& yamlPath, const std::string& yamlFile,
                                       const std::string& nomProg, const std::string& selection,
                                       const std::string& typed) const {
    CreationRequest r;
    r.selection = selection;
    r.typedBoardName = typed;
    r.CartesPath = cartes;
    r.RepertApplis = applis;
    r.NomProg = nomProg;
    r.YamlFile = yamlFile;
    r.YamlPath = yamlPath;
    r.YamlName = textOf(pathOf(yamlFile).filename());
    r.PathExe = ideExecutable();
    r.Datjour = "16/12/2026";
    r.iconFile = iconFile();
    return r;
}

std::string World::ideExecutable() const {
    return textOf(at("outils") / kIdeName);
}

std::string World::iconFile() const {
#ifdef _WIN32
    return textOf(at("icone/Tovique.ico"));
#else
    return textOf(at("icone/Tovique.png"));
#endif
}

void World::ideReads(const fs::path& configFile) {
    setVariable("ORVELIN_FAKE_IDE_CONFIG", textOf(configFile));
}

std::vector<IdeStart> World::ideStarts() const {
    return readIdeStarts(at("outils/ide-record"));
}

bool World::ideEnded() const {
    const fs::path exe = at("outils") / kIdeName;
    for (int i = 0; i < 2000; ++i) {
        if (!running(exe))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<unsigned> seedsFrom(const char* variable, const std::vector<unsigned>& defaults) {
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return defaults;
    const std::string text = value;
    std::vector<unsigned> seeds;
    if (text.find(',') == std::string::npos) {
        const unsigned long count = std::stoul(text);
        for (unsigned long s = 1; s <= count; ++s)
            seeds.push_back(static_cast<unsigned>(s));
        return seeds;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start)
            seeds.push_back(static_cast<unsigned>(std::stoul(text.substr(start, end - start))));
        start = end + 1;
    }
    return seeds;
}

} // namespace orvelin::guarantee
