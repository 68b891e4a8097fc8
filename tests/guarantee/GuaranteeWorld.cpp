/*
 * Turns a folder tree into a map of entries and two such maps into a readable list of differences,
 * converts settings between flat dotted keys and a small block form of YAML, and makes seeds from
 * an environment variable. A snapshot taken before an operation and one taken after are what
 * difference compares. writeSettings splits dotted keys into groups and readSettings joins them
 * again. No state is kept between calls.
 */
#include "GuaranteeWorld.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace orvelin::guarantee {

Tree snapshot(const fs::path& root, const std::vector<std::string>& skip) {
    Tree tree;
    std::error_code ec;
    // Errors go to ec instead of being thrown: a root that cannot be opened gives the end iterator
    // at once, hence an empty tree. Links to folders are listed but not entered.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = slashed(textOf(it->path().lexically_relative(root)));
        // Only top-level names are skipped: "ide" in skip drops that folder and all below it,
        // while "Applis/ide" would still be recorded. Without cancelling the pending recursion,
        // the loop would go on into the folder's contents.
        if (it.depth() == 0 && std::find(skip.begin(), skip.end(), relative) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        Entry e;
        // The status of the entry itself, not of a link's target; otherwise a link would be
        // recorded as the file or folder it points to.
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
            // The kind stays Other. With the target kept as bytes, a link that now points
            // elsewhere compares as changed.
            e.bytes = "-> " + textOf(fs::read_symlink(it->path(), ec));
        }
        tree.emplace(relative, std::move(e));
    }
    return tree;
}

// Walks the old tree for removed and changed paths, then the new one for added paths. Equal trees
// give an empty string. The note on permission bits appears whenever they differ, even if the
// bytes changed too.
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

// Counts spaces only, so a tab ends the indentation; a line of nothing but spaces gives its full
// length.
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
        // Runs over the text between the outer quotes. A doubled quote is added once and its
        // second half skipped, so 'it''s' gives it's.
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
    // A last line without a newline still counts, and a carriage return before the newline is
    // dropped, so both line endings read alike.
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
        // A deeper line with neither "key: " nor a final colon continues the scalar before it:
        // "data: /a" followed by a deeper "b" gives "/a b".
        if (!lastKey.empty() && indent > lastIndent && colon == std::string::npos &&
            !mappingStart) {
            // A plain scalar folded over several lines.
            settings[lastKey] += " " + t;
            continue;
        }
        // Closes the mappings at this indentation or deeper, leaving the line's parents. After
        // "directories:" at 0, a line at 2 keeps it open and "editor:" at 0 closes it.
        while (!open.empty() && open.back().first >= indent)
            open.pop_back();
        std::string prefix;
        for (const auto& [i, key] : open)
            prefix += key + ".";
        if (mappingStart) {
            // The mapping itself gets no setting, only the keys below it do. Clearing lastKey
            // keeps the next deeper line from being folded into an earlier scalar.
            open.emplace_back(indent, t.substr(0, t.size() - 1));
            lastKey.clear();
            continue;
        }
        // Lists, flow collections and lines without "key: " refuse the whole text rather than give
        // a partial result.
        if (colon == std::string::npos || t[0] == '-' || t[0] == '[' || t[0] == '{')
            return std::nullopt;
        lastKey = prefix + t.substr(0, colon);
        lastIndent = indent;
        settings[lastKey] = trimmed(t.substr(colon + 2));
    }
    // Quotes come off only now, because a quoted scalar folded over several lines has its closing
    // quote on a later line.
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
        // Splits at the first dot only: "directories.data" goes to group "directories" as "data",
        // and "locale" becomes a group holding one empty key. A deeper "a.b.c" is written as "b.c"
        // below "a".
        const std::size_t dot = key.find('.');
        groups[dot == std::string::npos ? key : key.substr(0, dot)].emplace_back(
            dot == std::string::npos ? "" : key.substr(dot + 1), value);
    }
    std::vector<std::string> names;
    for (const auto& [name, entries] : groups)
        names.push_back(name);
    std::mt19937 shuffle(order);
    // One generator shuffles the groups and then the keys of each, so the seed fixes the whole
    // layout. The permutation std::shuffle makes is up to the standard library, so one seed may
    // give different orders on different platforms.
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
        // A lone empty key marks a top-level scalar, written on one line without a mapping.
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

std::vector<unsigned> seedsFrom(const char* variable, const std::vector<unsigned>& defaults) {
    const char* value = std::getenv(variable);
    if (!value || !*value)
        return defaults;
    const std::string text = value;
    std::vector<unsigned> seeds;
    // Without a comma the text is a count, so "3" gives 1, 2, 3 and "0" gives no seeds. Text that
    // does not start with a number makes std::stoul throw.
    if (text.find(',') == std::string::npos) {
        const unsigned long count = std::stoul(text);
        for (unsigned long s = 1; s <= count; ++s)
            seeds.push_back(static_cast<unsigned>(s));
        return seeds;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        // A missing comma gives npos, which min turns into the end of the text. Empty pieces are
        // passed over, so "17," yields the single seed 17, where "17" would yield 1 to 17.
        const std::size_t end = std::min(text.find(',', start), text.size());
        if (end > start)
            seeds.push_back(static_cast<unsigned>(std::stoul(text.substr(start, end - start))));
        start = end + 1;
    }
    return seeds;
}

} // namespace orvelin::guarantee
