#pragma once
// The "deflate" compressed format (RFC 1951), decoded: what zip archives made by other
// tools hold. Only decoding; the tool itself writes archives without compression.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

// What went wrong while decoding.
enum class InflateFailure {
    BadData,   // not well-formed deflate data (a bad block type, code, length, distance)
    Truncated, // the data ends before its last block does
    TooLarge,  // more than `limit` bytes would come out
};

struct InflateResult {
    std::string bytes;                     // what came out, whole when no failure
    std::size_t consumed = 0;              // bytes of input read, up to the last block's end
    std::optional<InflateFailure> failure; // nothing when the data decoded whole
};

// Decodes the raw deflate stream at the start of `data` (no zlib or gzip header), stopping
// at the end of its last block, and never producing more than `limit` bytes.
InflateResult inflateRaw(std::string_view data, std::size_t limit);

} // namespace orvelin
