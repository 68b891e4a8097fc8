/*
 * Carries out one request from the lock to the finished result, choosing between moving a program
 * and creating one. The plan's fields are copied into the outcome before the plan is tested, so a
 * refused plan still reports its message and what it had resolved.
 */
#include "workspace/operations/Validation.h"

#include "workspace/change/ChangeLock.h"
#include "workspace/operations/Moving.h"

namespace orvelin {
namespace {

template <typename Plan> void takePlan(const Plan& plan, ValidationOutcome& out) {
    out.VersionCarte = plan.VersionCarte;
    out.CarteSelPath = plan.CarteSelPath;
    out.CreaCarte = plan.CreaCarte;
    out.ErrMsg = plan.ErrMsg;
    out.NomCarte = plan.NomCarte;
}

} // namespace

ValidationOutcome validateProgram(const CreationRequest& request) {
    ValidationOutcome out;
    // A failed take leaves its reason in ErrMsg, which makes holds() false.
    const auto lock = ChangeLock::take(out.ErrMsg);
    if (!lock)
        return out;
    out.moved = programFolderExists(request);
    if (out.moved) {
        const MovePlan plan = planMove(request);
        takePlan(plan, out);
        if (plan.holds())
            out.outcome = applyMove(plan);
    } else {
        const CreationPlan plan = planCreation(request);
        takePlan(plan, out);
        if (plan.holds())
            out.outcome = applyCreation(plan);
    }
    return out;
}

} // namespace orvelin
