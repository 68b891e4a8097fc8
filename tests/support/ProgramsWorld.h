#pragma once
// The fixture of the core's tests of creating, moving and reopening a program: one world
// of folders (CoreSupport.h) with board versions, an applications folder and the IDE's
// file read by its stand-in.

#include "support/CoreSupport.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

namespace orvelin::test {

// The world a creation, a move or a reopening works in, for the tests of the core:
// board versions in Cartes/, the applications folder Applis/, the IDE's file
// ide/arduino-cli.yaml read by the stand-in IDE. Every path as text in "/"-form.
class ProgramsWorld : public ::testing::Test {
public:
    World world;
    std::string cartes, applis, ideDir, ideFile, ide;

    // Makes Cartes/ with the given board versions, Applis/, and the IDE's file with
    // ideBytes.
    void build(std::initializer_list<std::string_view> versions, std::string_view ideBytes);

    // What "Valider" is given for program `name` with board version `selection` (and the
    // name typed for "AUTRE CARTE"); the icon is the tool's own.
    CreationRequest request(const std::string& name, const std::string& selection,
                            const std::string& typed = "") const;
    // What "Oui" is given for the program folder `program`.
    ReopenRequest reopenRequest(const std::string& program) const;

    // The whole world but the tools' own folder (the stand-ins and their records).
    std::map<std::string, std::string> snapshot() const;

    // The plan holds, and applying it starts the IDE.
    void create(const CreationRequest& r);
    void move(const CreationRequest& r);
};

} // namespace orvelin::test
