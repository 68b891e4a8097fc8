#pragma once
// Names that look the same. A name can be typed in composed form ("é" as one
// character) while a folder holds it in decomposed form ("e" and a combining accent),
// as folders synced from a Mac do: both show the same text, and the file system takes
// them for two names.

#include "workspace/files/Paths.h"
#include "workspace/platform/ComposedForm.h" // composedForm, the comparison's ground

#include <cstddef>
#include <string>
#include <string_view>

namespace orvelin {

// The number of characters the user sees: characters of the composed form.
std::size_t visibleCharacterCount(std::string_view utf8);

// name (relative, components separated under rules) spelled as the folders already
// under `folder` spell it: each component, from the first, that has no entry of its
// exact spelling but one whose composed form is its own, takes that entry's spelling;
// the first component with no such entry ends the matching, and it and the rest stay
// as typed.
std::string existingSpelling(const std::string& folder, std::string_view name, PathRules rules);

} // namespace orvelin
