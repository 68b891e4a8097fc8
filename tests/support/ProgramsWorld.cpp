#include "support/ProgramsWorld.h"

#include "workspace/operations/Moving.h"

namespace orvelin::test {

void ProgramsWorld::build(std::initializer_list<std::string_view> versions,
                          std::string_view ideBytes) {
    cartes = world.makeDir("Cartes");
    // The version folders start out empty; a test that needs boards in them writes the files
    // itself.
    for (std::string_view version : versions)
        world.makeDir("Cartes/" + std::string(version));
    applis = world.makeDir("Applis");
    ideDir = world.makeDir("ide");
    ideFile = world.makeFile("ide/arduino-cli.yaml", ideBytes);
    ide = world.ideExecutable();
    world.ideReads(world.at("ide/arduino-cli.yaml"));
}

CreationRequest ProgramsWorld::request(const std::string& name, const std::string& selection,
                                       const std::string& typed) const {
    CreationRequest r =
        world.creationRequest(cartes, applis, ideDir, ideFile, name, selection, typed);
    // The tool's own icon: a write of its copy is as long as the tool's.
    r.iconFile = textOf(binFolder() / ("Tovique" + std::string(
#ifdef _WIN32
                                                       ".ico"
#else
                                                       ".png"
#endif
                                                       )));
    return r;
}

ReopenRequest ProgramsWorld::reopenRequest(const std::string& program) const {
    // The values are matched to the fields by position, so their order must follow the declaration
    // of ReopenRequest.
    return {program + "/arduino-cli.yaml", ideDir, program + "/Docs", program, applis, cartes, ide};
}

std::map<std::string, std::string> ProgramsWorld::snapshot() const {
    return treeSnapshot(world.root(), {"outils"});
}

void ProgramsWorld::create(const CreationRequest& r) {
    const CreationPlan plan = planCreation(r);
    // A failed ASSERT leaves only this helper: nothing is applied, but the calling test goes on
    // unless it checks for the failure.
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const CreationOutcome outcome = applyCreation(plan);
    ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
}

void ProgramsWorld::move(const CreationRequest& r) {
    const MovePlan plan = planMove(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const CreationOutcome outcome = applyMove(plan);
    ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
}

} // namespace orvelin::test
