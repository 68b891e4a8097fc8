// Reading YAML into the document model and writing it back.

#include "workspace/config/IdeConfig.h"
#include "workspace/yaml/Document.h"
#include "workspace/yaml/Reader.h"
#include "workspace/yaml/Writer.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvelin;
using namespace orvelin::yaml;

namespace {

// The value at a path of text keys ("a/b/c") from the root.
const Node& at(const Document& doc, std::string_view path) {
    // Each pass uses up one key: "own_wins/a" looks up "own_wins" from the root, then "a" inside
    // it. An empty path gives the root itself.
    NodeId id = doc.root();
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view key = path.substr(0, slash);
        const auto found = doc.find(id, key);
        // A missing key throws with its name, which fails the test clearly instead of
        // dereferencing an empty result.
        if (!found)
            throw std::runtime_error("no key " + std::string(key));
        id = *found;
        // The last key needs its own case: npos + 1 wraps to 0, so substr would return the same
        // path and the loop would look up that key again.
        path = slash == std::string_view::npos ? "" : path.substr(slash + 1);
    }
    // The reference points into doc, so the document must outlive it. Tests also compare its
    // address to tell a shared node from an equal copy.
    return doc[id];
}

std::vector<std::string> keysOf(const Document& doc, const Node& map) {
    std::vector<std::string> keys;
    // A mapping keeps keys and values alternating in one list, so keys sit at the even indexes and
    // the size is twice the number of entries.
    for (std::size_t i = 0; i < map.items.size(); i += 2)
        keys.emplace_back(doc[map.items[i]].text);
    return keys;
}

// Runs the whole path of read, sort and write. The limit of 1,048,576 is far above what these
// tests produce, so it does not come into play.
std::string written(std::string_view text) {
    Document doc = readDocument(text);
    sortKeys(doc);
    return writeDocument(doc, "\n", 1 << 20);
}

// Compares addresses, not contents: an alias must lead to the very node that was anchored, for
// lists and for simple values alike.
TEST(Reader, AliasesShareTheNodeTheyName) {
    const Document doc = readDocument("a: &x [1, 2]\nb: *x\nc: &s text\nd: *s\n");
    EXPECT_EQ(&at(doc, "a"), &at(doc, "b"));
    EXPECT_EQ(&at(doc, "c"), &at(doc, "d"));
}

// An alias takes the anchor in force where it stands, so b keeps 1 although x is given to another
// node two lines later.
TEST(Reader, LaterAnchorOfTheSameNameWins) {
    const Document doc = readDocument("a: &x 1\nb: *x\nc: &x 2\nd: *x\n");
    EXPECT_EQ(at(doc, "b").text, "1");
    EXPECT_EQ(at(doc, "d").text, "2");
}

// Keys are compared by value and not by spelling: 0x10 and 16 are the same integer, so they make
// one entry listed as "16". The second b replaces the value but stays in front of a.
TEST(Reader, RepeatedKeyKeepsFirstPlaceAndLastValue) {
    const Document doc = readDocument("b: 1\na: 2\nb: 3\n0x10: x\n16: y\n");
    EXPECT_EQ(keysOf(doc, doc[doc.root()]), (std::vector<std::string>{"b", "a", "16"}));
    EXPECT_EQ(at(doc, "b").text, "3");
}

TEST(Reader, MergeKeysFollowYaml11) {
    const Document doc = readDocument(R"(base: &base {a: 1, b: 1}
other: &other {b: 2, c: 2}
own_wins: {<<: *base, a: own}
first_of_list_wins: {<<: [*other, *base]}
two_merge_keys: {<<: *base, <<: *other}
merged_into_nothing: {<<: []}
)");
    // An entry written in the mapping itself beats a merged one, even though the merge comes first
    // in the text.
    EXPECT_EQ(at(doc, "own_wins/a").text, "own");
    EXPECT_EQ(at(doc, "own_wins/b").text, "1");
    // Merged entries come first, the last mapping of the list first of all.
    const Node& firstWins = at(doc, "first_of_list_wins");
    // base, last in the list, places a and b; other then adds c and its own b takes over the value
    // in place. That gives the order a, b, c with b equal to 2.
    EXPECT_EQ(keysOf(doc, firstWins), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(at(doc, "first_of_list_wins/b").text, "2");
    // Separate merge keys work the other way round from a list: the later one wins, so b comes
    // from other.
    EXPECT_EQ(at(doc, "two_merge_keys/b").text, "2");
    EXPECT_EQ(at(doc, "merged_into_nothing").items.size(), 0u);
    // The mappings that were merged from are left as they were.
    EXPECT_EQ(at(doc, "base/b").text, "1");
}

TEST(Reader, MergesThatWouldCopyWithoutEndAreRefused) {
    // Each merge copies the entries it names: 1,001 merges of 1,000 entries pass the
    // budget, though the text is small.
    std::string text = "base: &b {";
    for (int i = 0; i < 1000; ++i)
        text += (i ? ", k" : "k") + std::to_string(i) + ": 1";
    text += "}\nmany:\n";
    // 1,001 merges of 1,000 entries ask for 1,001,000 copies from a text of a few kilobytes.
    for (int i = 0; i < 1001; ++i)
        text += "- {<<: *b}\n";
    try {
        readDocument(text);
        ADD_FAILURE() << "accepted";
    } catch (const ConfigError& e) {
        // The phrase is checked because another ConfigError, such as a syntax error in the built
        // text, would otherwise pass for the refusal.
        EXPECT_NE(std::string(e.what()).find("trop d'entrées fusionnées"), std::string::npos);
    }
    // Cutting the last list item leaves 1,000 merges, or 1,000,000 entries, which must still be
    // accepted. The budget is thus pinned between the two totals.
    EXPECT_NO_THROW(readDocument(text.substr(0, text.rfind("- {"))));
}

// Were the quoted sign taken as a merge, m would hold a directly and the lookup of "<<" would
// throw.
TEST(Reader, QuotedMergeSignIsAnOrdinaryKey) {
    const Document doc = readDocument("m: {'<<': {a: 1}}\n");
    EXPECT_EQ(at(doc, "m/<<").kind, Kind::Map);
}

TEST(Reader, ByteOrderMarkAndCrlfAreTransparent) {
    const Document a = readDocument("\xEF\xBB\xBFk: v\r\nl:\r\n- 1\r\n");
    const Document b = readDocument("k: v\nl:\n- 1\n");
    EXPECT_TRUE(sameData(a, b));
}

// Lines and columns count from 1. In the second case the quote is at column 6 and the error points
// at the backslash of the bad escape, column 7. An unclosed list is reported where the text ends.
TEST(Reader, ErrorsTellLineAndColumn) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a: 1\nb: [x\n", "(ligne 3, colonne 1)"},
        {"a:\n  b: \"\\q\"\n", "(ligne 2, colonne 7)"},
        {"a: !!set {x}\n", "« !!set » (ligne 1, colonne 4)"},
        {"a:\n  - !!map x\n", "« !!map » sur une valeur simple (ligne 2, colonne 5)"},
        {"a: !!bool maybe\n", "« maybe » invalide pour « !!bool » (ligne 1, colonne 4)"},
        {"a: *nowhere\n", "« *nowhere » sans ancre (ligne 1, colonne 4)"},
        {"a: &r {b: [*r]}\n", "« *r » à l'intérieur de ce qu'il nomme (ligne 1, colonne 12)"},
        {"{a: 1}: x\n",
         "clé de type liste ou dictionnaire non prise en charge (ligne 1, colonne 1)"},
        {"a: {<<: [{x: 1}, 2]}\n", "liste de dictionnaires attendue (ligne 1, colonne 18)"},
        {"a: 1\n...\n---\nb: 2\n", "plusieurs documents YAML (ligne 3, colonne 1)"},
        {"a: b\xC3(\n", "non UTF-8 (ligne 1, colonne 5)"},
        {"a: \x01\n", "caractère de contrôle interdit (ligne 1, colonne 4)"},
    };
    for (const auto& c : cases) {
        try {
            readDocument(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ConfigError& e) {
            // Only a fragment is compared, so the rest of the message can be reworded without
            // touching this table.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.text << " -> " << e.what();
        }
    }
}

// 100,000 levels fail with a clear error and without running out of stack, in every
// shape of nesting.
TEST(Reader, DeepNestingFailsCleanly) {
    // A hundred times the limit of 1000 levels, deep enough that unchecked recursion could exhaust
    // the stack. The shapes cover bracketed lists, braced mappings and dash lists.
    const std::size_t n = 100'000;
    const std::string shapes[] = {
        "x: " + std::string(n, '[') + std::string(n, ']') + "\n",
        [&] {
            std::string s = "x: ";
            for (std::size_t i = 0; i < n; ++i)
                s += "{a: ";
            return s + "1" + std::string(n, '}') + "\n";
        }(),
        [&] {
            std::string s = "x:\n";
            for (std::size_t i = 0; i < n; ++i)
                s += "- ";
            return s + "1\n";
        }(),
    };
    for (const auto& text : shapes) {
        try {
            readDocument(text);
            ADD_FAILURE() << "deep nesting accepted";
        } catch (const ConfigError& e) {
            // The limit must be named in the message, which shows that nesting stopped the reading
            // and not some other syntax error.
            EXPECT_NE(std::string(e.what()).find("plus de 1000 niveaux"), std::string::npos)
                << e.what();
        }
    }
}

TEST(Reader, NestingRebuiltThroughAliasesCountsToo) {
    // Each level is shallow in the text, but the data nests 3 x 400 deep.
    std::string text;
    // What goes inside the innermost bracket: 1 for a, then an alias to the list before. The
    // depths add up to 400, 800 and 1,200, and only the last passes 1000.
    std::string inner = "1";
    for (const char* name : {"a", "b", "c"}) {
        text += std::string(name) + ": &" + name + " " + std::string(400, '[') + inner +
                std::string(400, ']') + "\n";
        inner = std::string("*") + name;
    }
    EXPECT_THROW(readDocument(text), ConfigError);
    // Without the line for c the data is 800 levels deep and must be read normally.
    EXPECT_NO_THROW(readDocument(text.substr(0, text.rfind("c: "))));
}

// Texts sort by their bytes: '10' before '9', capitals before "_" before small letters, and é
// after z. Numbers sort by value, integers and floats together. When kinds are mixed, or a NaN has
// no order, the keys stay as read.
TEST(Order, KeysOfOneKindAreSortedOthersKeepReadOrder) {
    EXPECT_EQ(written("zeta: 1\n_u: 2\nAlpha: 3\nalpha: 4\n'9': 5\n'10': 6\néte: 7\nete: 8\n"),
              "'10': 6\n'9': 5\nAlpha: 3\n_u: 2\nalpha: 4\nete: 8\nzeta: 1\néte: 7\n");
    EXPECT_EQ(written("10: a\n9: b\n-1: c\n1.5: d\n.inf: e\n-.inf: f\n"),
              "-.inf: f\n-1: c\n1.5: d\n9: b\n10: a\n.inf: e\n");
    EXPECT_EQ(written("b: 1\n2: 2\na: 3\n"), "b: 1\n2: 2\na: 3\n");
    EXPECT_EQ(written("b: 1\n~: 2\na: 3\n"), "b: 1\nnull: 2\na: 3\n");
    EXPECT_EQ(written(".nan: 1\n1.0: 2\n"), ".nan: 1\n1.0: 2\n");
    EXPECT_EQ(written("yes: 1\nno: 2\n"), "false: 2\ntrue: 1\n");
    // Times with a zone go by the instant they name.
    EXPECT_EQ(written("2001-01-02 09:00:00Z: b\n2001-01-02 10:00:00+02:00: a\n"),
              "2001-01-02 10:00:00+02:00: a\n2001-01-02 09:00:00+00:00: b\n");
    // A date alone and a date with a time do not compare, so the read order stays. Taken as
    // midnight, the date would have come first.
    EXPECT_EQ(written("2001-01-02 10:00:00: a\n2001-01-02: b\n"),
              "2001-01-02 10:00:00: a\n2001-01-02: b\n");
}

// Here c reaches y a second time before d reaches x, so y gets id001 and x gets id002 although x
// is written first.
TEST(Writer, SharedCollectionsGetAnchorsNumberedAsPyYamlDoes) {
    // The anchor numbers follow the order in which a second path reaches each node.
    EXPECT_EQ(written("a: &x [1]\nb: &y [2]\nc: *y\nd: *x\ne: &z {}\nf: *z\n"),
              "a: &id002\n- 1\nb: &id001\n- 2\nc: *id001\nd: *id002\ne: &id003 {}\nf: *id003\n");
}

TEST(Writer, AliasHeavyTextDoesNotGrow) {
    std::string text = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    std::string prev = "a";
    // Each level names the one before ten times. Starting from ten words in a, the twentieth level
    // stands for 10^21 of them, so expanding the aliases anywhere would not finish.
    for (int level = 0; level < 20; ++level) {
        const std::string name = "l" + std::to_string(level);
        text += name + ": &" + name + " [";
        for (int i = 0; i < 10; ++i)
            text += (i ? ", *" : "*") + prev;
        text += "]\n";
        prev = name;
    }
    const std::string out = written(text);
    // A bound relative to the input leaves room for longer anchor names and one item per line, but
    // not for expanded aliases.
    EXPECT_LT(out.size(), 3 * text.size());
    Document before = readDocument(text);
    // written() sorts the keys, so this copy is sorted too before the two are compared.
    sortKeys(before);
    EXPECT_TRUE(sameData(before, readDocument(out)));
}

// The blank line inside the quotes stands for one line break in the value. Its written form must
// use the requested line end as well, not just the breaks between entries.
TEST(Writer, LineEndsAreThoseAsked) {
    Document doc = readDocument("k: 'a\n\n  b'\nl: [1]\n");
    EXPECT_EQ(writeDocument(doc, "\r\n", 1 << 20), "k: 'a\r\n\r\n  b'\r\nl:\r\n- 1\r\n");
    EXPECT_EQ(writeDocument(doc, "\r", 1 << 20), "k: 'a\r\r  b'\rl:\r- 1\r");
}

// The limit is enforced by throwing, so a caller does not receive a truncated document.
TEST(Writer, RefusesToPassTheLimit) {
    const Document doc = readDocument("k: " + std::string(1000, 'x') + "\n");
    EXPECT_THROW(writeDocument(doc, "\n", 500), ConfigError);
}

} // namespace
