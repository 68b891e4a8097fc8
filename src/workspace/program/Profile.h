#pragma once
// Build profiles: the sketch.yaml file that arduino-cli reads beside a sketch
// (`arduino-cli compile --profile NAME`), naming the board, the platforms at their
// versions with the index each comes from, and the libraries, so that the same build
// can be made on another machine. Read from and written to text here; what a board
// version holds (its boards, its platforms with their index) is read from its folders.
// The file is written by operations/ProfileExport through the change engine.

#include "workspace/messages/Message.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin {

// One entry of a profile's `platforms`: `platform: <vendorArch> (<version>)`, and
// `platform_index_url: <indexUrl>` when indexUrl is not "".
struct ProfilePlatform {
    std::string vendorArch; // "esp32:esp32"
    std::string version;    // "2.0.14"
    std::string indexUrl;   // "" for Arduino's own default index

    friend bool operator==(const ProfilePlatform&, const ProfilePlatform&) = default;
};

// One entry of a profile's `libraries`: `<name> (<version>)`, or `dir: <dir>` when dir
// is not "" (then name and version say what the folder held, for messages only, and
// are not written).
struct ProfileLibrary {
    std::string name;
    std::string version;
    std::string dir; // relative to the sketch folder, with "/"

    friend bool operator==(const ProfileLibrary&, const ProfileLibrary&) = default;
};

struct Profile {
    std::string name;
    std::string fqbn; // "vendor:arch:board", options after it kept as written
    std::vector<ProfilePlatform> platforms;
    std::vector<ProfileLibrary> libraries;

    friend bool operator==(const Profile&, const Profile&) = default;
};

// What a sketch.yaml holds: its profiles in the order written, and default_profile
// ("" when the file has none).
struct SketchProfiles {
    std::vector<Profile> profiles;
    std::string defaultProfile;

    friend bool operator==(const SketchProfiles&, const SketchProfiles&) = default;

    // The profile named `name`, if there is one.
    const Profile* find(std::string_view name) const;
};

// A sketch.yaml that cannot be read or written as a profile file, or a profile that
// cannot be made; message() says why as a code with its arguments, what() in the
// language of this run.
class ProfileError : public std::runtime_error {
public:
    explicit ProfileError(Message message)
        : std::runtime_error(render(message)), message_(std::move(message)) {}
    const Message& message() const { return message_; }

private:
    Message message_;
};

// The file name arduino-cli reads beside the sketch.
inline constexpr std::string_view kSketchYaml = "sketch.yaml";

// The profiles of a sketch.yaml text. An empty text (or one holding only comments)
// has none. Throws ProfileError for a text that is not YAML, and for one whose
// `profiles`, a profile, its `platforms` or `libraries` do not have arduino-cli's
// shapes; keys it does not know are let through.
SketchProfiles readSketchProfiles(std::string_view text);

// True when name can be a profile's name here: letters, digits, "_", "." and "-",
// not empty.
bool validProfileName(std::string_view name);

// The text of one profile as it stands under `profiles:` (two spaces before its name),
// each line ended by lineEnd.
std::string profileText(const Profile& profile, std::string_view lineEnd);

// sketch.yaml text holding `profile` and default_profile naming it. existing is the
// file's text ("" for a new file): every byte outside the entry of the profile of the
// same name and the default_profile line is kept as it is; that entry is replaced where
// it stands, or added after the last profile; default_profile is replaced where it
// stands, or added at the end. The existing text's line end is used (lineEnd for a new
// file). Throws ProfileError when existing cannot be read (readSketchProfiles) or its
// `profiles` is not written as a block mapping, and when profile.name is not valid.
std::string writeProfileText(std::string_view existing, const Profile& profile,
                             std::string_view lineEnd);

// A board a board-version folder offers: boards.txt's `<id>.name=<name>` of an
// installed platform.
struct BoardEntry {
    std::string id;   // "uno"
    std::string fqbn; // "arduino:avr:uno"
    std::string name; // "Arduino Uno"

    friend bool operator==(const BoardEntry&, const BoardEntry&) = default;
};

// The boards of every platform installed in the board-version folder (newest version
// of each vendor:arch only), in the platforms' order, then in boards.txt's order.
// Nothing for a folder without platforms.
std::vector<BoardEntry> boardsOf(const std::string& versionFolder);

// A platform installed in a board-version folder, with the index it was installed from.
struct IndexedPlatform {
    std::string vendor;       // "esp32"
    std::string architecture; // "esp32"
    std::string version;      // "2.0.14"
    std::string indexUrl;     // read from installed.json; "" for Arduino's default index
    std::string folder;       // packages/<vendor>/hardware/<arch>/<version>, native form

    std::string vendorArch() const { return vendor + ":" + architecture; }
};

// Arduino's own default package index: a platform from it has no platform_index_url.
inline constexpr std::string_view kArduinoDefaultIndex =
    "https://downloads.arduino.cc/packages/package_index.json";

// Every platform installed in the board-version folder (installedPlatforms), with its
// index URL from its installed.json (the package's "url"; "" when missing, unreadable
// or Arduino's default index).
std::vector<IndexedPlatform> indexedPlatforms(const std::string& versionFolder);

// The library versions the board-version folder's library_index.json lists, as
// (name, version) pairs; nothing when the file is missing or unreadable.
struct IndexedLibrary {
    std::string name;
    std::string version;
    friend auto operator<=>(const IndexedLibrary&, const IndexedLibrary&) = default;
};
std::vector<IndexedLibrary> libraryIndex(const std::string& versionFolder);

// What a profile is made from.
struct ProfileSource {
    std::string versionFolder; // the board-version folder (the copy's `data`)
    std::string versionName;   // its name: the profile's name
    std::string userFolder;    // the program folder (its `libraries/` are the program's)
    std::string sketchFolder;  // where sketch.yaml goes: `dir:` paths are relative to it
    std::string fqbn;          // the board chosen
};

// The profile for source: its fqbn, the board's platform and the one its build.core
// or core refers to when another, and the program's libraries (by name and version
// when the library index lists them, else by dir:). Throws ProfileError when the
// folder name cannot be a profile's name, or the fqbn names no installed platform.
Profile buildProfile(const ProfileSource& source);

// A difference between a profile and what the folders hold.
struct ProfileDrift {
    bool platform = false; // else a library
    std::string what;      // "esp32:esp32" or the library's name
    std::string pinned;    // the version the profile names
    std::string held;      // the version the folders hold; "" when none
};

// Where a profile pins a platform (against the board-version folder) or a library by
// name and version (against the program's libraries/) at another version than the
// folders hold.
std::vector<ProfileDrift> profileDrift(const Profile& profile, const std::string& versionFolder,
                                       const std::string& userFolder);

} // namespace orvelin
