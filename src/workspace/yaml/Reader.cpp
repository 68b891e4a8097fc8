/*
 * Builds a Document from libyaml's event stream in one pass. run sends node events to their
 * handlers: onStart opens a Frame on stack_, onEnd closes it, and attach gives a scalar, an alias
 * target or a newly opened collection to the innermost frame. Item ids gather in pending_, shared
 * by the open collections, and move into their node when its end event arrives. That is also when
 * merge keys are resolved, repeated keys dropped and the height computed. Problems in the text end
 * the reading with a ConfigError.
 */
#include "workspace/yaml/Reader.h"

#include "workspace/messages/Message.h"
#include "workspace/yaml/ConfigError.h"
#include "workspace/yaml/LibYaml.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvelin::yaml {
namespace {

// Stands in anchors_ for a collection whose end has not been read; add would reach this id only at
// the 4,294,967,296th node.
constexpr NodeId kOpen = std::numeric_limits<NodeId>::max();
constexpr std::string_view kStandardPrefix = "tag:yaml.org,2002:";

std::string at(Mark m) {
    return messageText(Msg::YamlAt, std::to_string(m.line), std::to_string(m.column));
}

Mark markOf(const yaml_mark_t& m) {
    return {static_cast<std::uint32_t>(m.line + 1), static_cast<std::uint32_t>(m.column + 1)};
}

std::string shortTag(std::string_view tag) {
    if (tag.starts_with(kStandardPrefix))
        return "!!" + std::string(tag.substr(kStandardPrefix.size()));
    return std::string(tag);
}

// A value quoted in a message: at most 40 characters, whole UTF-8 sequences.
std::string excerpt(std::string_view text) {
    std::size_t n = 0, chars = 0;
    while (n < text.size() && chars < 40) {
        ++n;
        // Continuation bytes are taken along with the byte they follow, so "é" moves n by 2 and
        // chars by 1, and the cut falls between characters.
        while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            ++n;
        ++chars;
    }
    std::string out(text.substr(0, n));
    if (n < text.size())
        out += "…";
    return out;
}

[[noreturn]] void depthError(Mark m) {
    throw ConfigError(messageText(Msg::YamlTooDeep, std::to_string(maxDepth), at(m)));
}

// The kind a standard tag asks for; nullopt for the non-specific tag "!", which
// leaves a mapping a mapping, a sequence a sequence and makes a scalar a text.
std::optional<Kind> kindOfTag(const char* tag, Mark m) {
    const std::string_view t(tag);
    if (t == "!")
        return std::nullopt;
    if (t.starts_with(kStandardPrefix)) {
        const std::string_view name = t.substr(kStandardPrefix.size());
        static const std::pair<std::string_view, Kind> known[] = {
            {"str", Kind::Str},   {"int", Kind::Int},   {"float", Kind::Float},
            {"bool", Kind::Bool}, {"null", Kind::Null}, {"timestamp", Kind::Timestamp},
            {"map", Kind::Map},   {"seq", Kind::Seq}};
        for (const auto& [n, k] : known)
            if (n == name)
                return k;
    }
    throw ConfigError(messageText(Msg::YamlUnsupportedTag, excerpt(shortTag(t)), at(m)));
}

// The table in dedupe stores ids, so hashing has to look the key up in the document. It uses text
// and kind, the two things sameKey compares, so equal keys hash alike.
struct KeyHash {
    const Document* doc;
    std::size_t operator()(NodeId id) const {
        const Node& n = (*doc)[id];
        return std::hash<std::string_view>()(n.text) ^ static_cast<std::size_t>(n.kind);
    }
};
struct KeyEqual {
    const Document* doc;
    bool operator()(NodeId a, NodeId b) const { return sameKey((*doc)[a], (*doc)[b]); }
};

class Builder {
public:
    explicit Builder(std::string_view text) : text_(text) {}

    Document run() {
        detail::Parser parser(text_);
        detail::Event event;
        int documents = 0;
        for (;;) {
            // Frees the strings of the previous event, which is why the handlers copy what they
            // need before they return.
            event.reset();
            if (!yaml_parser_parse(parser.get(), event.get()))
                throw ConfigError(parser.errorText(text_));
            event.filled();
            yaml_event_t& e = *event.get();
            switch (e.type) {
            case YAML_DOCUMENT_START_EVENT:
                if (++documents > 1)
                    throw ConfigError(
                        messageText(Msg::YamlSeveralDocuments, at(markOf(e.start_mark))));
                break;
            case YAML_SCALAR_EVENT:
                onScalar(e);
                break;
            case YAML_ALIAS_EVENT:
                onAlias(e);
                break;
            case YAML_SEQUENCE_START_EVENT:
                onStart(e, false);
                break;
            case YAML_MAPPING_START_EVENT:
                onStart(e, true);
                break;
            case YAML_SEQUENCE_END_EVENT:
            case YAML_MAPPING_END_EVENT:
                onEnd();
                break;
            case YAML_STREAM_END_EVENT:
                if (documents == 0)
                    throw ConfigError(messageText(Msg::YamlNoDocument));
                return std::move(doc_);
            default:
                break;
            }
        }
    }

private:
    struct Frame {
        NodeId node = 0;
        std::size_t first = 0; // where its items start in pending_
        bool isMap = false;
        bool expectKey = true;
        // Set between a merge key and its value; the next node attached goes to merges instead of
        // pending_.
        bool pendingMerge = false;
        Mark mergeMark;
        std::string anchor;
        std::vector<std::pair<NodeId, Mark>> merges;
    };

    bool atKey() const { return !stack_.empty() && stack_.back().isMap && stack_.back().expectKey; }

    // A name used again replaces the earlier entry, so an alias means the latest anchor before it.
    void anchorScalar(const yaml_char_t* anchor, NodeId id) {
        if (anchor)
            anchors_[reinterpret_cast<const char*>(anchor)] = id;
    }

    void onScalar(yaml_event_t& e) {
        const Mark m = markOf(e.start_mark);
        const auto& s = e.data.scalar;
        const std::string_view value(reinterpret_cast<const char*>(s.value), s.length);
        ScalarValue v;
        try {
            if (!s.tag) {
                const PlainType plain = s.plain_implicit ? resolvePlain(value) : PlainType::Str;
                // `<<` acts as a merge key only in key position. It gets no node of its own; the
                // flags tell attach what the next node is for. Elsewhere, as a list item say, it
                // is an ordinary text.
                if (plain == PlainType::Merge && atKey()) {
                    Frame& f = stack_.back();
                    f.pendingMerge = true;
                    f.mergeMark = m;
                    f.expectKey = false;
                    return;
                }
                if (plain == PlainType::Str || plain == PlainType::Merge ||
                    plain == PlainType::Value) {
                    // Most scalars are texts: keep them without a copy on the way.
                    addScalar(Kind::Str, value, 0.0, m, s.anchor);
                    return;
                }
                v = typePlain(value);
            } else {
                const Kind k =
                    kindOfTag(reinterpret_cast<const char*>(s.tag), m).value_or(Kind::Str);
                if (k == Kind::Map || k == Kind::Seq)
                    throw ConfigError(messageText(Msg::YamlTagOnScalar,
                                                  shortTag(reinterpret_cast<const char*>(s.tag)),
                                                  at(m)));
                auto typed = typeTagged(k, value);
                if (!typed)
                    throw ConfigError(messageText(Msg::YamlInvalidForTag, excerpt(value),
                                                  shortTag(reinterpret_cast<const char*>(s.tag)),
                                                  at(m)));
                v = std::move(*typed);
            }
        } catch (const IntegerTooLong&) {
            throw ConfigError(
                messageText(Msg::YamlIntegerTooLong, std::to_string(maxIntegerLength), at(m)));
        }
        addScalar(v.kind, v.text, v.number, m, s.anchor);
    }

    void addScalar(Kind kind, std::string_view text, double number, Mark m,
                   const yaml_char_t* anchor) {
        Node n;
        n.kind = kind;
        n.text = doc_.keep(text);
        n.number = number;
        n.mark = m;
        const NodeId id = doc_.add(std::move(n));
        anchorScalar(anchor, id);
        attach(id, m);
    }

    void onAlias(yaml_event_t& e) {
        const Mark m = markOf(e.start_mark);
        const std::string name(reinterpret_cast<const char*>(e.data.alias.anchor));
        auto it = anchors_.find(name);
        if (it == anchors_.end())
            throw ConfigError(messageText(Msg::YamlAliasWithoutAnchor, excerpt(name), at(m)));
        // In `&a [*a]` the alias comes while a is still open. Refusing it keeps the nodes free of
        // cycles, which the heights computed in onEnd depend on.
        if (it->second == kOpen)
            throw ConfigError(messageText(Msg::YamlAliasInside, excerpt(name), at(m)));
        doc_.setShared();
        attach(it->second, m);
    }

    void onStart(yaml_event_t& e, bool isMap) {
        const Mark m = markOf(e.start_mark);
        if (stack_.size() >= maxDepth)
            depthError(m);
        const yaml_char_t* tag = isMap ? e.data.mapping_start.tag : e.data.sequence_start.tag;
        const yaml_char_t* anchor =
            isMap ? e.data.mapping_start.anchor : e.data.sequence_start.anchor;
        if (tag) {
            const auto k = kindOfTag(reinterpret_cast<const char*>(tag), m);
            if (k && *k != (isMap ? Kind::Map : Kind::Seq))
                throw ConfigError(messageText(isMap ? Msg::YamlTagOnMap : Msg::YamlTagOnSeq,
                                              shortTag(reinterpret_cast<const char*>(tag)), at(m)));
        }
        Node n;
        n.kind = isMap ? Kind::Map : Kind::Seq;
        n.mark = m;
        const NodeId id = doc_.add(std::move(n));
        // Must come before the push, while the parent is still on top of stack_, and before
        // f.first is taken, so that the node's id lies outside its own items.
        attach(id, m);
        Frame f;
        f.node = id;
        f.isMap = isMap;
        f.first = pending_.size();
        if (anchor) {
            f.anchor = reinterpret_cast<const char*>(anchor);
            anchors_[f.anchor] = kOpen;
        }
        stack_.push_back(std::move(f));
    }

    void onEnd() {
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        // Example: for `a: [1, 2]` pending_ holds a, the list, 1 and 2, and the list's first is 2.
        // Its end takes 1 and 2 and cuts pending_ back to a and the list, which later become the
        // mapping's items.
        doc_[f.node].items.assign(pending_.begin() + static_cast<std::ptrdiff_t>(f.first),
                                  pending_.end());
        pending_.resize(f.first);
        if (f.isMap)
            finishMap(f);
        Node& n = doc_[f.node];
        std::uint32_t below = 0;
        const std::size_t step = f.isMap ? 2 : 1;
        // Keys are scalars of height 0, so only the values of a mapping are looked at. Children
        // close before their parent, so their heights are final: in `x: [[1]]` the lists have 1
        // and 2, the mapping 3.
        for (std::size_t i = f.isMap ? 1 : 0; i < n.items.size(); i += step)
            below = std::max(below, doc_[n.items[i]].height);
        n.height = below + 1;
        // stack_ limits nesting as written; this catches chains made longer by aliases, as when an
        // aliased collection of height 5 gives its holder 6 or more.
        if (n.height > maxDepth)
            depthError(n.mark);
        if (!f.anchor.empty()) {
            auto it = anchors_.find(f.anchor);
            // Another value than kOpen means that the name was given again inside, as in `&a [&a
            // 1]`; that anchor comes later in the text and keeps the name.
            if (it != anchors_.end() && it->second == kOpen)
                it->second = f.node;
        }
    }

    // Hands a node to the innermost open collection, or makes it the root when there is none. In a
    // mapping expectKey flips from node to node, so pending_ holds keys and values in turn. m is
    // the place of use, which for an alias is not where the node was read.
    void attach(NodeId id, Mark m) {
        if (stack_.empty()) {
            doc_.setRoot(id);
            return;
        }
        Frame& f = stack_.back();
        if (!f.isMap) {
            pending_.push_back(id);
            return;
        }
        if (f.expectKey) {
            if (doc_[id].isCollection())
                throw ConfigError(messageText(Msg::YamlCollectionKey, at(m)));
            pending_.push_back(id);
            f.expectKey = false;
            return;
        }
        if (f.pendingMerge) {
            // The value may have only just been opened; its items are there by the time finishMap
            // runs, since it closes first.
            f.merges.emplace_back(id, f.mergeMark);
            f.pendingMerge = false;
        } else {
            pending_.push_back(id);
        }
        f.expectKey = true;
    }

    // Merge keys first (a sequence of mappings merged last one first, so the first
    // one wins), then the mapping's own entries; a repeated key keeps its first place
    // and its last value.
    void finishMap(Frame& f) {
        if (f.merges.empty()) {
            dedupe(doc_[f.node].items);
            return;
        }
        doc_.setShared(); // merged values are reached from here and from where they were
        std::vector<NodeId> all;
        auto take = [&](const Node& m) {
            // merged_ runs over the whole document and counts entries before repeats are dropped,
            // so merging the same large mapping many times uses up the limit too.
            merged_ += m.pairCount();
            if (merged_ > maxMergedEntries)
                throw ConfigError(messageText(Msg::YamlTooManyMerged, at(f.mergeMark)));
            all.insert(all.end(), m.items.begin(), m.items.end());
        };
        for (const auto& [value, mark] : f.merges) {
            const Node& v = doc_[value];
            if (v.kind == Kind::Map) {
                take(v);
            } else if (v.kind == Kind::Seq) {
                for (NodeId item : v.items)
                    if (doc_[item].kind != Kind::Map)
                        throw ConfigError(
                            messageText(Msg::YamlMergeListOfMaps, at(doc_[item].mark)));
                // Example: with a = {x: 1} and b = {x: 2}, `<<: [*a, *b]` collects x 2, then x 1,
                // and dedupe keeps the last value, 1. An own x: 3 is appended after both and wins
                // over them.
                for (auto it = v.items.rbegin(); it != v.items.rend(); ++it)
                    take(doc_[*it]);
            } else {
                throw ConfigError(messageText(Msg::YamlMergeMapOrList, at(mark)));
            }
        }
        std::vector<NodeId>& own = doc_[f.node].items;
        all.insert(all.end(), own.begin(), own.end());
        dedupe(all);
        own = std::move(all);
    }

    void dedupe(std::vector<NodeId>& items) {
        const std::size_t pairs = items.size() / 2;
        if (pairs < 2)
            return;
        // For 16 entries or fewer, at most 120 comparisons settle whether a key repeats, and the
        // table is built only if one does.
        if (pairs <= 16) {
            bool repeated = false;
            for (std::size_t i = 1; i < pairs && !repeated; ++i)
                for (std::size_t j = 0; j < i && !repeated; ++j)
                    repeated = sameKey(doc_[items[2 * i]], doc_[items[2 * j]]);
            if (!repeated)
                return;
        }
        std::unordered_map<NodeId, std::size_t, KeyHash, KeyEqual> place(pairs * 2, KeyHash{&doc_},
                                                                         KeyEqual{&doc_});
        std::vector<NodeId> out;
        out.reserve(items.size());
        for (std::size_t i = 0; i < pairs; ++i) {
            // place gives the index in out of a key's first appearance. For a: 1, b: 2, a: 3 the
            // third pair finds a at 0 and overwrites out[1], leaving a: 3, b: 2.
            auto [it, added] = place.emplace(items[2 * i], out.size());
            if (added) {
                out.push_back(items[2 * i]);
                out.push_back(items[2 * i + 1]);
            } else {
                out[it->second + 1] = items[2 * i + 1];
            }
        }
        if (out.size() != items.size())
            items = std::move(out);
    }

    std::string_view text_;
    Document doc_;
    std::vector<Frame> stack_;
    std::vector<NodeId> pending_; // items of the open collections, innermost last
    std::unordered_map<std::string, NodeId> anchors_;
    std::size_t merged_ = 0;
};

} // namespace

Document readDocument(std::string_view text) {
    // Taken off first, so that the parser and errorText work on the same bytes and the first
    // character is column 1. The Document keeps its own copies, so the caller's text may go once
    // this returns.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return Builder(text).run();
}

} // namespace orvelin::yaml
