// Reads any bytes as a zip archive. Whatever it holds, the reader either refuses it with
// an ArchiveError or returns entries with safe names; those entries, written again and
// read back, are the same names and bytes.

#include "workspace/archive/Zip.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    orvelin::ZipLimits limits;
    limits.totalBytes = 16 * 1024 * 1024;
    std::vector<orvelin::ZipEntry> entries;
    try {
        entries = orvelin::readZip(bytes, limits);
    } catch (const orvelin::ArchiveError&) {
        return 0;
    }
    for (const orvelin::ZipEntry& e : entries)
        if (orvelin::entryNameProblem(e.name))
            std::abort(); // a name the reader let through must be safe
    std::vector<orvelin::ZipEntry> again;
    try {
        again = orvelin::readZip(orvelin::writeZip(entries), limits);
    } catch (const orvelin::ArchiveError&) {
        std::abort();
    }
    if (again.size() != entries.size())
        std::abort();
    for (const orvelin::ZipEntry& a : again) {
        bool found = false;
        for (const orvelin::ZipEntry& e : entries)
            found = found || (e.name == a.name && e.bytes == a.bytes);
        if (!found)
            std::abort();
    }
    return 0;
}
