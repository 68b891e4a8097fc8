#pragma once
// The record the stand-in IDEs (fake_ide.cpp, and tests/windows/fakes/
// orvelin_recording_ide.cpp on Windows) append at each start, for the tests to read:
//   run\n
//   arg <byte count>\n<bytes>\n          (one per argument, in order)
//   config <byte count>\n<bytes>\n       (or "noconfig 0\n\n" when it cannot be read)
//   end\n

#include <string>

namespace orvelin::fake {

// One field: its name, the byte count, a line end, the bytes, a line end.
inline void appendField(std::string& out, const char* name, const std::string& bytes) {
    out += name;
    out += ' ';
    out += std::to_string(bytes.size());
    out += '\n';
    out += bytes;
    out += '\n';
}

} // namespace orvelin::fake
