#pragma once
// Reading a YAML text into a Document.

#include "workspace/yaml/Document.h"

#include <cstdint>
#include <string_view>

namespace orvelin::yaml {

// Mappings and sequences nested deeper than this are refused, in the text read and
// in the data it stands for (an alias inside a nested collection nests what it names
// again).
inline constexpr std::uint32_t maxDepth = 1000;

// Entries that merge keys ("<<") may copy, over the whole document.
inline constexpr std::size_t maxMergedEntries = 1'000'000;

// Reads a text holding one YAML document of plain data. A UTF-8 byte-order mark at
// the start is skipped. Throws ConfigError, with the line and column where the
// reading stopped, for a text that is not UTF-8 or not YAML, for no document or more
// than one, for a tag other than the standard ones (!!str, !!int, !!float, !!bool,
// !!null, !!timestamp, !!map, !!seq), a value that does not fit its tag, an alias
// without anchor or inside what it names, a mapping or sequence used as a key, a
// merge key whose value is not a mapping or a sequence of mappings, and a nesting
// deeper than maxDepth.
Document readDocument(std::string_view text);

} // namespace orvelin::yaml
