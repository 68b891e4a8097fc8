#pragma once
// How much room a folder takes on disk: the blocks its entries hold, each file counted
// once however many hard links lead to it, links never followed.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace orvelin {

struct DiskUsage {
    std::uint64_t bytes = 0;      // room on disk (allocated blocks), not the files' lengths
    std::uint64_t entries = 0;    // entries counted (files, folders, links), the folder included
    std::uint64_t unreadable = 0; // entries that could not be read (their size is missing)
    bool stopped = false;         // the stop was asked before the end: bytes is partial
};

// Called now and then during the count with what is counted so far.
using DiskUsageProgress = std::function<void(const DiskUsage&)>;

// The room the folder at path (UTF-8) takes, as `du -s` counts it: on Linux the
// st_blocks of every entry (folders and links included, a link's target never), each
// device and inode once; on Windows the allocation size of every file, each volume and
// file index once, reparse points (links, junctions) not entered. The folder itself
// is not followed either when it is a link. Stops soon after `stop` is asked.
DiskUsage diskUsage(std::string_view path, std::stop_token stop,
                    const DiskUsageProgress& progress = {});

// The units a platform's file manager shows sizes in: powers of 1000 on Linux desktops
// (GNOME Files, Nemo), powers of 1024 in Windows Explorer; the catalogue's unit names
// ("o", "ko", "Mo", "Go", "To" in French) either way.
enum class SizeBase { Decimal, Binary };

constexpr SizeBase hostSizeBase() {
#ifdef _WIN32
    return SizeBase::Binary;
#else
    return SizeBase::Decimal;
#endif
}

// A size in the run's language, in French "0 o", "850 o", "1,2 Go", "850 Mo", "12 Go":
// one decimal below 10 of the unit, none above, rounded to the nearest.
std::string sizeText(std::uint64_t bytes, SizeBase base = hostSizeBase());

} // namespace orvelin
