// Nothing a user had is lost, hunted for with a seeded random walk. A generator drives
// the core's operations (a creation on an existing board version or on a new one,
// "Oui", a move to another board version) between what users and the IDE do while the
// tool is closed (the IDE saves a preference, a copy is edited by hand, a program folder
// is deleted, renamed (on Linux sometimes to a name as long as the file system allows)
// or moved away, the applications or board-versions folder is moved and the settings
// follow, a name is stored decomposed, a file is made read-only, a sudo run leaves an
// unreadable backup beside the IDE's file).
// After every operation the world is checked against the test's own model: the
// settings each copy must hold, the bytes it recorded, the folders it made.
//
// ORVELIN_RANDOM_SEEDS runs other seeds ("200": seeds 1 to 200; "17,42,": those);
// ORVELIN_RANDOM_STEPS sets the steps per seed. A failure names the seed and the steps.

#include "GuaranteeWorld.h"

#include "workspace/operations/BoardChoice.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Moving.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <set>
#include <sstream>

using namespace orvelin;
using namespace orvelin::guarantee;

namespace {

const char* const kYaml = "arduino-cli.yaml";

// Program names, each in composed form and as a folder synced from a Mac stores it.
struct Name {
    std::string composed, decomposed;
};
const std::vector<Name> kProgramNames = {
    {"Thermostat", "Thermostat"},
    {"M\u00e9t\u00e9o serre", "Me\u0301te\u0301o serre"},
    {"\u00c9clairage jardin", "E\u0301clairage jardin"},
    {"Arrosage", "Arrosage"},
    {"D\u00e9tecteur", "De\u0301tecteur"},
};
const Name kAccentedBoard = {"Carte\u00e9t\u00e9", "Cartee\u0301te\u0301"};

// A violation of what the tool promises: what broke, and the files it concerns.
struct Violation {
    std::string what;
};

struct Program {
    std::string composed; // the name as a user types it
    Settings settings;    // what its copy must hold
    std::string bytes;    // its copy's bytes, as last seen
    bool readOnly = false;
};

// The test's own idea of the world. Paths are relative to the world's root, in "/"-form.
struct Model {
    std::string applis = "Applis";
    std::string cartes = "Cartes";
    std::map<std::string, std::string> boards; // folder name -> composed name
    std::map<std::string, Program> programs;   // folder name below applis -> program
    Settings ide;                              // what the IDE's file holds
    std::string ideBytes;
    bool ideReadOnly = false;
    int counter = 0; // makes names and preference values new
};

// What an operation gave back.
struct Outcome {
    bool done = false;
    bool late = false; // the plan held, its application failed
    std::string message;
};

class RandomWalk {
public:
    explicit RandomWalk(unsigned seed) : rng_(seed) {}

    // Runs `steps` steps; the first violation ends the walk and is returned, with the
    // steps so far.
    std::optional<std::string> run(int steps);

    int operations = 0, refusals = 0, ideStarts = 0;

private:
    World world_;
    Model m_;
    std::mt19937 rng_;
    std::vector<std::string> log_;

    // --- the model's view of paths ---
    std::string abs(const std::string& relative) const { return world_.text(relative); }
    std::string programFolder(const std::string& folder) const {
        return abs(m_.applis + "/" + folder);
    }
    std::string boardFolder(const std::string& board) const { return abs(m_.cartes + "/" + board); }
    fs::path copyOf(const std::string& folder) const {
        return world_.at(m_.applis + "/" + folder + "/" + kYaml);
    }
    fs::path ideFile() const { return world_.at(std::string("ide/") + kYaml); }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T> const T& pick(const std::vector<T>& v) {
        return v[below(static_cast<int>(v.size()))];
    }
    std::string anyProgram() {
        std::vector<std::string> names;
        for (const auto& [folder, p] : m_.programs)
            names.push_back(folder);
        return pick(names);
    }

    // The program whose copy the IDE's file belongs to in `model`: its `user` names that
    // program's folder, and the copy names the same two folders.
    std::optional<std::string> ownerIn(const Model& model) const {
        const auto user = model.ide.find("directories.user");
        const auto data = model.ide.find("directories.data");
        if (user == model.ide.end() || data == model.ide.end())
            return std::nullopt;
        for (const auto& entry : model.programs) {
            // Plain names: clang 14 cannot use structured bindings inside a lambda.
            const auto& folder = entry.first;
            const auto& p = entry.second;
            if (slashed(user->second) != abs(model.applis + "/" + folder))
                continue;
            const auto own = [&](const char* key) {
                const auto it = p.settings.find(key);
                return it == p.settings.end() ? std::string() : slashed(it->second);
            };
            if (own("directories.user") == slashed(user->second) &&
                own("directories.data") == slashed(data->second))
                return folder;
        }
        return std::nullopt;
    }

    // --- steps ---
    void start();
    void create(bool newBoard);
    void reopen();
    void move(bool newBoard);
    void ideSavesPreference();
    void editCopy();
    void deleteProgram();
    void renameProgram();
    void moveProgramAway();
    void moveApplications();
    void moveBoardVersions();
    void decomposeName();
    void toggleReadOnly();
    void unreadableBackup();

    // --- the operations and their checks ---
    CreationRequest request(const std::string& nomProg, const std::string& selection,
                            const std::string& typed) const;
    // Runs op, then checks a refusal (nothing changed) or, through `expect`, a success.
    void operation(const std::string& what, bool mustSucceed, bool mustRefuse,
                   const std::function<Outcome()>& op,
                   const std::function<void(const Tree&, const Tree&)>& expect);
    // The keep step and the publication of program `folder` whose copy must then hold
    // `settings` (starting from what the keep step brought into it).
    // `fresh`: the program is being created, its copy is new.
    void expectPublished(const std::string& folder, const Tree& before, const Tree& after,
                         const Model& was, bool fresh,
                         const std::function<void(Settings&)>& change);
    void expectNothingLost(const Tree& before, const Tree& after) const;
    // The newest backup beside a file holds one of `allowed`.
    void expectNewestBackup(const Tree& after, const std::string& fileRelative,
                            const std::vector<std::string>& allowed, const std::string& what) const;
    void expectFoldersAsModelled(const Tree& after) const;

    [[noreturn]] void violation(const std::string& what) const { throw Violation{what}; }
};

// ---------------------------------------------------------------------------------
// The world at the start: board versions V1, V2 and one with an accent; an empty
// applications folder; the IDE's own file, from before the tool, with comments.

void RandomWalk::start() {
    for (const std::string& b : {std::string("V1"), std::string("V2"), kAccentedBoard.composed}) {
        fs::create_directories(world_.at(m_.cartes + "/" + b));
        m_.boards[b] = b == kAccentedBoard.composed ? kAccentedBoard.composed : b;
    }
    fs::create_directories(world_.at(m_.applis));
    fs::create_directories(world_.at("ide"));
    fs::create_directories(world_.at("Arduino15"));
    m_.ide = {{"directories.data", abs("Arduino15")},
              {"directories.user", abs("Arduino")},
              {"directories.downloads", abs("Arduino15/staging")},
              {"editor.font_size", "12"},
              {"locale", "fr"},
              {"sketch.always_export_binaries", "false"}};
    m_.ideBytes = writeSettings(m_.ide, 2, 0, {"configuration de l'IDE"}, "\n");
    writeBytes(ideFile(), m_.ideBytes);
    world_.ideReads(ideFile());
}

CreationRequest RandomWalk::request(const std::string& nomProg, const std::string& selection,
                                    const std::string& typed) const {
    return world_.creationRequest(abs(m_.cartes), abs(m_.applis), textOf(ideFile().parent_path()),
                                  textOf(ideFile()), nomProg, selection, typed);
}

// ---------------------------------------------------------------------------------
// Checks

void RandomWalk::expectNothingLost(const Tree& before, const Tree& after) const {
    std::set<std::string> now;
    for (const auto& [path, e] : after)
        if (e.kind == Entry::Kind::File)
            now.insert(e.bytes);
    for (const auto& [path, e] : before)
        if (e.kind == Entry::Kind::File && !now.count(e.bytes))
            violation("the bytes of " + path + " are on no file any more:\n" + e.bytes);
    for (const auto& [path, e] : after)
        if (path.find("/.orv-") != std::string::npos || path.rfind(".orv-", 0) == 0)
            violation("a temporary file is left: " + path);
}

// The newest backup beside a file (its name followed by ".sauvegarde-AAAAMMJJ-HHMMSS",
// then "-N" for the N-th of the same second) holds `bytes`.
void RandomWalk::expectNewestBackup(const Tree& after, const std::string& fileRelative,
                                    const std::vector<std::string>& allowed,
                                    const std::string& what) const {
    const std::string prefix = fileRelative + ".sauvegarde-";
    std::string newest;
    std::pair<std::string, int> newestKey;
    for (const auto& [path, e] : after) {
        if (path.rfind(prefix, 0) != 0)
            continue;
        const std::string stamp = path.substr(prefix.size(), 15);
        const int n =
            path.size() > prefix.size() + 16 ? std::stoi(path.substr(prefix.size() + 16)) : 1;
        if (newest.empty() || std::make_pair(stamp, n) > newestKey) {
            newest = path;
            newestKey = {stamp, n};
        }
    }
    if (newest.empty())
        violation("no backup beside " + fileRelative + " keeps " + what + ":\n" + allowed.front());
    if (std::find(allowed.begin(), allowed.end(), after.at(newest).bytes) == allowed.end())
        violation("the newest backup " + newest + " is not " + what + ":\n" +
                  after.at(newest).bytes + "\nexpected:\n" + allowed.front());
}

// The applications and board-versions folders hold what the model says, nothing more.
void RandomWalk::expectFoldersAsModelled(const Tree& after) const {
    std::set<std::string> programs, boards;
    for (const auto& [folder, p] : m_.programs)
        programs.insert(folder);
    for (const auto& [b, composed] : m_.boards)
        boards.insert(b);
    const auto children = [&](const std::string& parent) {
        std::set<std::string> names;
        for (const auto& [path, e] : after)
            if (path.rfind(parent + "/", 0) == 0 &&
                path.find('/', parent.size() + 1) == std::string::npos)
                names.insert(path.substr(parent.size() + 1));
        return names;
    };
    if (children(m_.applis) != programs)
        violation("the applications folder " + m_.applis +
                  " holds other folders than the programs");
    if (children(m_.cartes) != boards)
        violation("the board-versions folder " + m_.cartes +
                  " holds other folders than its versions");
}

void RandomWalk::operation(const std::string& what, bool mustSucceed, bool mustRefuse,
                           const std::function<Outcome()>& op,
                           const std::function<void(const Tree&, const Tree&)>& expect) {
    log_.push_back(what);
    ++operations;
    const Tree before = snapshot(world_.root(), World::ownEntries());
    const std::size_t startsBefore = world_.ideStarts().size();
    const Outcome outcome = op();
    // Only a completed operation starts the IDE (looking for it is slow under Wine).
    if (outcome.done && !world_.ideEnded())
        violation("the IDE's stand-in still runs 20 s later");
    const Tree after = snapshot(world_.root(), World::ownEntries());
    if (!outcome.done) {
        ++refusals;
        log_.back() += "  -> refused: " + outcome.message;
        const std::string changed = difference(before, after);
        if (!changed.empty())
            violation(std::string(outcome.late ? "a late failure" : "a refusal") +
                      " changed the files:\n" + changed + "message: " + outcome.message);
        if (outcome.late)
            violation("the plan held but its application failed: " + outcome.message);
        if (mustSucceed)
            violation("refused though nothing stands against it: " + outcome.message);
        return;
    }
    if (mustRefuse)
        violation("done though it must be refused (a board-version name with a separator or "
                  "taken, a program that exists, or a read-only IDE file)");
    expectNothingLost(before, after);
    expect(before, after);
    expectFoldersAsModelled(after);
    // The IDE, when started, found the configuration just published.
    const std::vector<IdeStart> starts = world_.ideStarts();
    if (starts.size() > startsBefore &&
        (!starts.back().config || *starts.back().config != m_.ideBytes))
        violation("the IDE started on another configuration than the one published");
}

// What the keep step must do with the IDE's file, then the publication of `folder`:
// the IDE's bytes go into the owner's copy when it may be written (their earlier bytes
// kept beside it), or stay beside the IDE's file; `change` turns the program's settings
// (after the keep step) into what its copy must hold; every other copy is as it was.
void RandomWalk::expectPublished(const std::string& folder, const Tree& before, const Tree& after,
                                 const Model& was, bool fresh,
                                 const std::function<void(Settings&)>& change) {
    // The owner is settled before the operation: the program being created is never it.
    const std::optional<std::string> own = ownerIn(was);
    const bool intoOwner =
        own && !was.programs.at(*own).readOnly && was.programs.at(*own).bytes != was.ideBytes;
    const std::string ideRel = std::string("ide/") + kYaml;
    const auto bytesAt = [&](const std::string& relative) -> std::string {
        const auto it = after.find(relative);
        if (it == after.end() || it->second.kind != Entry::Kind::File)
            violation(relative + " is gone");
        return it->second.bytes;
    };

    // The program published: its copy holds the settings the model expects.
    const std::string copyRel = m_.applis + "/" + folder + "/" + kYaml;
    const std::string copyNow = bytesAt(copyRel);
    Settings expected;
    if (!fresh)
        expected = (own == folder && intoOwner) ? was.ide : was.programs.at(folder).settings;
    change(expected);
    const bool frozen = !fresh && was.programs.at(folder).readOnly;
    if (frozen && (copyNow != was.programs.at(folder).bytes ||
                   before.at(copyRel).perms != after.at(copyRel).perms))
        violation("the read-only copy " + copyRel + " was changed");
    std::optional<Settings> got = readSettings(copyNow);
    // Paths are compared in "/"-form: on Windows the tool writes them with backslashes.
    if (got)
        for (auto& [k, v] : *got)
            if (k.rfind("directories.", 0) == 0)
                v = slashed(v);
    if (!got)
        violation("the copy " + copyRel + " cannot be read:\n" + copyNow);
    if (*got != expected) {
        std::string wrong;
        for (const auto& [k, v] : expected)
            if (!got->count(k) || got->at(k) != v)
                wrong += "  " + k + ": expected \"" + v + "\", found \"" +
                         (got->count(k) ? got->at(k) : std::string("(none)")) + "\"\n";
        for (const auto& [k, v] : *got)
            if (!expected.count(k))
                wrong += "  " + k + ": not expected, found \"" + v + "\"\n";
        violation("the copy " + copyRel + " does not hold its settings:\n" + wrong + "the copy:\n" +
                  copyNow);
    }
    // The IDE's file holds exactly what was published.
    const std::string ideNow = bytesAt(ideRel);
    if (ideNow != copyNow)
        violation("the IDE's file is not the copy just published:\n" + ideNow);

    // Every other copy: the owner's has the IDE's earlier bytes, the others are as they were.
    for (auto& [other, q] : m_.programs) {
        if (other == folder)
            continue;
        const std::string rel = m_.applis + "/" + other + "/" + kYaml;
        const std::string now = bytesAt(rel);
        const std::string want = (own == other && intoOwner) ? was.ideBytes : q.bytes;
        if (q.readOnly && now != q.bytes)
            violation("the read-only copy " + rel + " of another program was written:\n" + now);
        if (now != want)
            violation("the copy " + rel + " of another program holds:\n" + now + "\nexpected:\n" +
                      want);
        if (ownerMayWrite(copyOf(other)) == q.readOnly)
            violation("the write bit of " + rel + " changed");
        if (own == other && intoOwner) {
            expectNewestBackup(after, rel, {q.bytes}, "the copy's bytes before the IDE's came in");
            q.settings = was.ide;
        }
        q.bytes = now;
    }
    // The program's own copy: its earlier states kept beside it, the newest last.
    if (!fresh) {
        const std::string earlier = was.programs.at(folder).bytes;
        // When the IDE's bytes came into this very copy and the copy then changed again,
        // the copy went through them (two changes: the newest backup is the IDE's bytes)
        // or straight to its new state (one change: the copy's earlier bytes); either way
        // nothing is lost, which expectNothingLost checks.
        const std::string middle = (own == folder && intoOwner) ? was.ideBytes : earlier;
        if (copyNow != middle)
            expectNewestBackup(after, copyRel,
                               middle != earlier ? std::vector{middle, earlier}
                                                 : std::vector{earlier},
                               "the copy's bytes before the last change");
        else if (middle != earlier)
            expectNewestBackup(after, copyRel, {earlier},
                               "the copy's bytes before the IDE's came in");
        if (!frozen && !ownerMayWrite(copyOf(folder)))
            violation("the copy " + copyRel + " was made read-only");
    }
    // The IDE's earlier file: in its owner's copy, or kept beside it.
    const bool inOwner = own && (intoOwner || was.programs.at(*own).bytes == was.ideBytes);
    if (!inOwner && was.ideBytes != ideNow)
        expectNewestBackup(after, ideRel, {was.ideBytes}, "the IDE's earlier file");

    Program& p = m_.programs[folder];
    p.settings = expected;
    p.bytes = copyNow;
    m_.ide = expected;
    m_.ideBytes = ideNow;
}

// ---------------------------------------------------------------------------------
// Operations

Outcome fromCreation(const CreationOutcome& o) {
    return {o.result != CreationOutcome::Result::Undone,
            o.result == CreationOutcome::Result::Undone, o.message};
}

void RandomWalk::create(bool newBoard) {
    // A name of the list, or one of them with a number; sometimes one that is taken.
    const Name& base = pick(kProgramNames);
    const bool numbered = chance(50);
    const std::string suffix = numbered ? " " + std::to_string(++m_.counter) : "";
    const std::string composed = base.composed + suffix;
    std::error_code ec;
    bool taken = fs::exists(fs::symlink_status(world_.at(m_.applis + "/" + composed), ec));
    for (const auto& [folder, p] : m_.programs)
        taken = taken || p.composed == composed;

    std::string selection, typed, board;
    bool boardRefused = false, boardLookAlike = false;
    if (!newBoard) {
        std::vector<std::string> boards;
        for (const auto& [b, c] : m_.boards)
            boards.push_back(b);
        selection = board = pick(boards);
    } else {
        selection = std::string(kAutreCarte);
        switch (below(12)) {
        case 0:
        case 1:
        case 2:
            typed = "Nouvelle " + std::to_string(++m_.counter);
            break;
        case 3:
        case 4:
            typed = "ESP32 3." + std::to_string(++m_.counter);
            break;
        case 5:
        case 6:
        case 7:
            typed = kAccentedBoard.composed;
            break;
        case 8:
            typed = "V1/Patch" + std::to_string(++m_.counter);
            break;
        default:
            typed = pick(std::vector<std::string>{"V1", "V 2"});
            break;
        }
        board = typed;
        board.erase(std::remove(board.begin(), board.end(), ' '), board.end());
        boardRefused = board.find('/') != std::string::npos || m_.boards.count(board);
        for (const auto& [b, c] : m_.boards)
            boardLookAlike = boardLookAlike || (c == board && b != board);
    }
    // A frozen IDE file is never replaced.
    const bool mustRefuse = taken || boardRefused || m_.ideReadOnly;
    const bool mustSucceed = !mustRefuse && !boardLookAlike && !m_.ideReadOnly;
    const CreationRequest r = request(composed, selection, typed);
    operation(
        "create \"" + composed + "\" on " +
            (newBoard ? "AUTRE CARTE \"" + typed + "\"" : "\"" + board + "\""),
        mustSucceed, mustRefuse,
        [&] {
            const CreationPlan plan = planCreation(r);
            if (!plan.holds())
                return Outcome{false, false, plan.ErrMsg};
            return fromCreation(applyCreation(plan));
        },
        [&](const Tree& before, const Tree& after) {
            const Model was = m_;
            std::string folderOfBoard = board;
            if (boardLookAlike)
                for (const auto& [b, c] : m_.boards)
                    if (c == board)
                        folderOfBoard = b;
            if (boardLookAlike && after.count(m_.cartes + "/" + board))
                violation("a second board-version folder \"" + board + "\" was made beside \"" +
                          folderOfBoard + "\", which looks the same");
            if (!m_.boards.count(folderOfBoard))
                m_.boards[folderOfBoard] = folderOfBoard;
            m_.programs[composed].composed = composed;
            const std::string sketch =
                m_.applis + "/" + composed + "/Docs/" + composed + "_v1/" + composed + "_v1.ino";
            if (!after.count(sketch))
                violation("no first sketch " + sketch);
            const std::string data = boardFolder(folderOfBoard), user = programFolder(composed);
            expectPublished(composed, before, after, was, true, [&](Settings& s) {
                s = was.ide;
                s["directories.data"] = data;
                s["directories.user"] = user;
            });
        });
}

void RandomWalk::reopen() {
    const std::string folder = anyProgram();
    const Program& p = m_.programs.at(folder);
    // A repair writes the copy: refused when it is read-only.
    const bool mustSucceed = !m_.ideReadOnly && !p.readOnly;
    ReopenRequest r;
    r.YamlLocal = programFolder(folder) + "/" + kYaml;
    r.YamlPath = textOf(ideFile().parent_path());
    r.ProgPath = programFolder(folder) + "/Docs";
    r.AppliPath = programFolder(folder);
    r.RepertApplis = abs(m_.applis);
    r.CartesPath = abs(m_.cartes);
    r.PathExe = world_.ideExecutable();
    operation(
        "Oui \"" + folder + "\"", mustSucceed, m_.ideReadOnly,
        [&] {
            const ReopenOutcome o = reopenProgram(r);
            // Showing the folder afterwards is the desktop's part, not the files': under
            // Wine the shell now and then fails to start its file manager.
            return Outcome{o.done || o.published, false, o.message};
        },
        [&](const Tree& before, const Tree& after) {
            const Model was = m_;
            expectPublished(folder, before, after, was, false, [&](Settings& s) {
                s["directories.user"] = programFolder(folder);
                // A `data` whose folder is gone is set to the version of the same name.
                const std::string data = slashed(s["directories.data"]);
                std::error_code ec;
                const std::string last = data.substr(data.rfind('/') + 1);
                if (!fs::is_directory(pathOf(data), ec) && was.boards.count(last))
                    s["directories.data"] = boardFolder(last);
            });
        });
}

void RandomWalk::move(bool newBoard) {
    const std::string folder = anyProgram();
    const Program& p = m_.programs.at(folder);
    std::string selection, typed, board;
    bool boardRefused = false, boardLookAlike = false;
    if (!newBoard) {
        std::vector<std::string> boards;
        for (const auto& [b, c] : m_.boards)
            boards.push_back(b);
        selection = board = pick(boards);
    } else {
        selection = std::string(kAutreCarte);
        switch (below(8)) {
        case 0:
        case 1:
        case 2:
            typed = "Nouvelle " + std::to_string(++m_.counter);
            break;
        case 3:
        case 4:
        case 5:
            typed = kAccentedBoard.composed;
            break;
        case 6:
            typed = "V 2";
            break;
        default:
            typed = "V2/Patch" + std::to_string(++m_.counter);
            break;
        }
        board = typed;
        board.erase(std::remove(board.begin(), board.end(), ' '), board.end());
        boardRefused = board.find('/') != std::string::npos || m_.boards.count(board);
        for (const auto& [b, c] : m_.boards)
            boardLookAlike = boardLookAlike || (c == board && b != board);
    }
    const bool mustSucceed = !boardRefused && !boardLookAlike && !m_.ideReadOnly && !p.readOnly;
    const CreationRequest r = request(folder, selection, typed);
    operation(
        "move \"" + folder + "\" to " +
            (newBoard ? "AUTRE CARTE \"" + typed + "\"" : "\"" + board + "\""),
        mustSucceed, boardRefused || m_.ideReadOnly,
        [&] {
            const MovePlan plan = planMove(r);
            if (!plan.holds())
                return Outcome{false, false, plan.ErrMsg};
            return fromCreation(applyMove(plan));
        },
        [&](const Tree& before, const Tree& after) {
            const Model was = m_;
            std::string folderOfBoard = board;
            if (boardLookAlike)
                for (const auto& [b, c] : m_.boards)
                    if (c == board)
                        folderOfBoard = b;
            if (boardLookAlike && after.count(m_.cartes + "/" + board))
                violation("a second board-version folder \"" + board + "\" was made beside \"" +
                          folderOfBoard + "\", which looks the same");
            if (!m_.boards.count(folderOfBoard))
                m_.boards[folderOfBoard] = folderOfBoard;
            expectPublished(folder, before, after, was, false, [&](Settings& s) {
                s["directories.data"] = boardFolder(folderOfBoard);
                s["directories.user"] = programFolder(folder);
            });
        });
}

// ---------------------------------------------------------------------------------
// What users and the IDE do between runs

// The IDE rewrites its whole file with one preference changed: its own layout, no
// comments.
void RandomWalk::ideSavesPreference() {
    if (m_.ideReadOnly)
        return;
    m_.ide["editor.font_size"] = std::to_string(13 + ++m_.counter);
    if (chance(30))
        m_.ide["locale"] = m_.ide["locale"] == "fr" ? "en" : "fr";
    m_.ideBytes = writeSettings(m_.ide, 4, rng_() | 1u, {}, "\n");
    writeBytes(ideFile(), m_.ideBytes);
    log_.push_back("the IDE saves font_size " + m_.ide["editor.font_size"]);
}

// A user edits a copy: a comment, another setting, sometimes its `data`.
void RandomWalk::editCopy() {
    const std::string folder = anyProgram();
    Program& p = m_.programs.at(folder);
    if (p.readOnly)
        return;
    p.settings["network.proxy"] = "http://proxy" + std::to_string(++m_.counter) + ".local:3128";
    std::string what = "proxy";
    if (chance(40)) {
        std::vector<std::string> boards;
        for (const auto& [b, c] : m_.boards)
            boards.push_back(b);
        p.settings["directories.data"] = boardFolder(pick(boards));
        what += " and data " + p.settings["directories.data"];
    }
    p.bytes = writeSettings(p.settings, 2, rng_() | 1u, {"modifié à la main"},
                            chance(50) ? "\n" : "\r\n");
    writeBytes(copyOf(folder), p.bytes);
    log_.push_back("hand edit of \"" + folder + "\" (" + what + ")");
}

void RandomWalk::deleteProgram() {
    const std::string folder = anyProgram();
    const fs::path where = world_.at(m_.applis + "/" + folder);
    std::error_code ec;
    // Read-only entries go too (on Windows the attribute would stop the removal).
    fs::permissions(where, fs::perms::owner_write, fs::perm_options::add, ec);
    for (auto i = fs::recursive_directory_iterator(where, ec);
         i != fs::recursive_directory_iterator(); i.increment(ec))
        fs::permissions(i->path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(where);
    m_.programs.erase(folder);
    log_.push_back("delete \"" + folder + "\"");
}

void RandomWalk::renameProgram() {
    const std::string folder = anyProgram();
    const std::string& was = m_.programs.at(folder).composed;
    // A long name gets a short one again.
    std::string to = (was.size() > 200 ? std::string("Court") : was) + " renomm\u00e9 " +
                     std::to_string(++m_.counter);
#ifndef _WIN32
    // Sometimes as long as the file system allows, less what the tool adds to names it
    // makes ("_v1.ino"): the program exists, so a move or "Oui" makes no sketch.
    if (chance(25)) {
        to = "Long " + std::to_string(m_.counter) + " ";
        to += std::string(250 - to.size(), 'x');
    }
#endif
    fs::rename(world_.at(m_.applis + "/" + folder), world_.at(m_.applis + "/" + to));
    Program p = m_.programs.at(folder);
    p.composed = to;
    m_.programs.erase(folder);
    m_.programs[to] = p;
    log_.push_back("rename \"" + folder + "\" to \"" + to + "\"");
}

void RandomWalk::moveProgramAway() {
    const std::string folder = anyProgram();
    const std::string to = "Hors applis/" + std::to_string(++m_.counter);
    fs::create_directories(world_.at(to));
    fs::rename(world_.at(m_.applis + "/" + folder), world_.at(to + "/" + folder));
    m_.programs.erase(folder);
    log_.push_back("move \"" + folder + "\" out to " + to);
}

void RandomWalk::moveApplications() {
    const std::string to = "D\u00e9plac\u00e9 " + std::to_string(++m_.counter) + "/Applis";
    fs::create_directories(world_.at(to).parent_path());
    fs::rename(world_.at(m_.applis), world_.at(to));
    m_.applis = to;
    log_.push_back("move the applications folder to " + to);
}

void RandomWalk::moveBoardVersions() {
    const std::string to = "Cartes d\u00e9plac\u00e9es " + std::to_string(++m_.counter);
    fs::rename(world_.at(m_.cartes), world_.at(to));
    m_.cartes = to;
    log_.push_back("move the board-versions folder to " + to);
}

// A program folder, or the accented board version when no copy names it, stored in
// decomposed form (as a folder synced from a Mac is).
void RandomWalk::decomposeName() {
    if (chance(50)) {
        const std::string folder = anyProgram();
        for (const Name& n : kProgramNames)
            if (folder.rfind(n.composed, 0) == 0 && n.decomposed != n.composed) {
                const std::string to = n.decomposed + folder.substr(n.composed.size());
                fs::rename(world_.at(m_.applis + "/" + folder), world_.at(m_.applis + "/" + to));
                Program p = m_.programs.at(folder);
                m_.programs.erase(folder);
                m_.programs[to] = p;
                log_.push_back("\"" + folder + "\" stored decomposed");
                return;
            }
        return;
    }
    if (!m_.boards.count(kAccentedBoard.composed))
        return;
    const std::string path = boardFolder(kAccentedBoard.composed);
    for (const auto& [folder, p] : m_.programs)
        if (p.settings.count("directories.data") &&
            slashed(p.settings.at("directories.data")) == path)
            return;
    if (slashed(m_.ide["directories.data"]) == path)
        return;
    fs::rename(world_.at(m_.cartes + "/" + kAccentedBoard.composed),
               world_.at(m_.cartes + "/" + kAccentedBoard.decomposed));
    m_.boards.erase(kAccentedBoard.composed);
    m_.boards[kAccentedBoard.decomposed] = kAccentedBoard.composed;
    log_.push_back("board version \"" + kAccentedBoard.composed + "\" stored decomposed");
}

// An IDE run with sudo left a backup beside the IDE's file that this account may not
// read (for root it stays readable): of the IDE's file's size, other bytes.
void RandomWalk::unreadableBackup() {
    const fs::path backup = world_.at(std::string("ide/") + kYaml + ".sauvegarde-20200101-000000");
    std::error_code ec;
    if (fs::exists(backup, ec) || m_.ideBytes.empty())
        return;
    std::string bytes = m_.ideBytes;
    bytes.back() = bytes.back() == '#' ? '!' : '#';
    writeBytes(backup, bytes);
    fs::permissions(backup, fs::perms::none);
    log_.push_back("an unreadable backup is left beside the IDE's file");
}

// The IDE's file or a copy made read-only, or writable again.
void RandomWalk::toggleReadOnly() {
    if (m_.programs.empty() || chance(30)) {
        m_.ideReadOnly = !m_.ideReadOnly;
        setOwnerWrite(ideFile(), !m_.ideReadOnly);
        log_.push_back(std::string("the IDE's file made ") +
                       (m_.ideReadOnly ? "read-only" : "writable"));
        return;
    }
    const std::string folder = anyProgram();
    Program& p = m_.programs.at(folder);
    p.readOnly = !p.readOnly;
    setOwnerWrite(copyOf(folder), !p.readOnly);
    log_.push_back("the copy of \"" + folder + "\" made " +
                   (p.readOnly ? "read-only" : "writable"));
}

// ---------------------------------------------------------------------------------

std::optional<std::string> RandomWalk::run(int steps) {
    struct Step {
        int weight;
        bool needsProgram;
        std::function<void()> run;
    };
    // One step per line: weight, whether it needs a program, what it does.
    // clang-format off
    const std::vector<Step> table = {
        {14, false, [&] { create(false); }},
        {6,  false, [&] { create(true); }},
        {12, true,  [&] { reopen(); }},
        {10, true,  [&] { move(false); }},
        {4,  true,  [&] { move(true); }},
        {12, false, [&] { ideSavesPreference(); }},
        {6,  true,  [&] { editCopy(); }},
        {2,  true,  [&] { deleteProgram(); }},
        {3,  true,  [&] { renameProgram(); }},
        {2,  true,  [&] { moveProgramAway(); }},
        {2,  false, [&] { moveApplications(); }},
        {2,  false, [&] { moveBoardVersions(); }},
        {3,  true,  [&] { decomposeName(); }},
        {4,  false, [&] { toggleReadOnly(); }},
        {1,  false, [&] { unreadableBackup(); }},
    };
    // clang-format on
    int total = 0;
    for (const Step& s : table)
        total += s.weight;
    try {
        start();
        for (int i = 0; i < steps; ++i) {
            int roll = below(total);
            std::size_t k = 0;
            while (roll >= table[k].weight)
                roll -= table[k++].weight;
            if (table[k].needsProgram && m_.programs.empty())
                continue;
            table[k].run();
        }
        ideStarts = static_cast<int>(world_.ideStarts().size());
    } catch (const Violation& v) {
        std::ostringstream out;
        out << v.what << "\nafter the steps:\n";
        for (std::size_t i = 0; i < log_.size(); ++i)
            out << "  " << i + 1 << ". " << log_[i] << "\n";
        out << "world: " << textOf(world_.root());
        return out.str();
    } catch (const std::exception& e) {
        return std::string("the test itself failed: ") + e.what();
    }
    return std::nullopt;
}

} // namespace

TEST(RandomSteps, NothingAUserHadIsLost) {
#ifdef _WIN32
    // Each operation takes about a second under Wine (its processes and files go through
    // the Wine server): fewer seeds there.
    const std::vector<unsigned> defaults = {1, 2, 3};
#else
    const std::vector<unsigned> defaults = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
#endif
    const std::vector<unsigned> seeds = seedsFrom("ORVELIN_RANDOM_SEEDS", defaults);
    const char* stepsText = std::getenv("ORVELIN_RANDOM_STEPS");
    const int steps = stepsText && *stepsText ? std::atoi(stepsText) : 40;
    int operations = 0, refusals = 0, ideStarts = 0;
    const auto began = std::chrono::steady_clock::now();
    for (unsigned seed : seeds) {
        RandomWalk walk(seed);
        if (const std::optional<std::string> broken = walk.run(steps))
            ADD_FAILURE() << "seed " << seed << " (ORVELIN_RANDOM_SEEDS=" << seed
                          << ",): " << *broken;
        operations += walk.operations;
        refusals += walk.refusals;
        ideStarts += walk.ideStarts;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("%zu seeds x %d steps: %d operations (%d refused, %d IDE starts in the walks "
                "that passed) in %.1f s\n",
                seeds.size(), steps, operations, refusals, ideStarts, seconds);
}
