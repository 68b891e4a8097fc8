#pragma once
// The requests of the operations as the command line of the tests' driver program
// (tests/guarantee/driver/orvelin_operation.cpp): the operation's name, then one
// "key=value" argument per field of its request, the key the field's name. The tests
// write them, the driver reads them back, both through the one table of fields here.
//   valider   CreationRequest (what "Valider" is given: a creation or a move)
//   oui       ReopenRequest
//   corbeille OverviewRequest and version=<the board version put in the trash>

#include "workspace/operations/Creation.h"
#include "workspace/operations/Reopening.h"
#include "workspace/overview/Overview.h"

#include <map>
#include <string>
#include <vector>

namespace orvelin::guarantee {

std::vector<std::string> validationArguments(const CreationRequest& request);
std::vector<std::string> reopeningArguments(const ReopenRequest& request);
std::vector<std::string> trashArguments(const OverviewRequest& request, const std::string& version);

// The "key=value" arguments as fields (split at the first "="). Throws
// std::invalid_argument for an argument without "=" or a key given twice.
using Fields = std::map<std::string, std::string>;
Fields fieldsOf(const std::vector<std::string>& arguments);

// The requests read back from fields. A field the request does not have throws
// std::invalid_argument; a field left out stays empty (selection: no value).
CreationRequest creationRequestOf(const Fields& fields);
ReopenRequest reopenRequestOf(const Fields& fields);
// The version to put in the trash is the field "version".
OverviewRequest overviewRequestOf(const Fields& fields, std::string& version);

} // namespace orvelin::guarantee
