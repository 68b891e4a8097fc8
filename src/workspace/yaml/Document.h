#pragma once
// A YAML document as plain data: mappings that keep the order in which they were
// read, sequences, and typed scalars. Nodes belong to the document and refer to each
// other by index, so a node named by several aliases is one node reached from several
// places.

#include "workspace/yaml/Scalar.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelin::yaml {

using NodeId = std::uint32_t;

// Where a node starts in the text it was read from, counted from 1.
struct Mark {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

struct Node {
    Kind kind = Kind::Null;
    // For a mapping or sequence: the longest chain of nested mappings and sequences
    // from this one down, itself included. 0 for a scalar.
    std::uint32_t height = 0;
    Mark mark;
    double number = 0.0;       // Float
    std::string_view text;     // scalars: the text (Str) or the canonical written form, kept
                               // by the document (see Document::keep)
    std::vector<NodeId> items; // Seq: the items; Map: key, value, key, value, ...

    bool isCollection() const { return kind == Kind::Map || kind == Kind::Seq; }
    bool isScalar() const { return !isCollection(); }
    std::size_t pairCount() const { return items.size() / 2; }
};

class Document {
public:
    NodeId add(Node node);
    Node& operator[](NodeId id) { return blocks_[id >> kShift][id & kMask]; }
    const Node& operator[](NodeId id) const { return blocks_[id >> kShift][id & kMask]; }
    std::size_t size() const { return size_; }

    NodeId root() const { return root_; }
    void setRoot(NodeId id) { root_ = id; }

    // A copy of text that lives as long as the document.
    std::string_view keep(std::string_view text);

    // False when every node is reached from one place only (no alias, no merge key).
    bool shared() const { return shared_; }
    void setShared() { shared_ = true; }

    // The value of the text key `key` in mapping `map`, if there is one.
    std::optional<NodeId> find(NodeId map, std::string_view key) const;
    // Sets the text key `key` of mapping `map` to the text `value`: replaces the value
    // of an existing entry, or appends a new entry.
    void setText(NodeId map, std::string_view key, std::string_view value);

private:
    // Nodes live in fixed blocks: adding one never moves the others.
    static constexpr unsigned kShift = 10;
    static constexpr NodeId kMask = (NodeId{1} << kShift) - 1;
    std::vector<std::unique_ptr<Node[]>> blocks_;
    std::size_t size_ = 0;
    NodeId root_ = 0;
    bool shared_ = false;
    // Texts are copied into large blocks rather than one allocation each.
    std::vector<std::unique_ptr<char[]>> texts_;
    char* textFree_ = nullptr;
    std::size_t textLeft_ = 0;
};

// Two scalar keys are the same key when they have the same kind and written form.
inline bool sameKey(const Node& a, const Node& b) {
    return a.kind == b.kind && a.text == b.text;
}

// Puts the entries of every mapping in the order in which they are written: keys in
// ascending order when they are all of one kind (texts by code point, numbers by
// value, booleans false first, timestamps by time); any other mapping keeps the order
// in which it was read.
void sortKeys(Document& doc);

// True when the data reached from a's root and from b's root are the same: same
// kinds, same scalar values, mapping entries in the same order, and the same sharing
// (a mapping or sequence reached from several places in one is so in the other).
// On a difference, `where` (when given) tells the path to it.
bool sameData(const Document& a, const Document& b, std::string* where = nullptr);

} // namespace orvelin::yaml
