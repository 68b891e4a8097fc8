/*
 * Converts operation requests to "key=value" arguments and back. One table per request pairs each
 * field's name with a pointer to the member, and the templates write and read loop over that
 * table, so both directions use the same names. Going out, the operation's name comes first;
 * coming back, fieldsOf splits the arguments into a map and a request function fills the fields
 * from it. The board selection and the trashed version are not in the tables, so the functions
 * that need them handle them apart.
 */
#include "OperationArguments.h"

#include <stdexcept>
#include <utility>

namespace orvelin::guarantee {
namespace {

// Maps a name to a member of Request, so one loop can read or set any of the text fields. A vector
// keeps the arguments in the order of the table.
template <class Request>
using FieldTable = std::vector<std::pair<const char*, std::string Request::*>>;

// The text fields of each request, by name; CreationRequest::selection, which may have
// no value, is handled on its own.
const FieldTable<CreationRequest>& creationFields() {
    // A text field added to the request needs a line here: without one it is not written, and read
    // throws when it meets its name.
    static const FieldTable<CreationRequest> table = {
        {"typedBoardName", &CreationRequest::typedBoardName},
        {"CartesPath", &CreationRequest::CartesPath},
        {"RepertApplis", &CreationRequest::RepertApplis},
        {"NomProg", &CreationRequest::NomProg},
        {"YamlFile", &CreationRequest::YamlFile},
        {"YamlPath", &CreationRequest::YamlPath},
        {"YamlName", &CreationRequest::YamlName},
        {"PathExe", &CreationRequest::PathExe},
        {"Datjour", &CreationRequest::Datjour},
        {"iconFile", &CreationRequest::iconFile},
    };
    return table;
}

const FieldTable<ReopenRequest>& reopenFields() {
    static const FieldTable<ReopenRequest> table = {
        {"YamlLocal", &ReopenRequest::YamlLocal},       {"YamlPath", &ReopenRequest::YamlPath},
        {"ProgPath", &ReopenRequest::ProgPath},         {"AppliPath", &ReopenRequest::AppliPath},
        {"RepertApplis", &ReopenRequest::RepertApplis}, {"CartesPath", &ReopenRequest::CartesPath},
        {"PathExe", &ReopenRequest::PathExe},
    };
    return table;
}

const FieldTable<OverviewRequest>& overviewFields() {
    static const FieldTable<OverviewRequest> table = {
        {"CartesPath", &OverviewRequest::CartesPath},
        {"RepertApplis", &OverviewRequest::RepertApplis},
        {"YamlName", &OverviewRequest::YamlName},
        {"YamlFile", &OverviewRequest::YamlFile},
    };
    return table;
}

template <class Request>
void write(std::vector<std::string>& out, const Request& r, const FieldTable<Request>& table) {
    // Empty fields are written too, as "YamlFile=", and read back as empty.
    for (const auto& [key, member] : table)
        out.push_back(std::string(key) + "=" + r.*member);
}

// Reads every field of the table; `extra` names the fields read elsewhere.
template <class Request>
Request read(const Fields& fields, const FieldTable<Request>& table,
             const std::vector<std::string>& extra) {
    Request r{};
    for (const auto& [key, value] : fields) {
        // A field counts as known if it is in the table or in extra. Names in extra are let
        // through but not stored, so the caller must fetch them itself.
        bool known = false;
        for (const auto& [name, member] : table)
            if (key == name) {
                r.*member = value;
                known = true;
            }
        for (const std::string& e : extra)
            known = known || key == e;
        if (!known)
            throw std::invalid_argument("unknown field " + key);
    }
    return r;
}

} // namespace

std::vector<std::string> validationArguments(const CreationRequest& request) {
    // The first element is the operation's name, which has no "=". It must be taken off before the
    // rest goes to fieldsOf, which would throw on it.
    std::vector<std::string> out = {"valider"};
    // Left out when there is no value, so that no selection and an empty one stay distinct: the
    // second is written as "selection=".
    if (request.selection)
        out.push_back("selection=" + *request.selection);
    write(out, request, creationFields());
    return out;
}

std::vector<std::string> reopeningArguments(const ReopenRequest& request) {
    std::vector<std::string> out = {"oui"};
    write(out, request, reopenFields());
    return out;
}

std::vector<std::string> trashArguments(const OverviewRequest& request,
                                        const std::string& version) {
    std::vector<std::string> out = {"corbeille"};
    write(out, request, overviewFields());
    out.push_back("version=" + version);
    return out;
}

Fields fieldsOf(const std::vector<std::string>& arguments) {
    Fields fields;
    for (const std::string& a : arguments) {
        // The first "=" ends the key, so a value may hold more of them: "CartesPath=/a=b" gives
        // the value "/a=b".
        const auto equal = a.find('=');
        if (equal == std::string::npos)
            throw std::invalid_argument("not key=value: " + a);
        // emplace does not overwrite an existing key; its false result is how a repeated key is
        // noticed.
        if (!fields.emplace(a.substr(0, equal), a.substr(equal + 1)).second)
            throw std::invalid_argument("given twice: " + a.substr(0, equal));
    }
    return fields;
}

CreationRequest creationRequestOf(const Fields& fields) {
    CreationRequest r = read(fields, creationFields(), {"selection"});
    // The table has no entry for selection, so it is copied here; when the field is absent the
    // optional stays without a value.
    if (const auto it = fields.find("selection"); it != fields.end())
        r.selection = it->second;
    return r;
}

ReopenRequest reopenRequestOf(const Fields& fields) {
    return read(fields, reopenFields(), {});
}

OverviewRequest overviewRequestOf(const Fields& fields, std::string& version) {
    const OverviewRequest r = read(fields, overviewFields(), {"version"});
    const auto it = fields.find("version");
    // The caller's version is overwritten in either case: a missing field gives an empty string,
    // not an exception.
    version = it == fields.end() ? std::string() : it->second;
    return r;
}

} // namespace orvelin::guarantee
