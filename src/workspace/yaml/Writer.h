#pragma once
// Writing a Document as YAML text.

#include "workspace/yaml/Document.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace orvelin::yaml {

// The document in block style with two-space indentation, entries in the order the
// document holds them (see sortKeys), lines folded at 80 columns, characters outside
// ASCII as themselves, each line ended by lineEnd ("\n", "\r\n" or "\r"), without
// document markers. A text is written plain only when it would read back as the same
// text, else quoted; other scalars in their canonical form. A mapping or sequence
// reached from several places is written in full where it comes first, with an
// anchor "&id001", "&id002", ..., and as an alias everywhere else. Throws ConfigError
// when the text would pass `limit` bytes.
std::string writeDocument(const Document& doc, std::string_view lineEnd, std::size_t limit);

} // namespace orvelin::yaml
