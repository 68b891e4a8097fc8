#include "settings/ParamFile.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Utf8.h"
#include "workspace/messages/Message.h"
#include "workspace/program/NameLength.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

using Json = nlohmann::ordered_json;

// The members of the record, in the order the file is written.
constexpr std::array<std::pair<const char*, std::string Param::*>, 5> kMembers{{
    {"PathExe", &Param::PathExe},
    {"CartesPath", &Param::CartesPath},
    {"YamlPath", &Param::YamlPath},
    {"YamlFile", &Param::YamlFile},
    {"RepertApplis", &Param::RepertApplis},
}};

// Deeper nesting than this is no parameter file; refusing it early keeps the
// recursive parts of the JSON library (printing, copying) away from huge depths.
constexpr int kMaxDepth = 256;

// A JSON string literal: only the characters JSON requires are escaped, everything
// else (non-ASCII letters included) is written as it stands.
void appendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

bool onlyWhiteSpace(std::string_view s) {
    return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Deepest nesting of arrays and objects, strings skipped.
int nestingDepth(std::string_view s) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// The whole object on one line, members in file order: {"name": value, ...}.
std::string describeObject(const Json& object) {
    std::string out = "{";
    bool first = true;
    for (const auto& [name, value] : object.items()) {
        if (!first)
            out += ", ";
        first = false;
        appendQuoted(out, name);
        out += ": ";
        if (value.is_string())
            appendQuoted(out, value.get_ref<const std::string&>());
        else
            out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    out += '}';
    return out;
}

// Line breaks as text shows them: line feed, carriage return, vertical tab, form feed,
// and the Unicode next line, line and paragraph separators.
bool holdsLineBreak(std::string_view s) {
    if (s.find_first_of("\n\r\v\f") != std::string_view::npos)
        return true;
    for (const std::string_view brk : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
        if (s.find(brk) != std::string_view::npos)
            return true;
    return false;
}

// The longest path the system takes, and its unit: Linux counts bytes (PATH_MAX, its
// final NUL aside), Windows UTF-16 units (MAX_PATH, the plain path form's bound).
NameLimits pathLimit(PathRules rules) {
    NameLimits limits;
    if (rules == PathRules::Windows) {
        limits.filePath = limits.folderPath = 259;
        limits.utf16 = true;
    } else {
        limits.filePath = limits.folderPath = 4095;
    }
    return limits;
}

std::optional<std::string> valueProblem(std::string_view value, PathRules rules) {
    if (value.find('\0') != std::string_view::npos)
        return messageText(Msg::ParamValueNul);
    if (holdsLineBreak(value))
        return messageText(Msg::ParamValueLineBreak);
    const NameLimits limits = pathLimit(rules);
    if (const std::size_t units = nameUnits(value, limits); units > limits.filePath)
        return messageText(Msg::ParamValueTooLong,
                           messageText(limits.utf16 ? Msg::LengthInCharacters : Msg::LengthInBytes,
                                       std::to_string(units), std::to_string(limits.filePath)));
    if (rules == PathRules::Posix && value.find('\\') != std::string_view::npos)
        return messageText(Msg::ParamValueBackslash);
    return std::nullopt;
}

ParamLoad unusable(std::string reason) {
    ParamLoad r;
    r.outcome = ParamLoad::Outcome::Unusable;
    r.reason = std::move(reason);
    return r;
}

} // namespace

ParamLoad loadParamFile(const fs::path& file) {
    // A file that cannot be opened or read is the normal first-use case.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return {};
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return {};
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return {};
    }
    return parseParamText(bytes);
}

ParamLoad parseParamText(std::string_view bytes) {
    std::string_view text = bytes;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (!isUtf8(text))
        return unusable(messageText(Msg::ParamNotUtf8));
    if (onlyWhiteSpace(text))
        return unusable(messageText(Msg::ParamEmpty));
    if (nestingDepth(text) > kMaxDepth)
        return unusable(messageText(Msg::ParamTooDeep));

    Json object = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (object.is_discarded())
        return unusable(messageText(Msg::ParamInvalidJson));
    if (!object.is_object())
        return unusable(messageText(Msg::ParamNotAnObject));

    ParamLoad r;
    for (const auto& [name, field] : kMembers) {
        const auto it = object.find(name);
        if (it == object.end())
            return unusable(messageText(Msg::ParamMemberMissing, name));
        if (!it->is_string())
            return unusable(messageText(Msg::ParamMemberNotText, name));
        r.param.*field = it->get<std::string>();
    }
    r.outcome = ParamLoad::Outcome::Loaded;
    r.trace = describeObject(object);
    return r;
}

std::string formatParamFile(const Param& param, std::string_view lineEnd) {
    std::string out = "{";
    out += lineEnd;
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
        out += "  ";
        appendQuoted(out, kMembers[i].first);
        out += ": ";
        appendQuoted(out, param.*kMembers[i].second);
        if (i + 1 < kMembers.size())
            out += ',';
        out += lineEnd;
    }
    out += '}';
    return out;
}

std::optional<std::string> paramValuesProblem(const Param& param, PathRules rules) {
    for (const auto& [name, field] : kMembers) {
        if (auto problem = valueProblem(param.*field, rules))
            return messageText(Msg::ParamMemberProblem, name, *problem);
    }
    return std::nullopt;
}

Param absoluteParam(const Param& param, std::string_view startFolder, PathRules rules) {
    Param out = param;
    for (const auto& [name, field] : kMembers) {
        std::string& value = out.*field;
        if (value.empty() || isAbsolute(value, rules))
            continue;
        // A bare name of the IDE is looked up on PATH when it starts, never here.
        if (field == &Param::PathExe && std::none_of(value.begin(), value.end(), [rules](char c) {
                return isSeparator(c, rules);
            }))
            continue;
        value = absoluteNormalised(value, startFolder, rules);
    }
    return out;
}

ParamLoad loadParamForUse(const fs::path& file, std::string_view startFolder) {
    ParamLoad r = loadParamFile(file);
    if (r.outcome != ParamLoad::Outcome::Loaded)
        return r;
    if (auto problem = paramValuesProblem(r.param, hostRules()))
        return unusable(*problem);
    r.param = absoluteParam(r.param, startFolder, hostRules());
    // Taken from a long start folder, a relative path may now be too long.
    if (auto problem = paramValuesProblem(r.param, hostRules()))
        return unusable(*problem);
    return r;
}

void saveParamFile(const fs::path& file, const Param& param) {
    writeFileAtomic(file, formatParamFile(param, nativeLineEnd()));
}

} // namespace orvelin
