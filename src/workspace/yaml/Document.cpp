/*
 * Stores the nodes and texts of a YAML document, edits text entries, sorts mappings and compares
 * two documents. Nodes name each other by NodeId, and both nodes and text bytes sit in blocks that
 * stay put, so references and views remain usable while the document grows. sortKeys rearranges
 * key and value ids inside a mapping without touching the nodes they name. sameData compares
 * entries by position, so equal entries in another order count as a difference.
 */
#include "workspace/yaml/Document.h"

#include "workspace/messages/Message.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace orvelin::yaml {

// The id gives both block and slot: with kShift 10 a block holds 1024 nodes, so id 1025 is block
// 1, slot 1. A new block is needed just when the low ten bits of size_ are 0, which covers the
// first node too.
NodeId Document::add(Node node) {
    if ((size_ & kMask) == 0)
        blocks_.push_back(std::make_unique<Node[]>(std::size_t{kMask} + 1));
    const auto id = static_cast<NodeId>(size_++);
    (*this)[id] = std::move(node);
    return id;
}

// The copy has no ending zero byte, so its length has to travel with it. An empty text comes back
// with a null data pointer, which is why textLess calls memcmp only for a length above 0.
std::string_view Document::keep(std::string_view text) {
    constexpr std::size_t kBlock = 64 * 1024;
    if (text.empty())
        return {};
    char* place;
    // Texts above 8192 bytes get an allocation of their own and leave textFree_ and textLeft_ as
    // they are, so the rest of the current block stays in use. After that, texts_.back() is no
    // longer the current block.
    if (text.size() > kBlock / 8) {
        texts_.push_back(std::unique_ptr<char[]>(new char[text.size()]));
        place = texts_.back().get();
    } else {
        if (text.size() > textLeft_) {
            texts_.push_back(std::unique_ptr<char[]>(new char[kBlock]));
            textFree_ = texts_.back().get();
            textLeft_ = kBlock;
        }
        place = textFree_;
        textFree_ += text.size();
        textLeft_ -= text.size();
    }
    std::memcpy(place, text.data(), text.size());
    return {place, text.size()};
}

std::optional<NodeId> Document::find(NodeId map, std::string_view key) const {
    const Node& m = (*this)[map];
    for (std::size_t i = 0; i + 1 < m.items.size(); i += 2) {
        const Node& k = (*this)[m.items[i]];
        if (k.kind == Kind::Str && k.text == key)
            return m.items[i + 1];
    }
    return std::nullopt;
}

void Document::setText(NodeId map, std::string_view key, std::string_view value) {
    Node v;
    v.kind = Kind::Str;
    v.text = keep(value);
    const NodeId valueId = add(std::move(v));
    // This reference stays valid across the add of the key below because blocks never move. A
    // mapping reached through aliases is this one node, so the change shows in all those places.
    Node& m = (*this)[map];
    for (std::size_t i = 0; i + 1 < m.items.size(); i += 2) {
        const Node& k = (*this)[m.items[i]];
        if (k.kind == Kind::Str && k.text == key) {
            m.items[i + 1] = valueId;
            return;
        }
    }
    Node k;
    k.kind = Kind::Str;
    k.text = keep(key);
    const NodeId keyId = add(std::move(k));
    m.items.push_back(keyId);
    m.items.push_back(valueId);
}

namespace {

// The kinds of key sets that have an order.
enum class KeyClass { Texts, Numbers, Bools, Dates, LocalTimes, ZonedTimes, Unordered };

// sortMap compares the class of the first key with that of the others. NaN would break the strict
// ordering that sorting needs, so it makes the mapping Unordered. Dates, times with a zone and
// times without one are separate classes that do not mix.
KeyClass classOf(const Node& key) {
    switch (key.kind) {
    case Kind::Str:
        return KeyClass::Texts;
    case Kind::Int:
        return KeyClass::Numbers;
    case Kind::Float:
        return std::isnan(key.number) ? KeyClass::Unordered : KeyClass::Numbers;
    case Kind::Bool:
        return KeyClass::Bools;
    case Kind::Timestamp: {
        auto t = parseCanonicalTimestamp(key.text);
        if (!t)
            return KeyClass::Unordered;
        if (!t->hasTime)
            return KeyClass::Dates;
        return t->hasZone ? KeyClass::ZonedTimes : KeyClass::LocalTimes;
    }
    default:
        return KeyClass::Unordered;
    }
}

int compareNumbers(const Node& a, const Node& b) {
    if (a.kind == Kind::Int && b.kind == Kind::Int)
        return compareIntegers(a.text, b.text);
    if (a.kind == Kind::Float && b.kind == Kind::Float)
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    if (a.kind == Kind::Int)
        return compareIntegerDouble(a.text, b.number);
    // The arguments are swapped, so the sign is turned back: for a = 2.5 and b = 3 the call finds
    // 3 greater and gives a positive result, and the negated one puts a first.
    return -compareIntegerDouble(b.text, a.number);
}

bool textLess(std::string_view a, std::string_view b) {
    // Byte order of UTF-8 is code-point order.
    const std::size_t n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
    return c < 0 || (c == 0 && a.size() < b.size());
}

void sortMap(Document& doc, Node& map) {
    const std::size_t pairs = map.pairCount();
    if (pairs < 2)
        return;
    const KeyClass cls = classOf(doc[map.items[0]]);
    if (cls == KeyClass::Unordered)
        return;
    bool sorted = true;
    for (std::size_t i = 1; i < pairs; ++i) {
        if (classOf(doc[map.items[2 * i]]) != cls)
            return;
    }
    std::vector<std::pair<NodeId, NodeId>> entries(pairs);
    for (std::size_t i = 0; i < pairs; ++i)
        entries[i] = {map.items[2 * i], map.items[2 * i + 1]};
    auto keyOf = [&](const std::pair<NodeId, NodeId>& e) -> const Node& { return doc[e.first]; };
    auto less = [&](const auto& x, const auto& y) -> bool {
        const Node& a = keyOf(x);
        const Node& b = keyOf(y);
        switch (cls) {
        case KeyClass::Texts:
        case KeyClass::Dates:
        case KeyClass::LocalTimes: // fixed-width canonical forms: text order is time order
            return textLess(a.text, b.text);
        case KeyClass::Numbers:
            return compareNumbers(a, b) < 0;
        case KeyClass::Bools:
            return a.text == "false" && b.text == "true";
        case KeyClass::ZonedTimes:
            // classOf has already parsed these same texts with success, so the results can be
            // dereferenced.
            return instantMicros(*parseCanonicalTimestamp(a.text)) <
                   instantMicros(*parseCanonicalTimestamp(b.text));
        case KeyClass::Unordered:
            break;
        }
        return false;
    };
    // Equal neighbours count as sorted. The integer 1 and the float 1.0 can both be keys, since
    // sameKey tells them apart by kind, and stable_sort keeps such pairs in reading order.
    for (std::size_t i = 1; i < pairs && sorted; ++i)
        sorted = !less(entries[i], entries[i - 1]);
    if (sorted)
        return;
    std::stable_sort(entries.begin(), entries.end(), less);
    for (std::size_t i = 0; i < pairs; ++i) {
        map.items[2 * i] = entries[i].first;
        map.items[2 * i + 1] = entries[i].second;
    }
}

} // namespace

void sortKeys(Document& doc) {
    for (NodeId id = 0; id < doc.size(); ++id) {
        Node& n = doc[id];
        if (n.kind == Kind::Map)
            sortMap(doc, n);
    }
}

namespace {

// The written form stands for the value, so two NaN floats with the same text are equal although
// their numbers would not be.
bool sameScalar(const Node& a, const Node& b) {
    return a.kind == b.kind && a.text == b.text;
}

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "bool";
    case Kind::Int:
        return "int";
    case Kind::Float:
        return "float";
    case Kind::Timestamp:
        return "timestamp";
    case Kind::Str:
        return "str";
    case Kind::Map:
        return "map";
    case Kind::Seq:
        return "seq";
    }
    return "?";
}

} // namespace

// Walks both documents in step with an explicit stack, so deep nesting uses no call stack. visits
// keeps the pairs met with the index of their parent, which lets fail climb from a difference to
// the root and build a path such as /directories/data or /list[2].
bool sameData(const Document& a, const Document& b, std::string* where) {
    struct Visit {
        NodeId a, b;
        std::size_t parent;
        std::string label;
    };
    std::vector<Visit> visits;
    std::vector<std::size_t> stack;
    std::unordered_map<NodeId, NodeId> aToB, bToA;
    auto fail = [&](std::size_t at, const std::string& why) {
        if (where) {
            std::string path;
            for (std::size_t v = at; v != static_cast<std::size_t>(-1); v = visits[v].parent)
                path = visits[v].label + path;
            *where = messageText(Msg::YamlDiffAt, path.empty() ? std::string("/") : path, why);
        }
        return false;
    };
    visits.push_back({a.root(), b.root(), static_cast<std::size_t>(-1), ""});
    stack.push_back(0);
    while (!stack.empty()) {
        const std::size_t at = stack.back();
        stack.pop_back();
        // Copied out, because the push_back calls below may move the elements of visits.
        const NodeId ia = visits[at].a, ib = visits[at].b;
        const Node& na = a[ia];
        const Node& nb = b[ib];
        if (na.kind != nb.kind)
            return fail(at, messageText(Msg::YamlDiffKinds, kindName(na.kind), kindName(nb.kind)));
        if (na.isScalar()) {
            if (!sameScalar(na, nb))
                return fail(at, messageText(Msg::YamlDiffValues, na.text, nb.text));
            continue;
        }
        // The two maps pair up collections one to one. If a list appears twice by alias in a but
        // as two equal lists in b, the second visit finds a's id paired with another id of b and
        // reports a difference. Scalars have left the loop body by now, so their sharing is not
        // compared.
        auto ab = aToB.find(ia);
        auto ba = bToA.find(ib);
        if (ab != aToB.end() || ba != bToA.end()) {
            if (ab == aToB.end() || ba == bToA.end() || ab->second != ib || ba->second != ia)
                return fail(at, messageText(Msg::YamlDiffSharing));
            continue;
        }
        aToB.emplace(ia, ib);
        bToA.emplace(ib, ia);
        if (na.items.size() != nb.items.size())
            return fail(at, messageText(Msg::YamlDiffSizes, std::to_string(na.items.size()),
                                        std::to_string(nb.items.size())));
        const std::size_t first = visits.size();
        if (na.kind == Kind::Map) {
            for (std::size_t i = 0; i < na.items.size(); i += 2) {
                const Node& ka = a[na.items[i]];
                const Node& kb = b[nb.items[i]];
                if (!sameScalar(ka, kb))
                    return fail(at, messageText(Msg::YamlDiffKey, ka.text, kb.text));
                visits.push_back(
                    {na.items[i + 1], nb.items[i + 1], at, "/" + std::string(ka.text)});
            }
        } else {
            for (std::size_t i = 0; i < na.items.size(); ++i)
                visits.push_back({na.items[i], nb.items[i], at, "[" + std::to_string(i) + "]"});
        }
        // Pushed last to first, so the first child is popped first and the difference reported is
        // the first in document order.
        for (std::size_t v = visits.size(); v-- > first;)
            stack.push_back(v);
    }
    return true;
}

} // namespace orvelin::yaml
