#pragma once
// "Valider", whole: under the change lock, a program whose folder exists is moved to the
// chosen board version, any other is created; the plan is made from what is on disk
// while no other window can change it, then applied.

#include "workspace/operations/Creation.h"

#include <optional>
#include <string>

namespace orvelin {

struct ValidationOutcome {
    // The resolution of the board-version choice, when the plan got that far.
    std::optional<std::string> VersionCarte;
    std::optional<std::string> CarteSelPath;
    bool CreaCarte = false;
    std::string NomCarte;
    // Why nothing was done (the plan's refusal, or the lock held by another window);
    // empty when the plan held and was applied.
    std::string ErrMsg;
    bool moved = false;      // an existing program was moved (rather than created)
    CreationOutcome outcome; // when the plan held: what its application did

    bool holds() const { return ErrMsg.empty(); }
};

ValidationOutcome validateProgram(const CreationRequest& request);

} // namespace orvelin
