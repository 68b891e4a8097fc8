/*
 * Turns a Document into YAML text by feeding libyaml's emitter one event at a time. writeDocument
 * runs a one-use Writer, which first numbers the collections that several paths reach, then walks
 * the tree with its own stack, so deep nesting does not deepen the call stack. One Event object
 * serves the whole walk: each step initializes it, passes the result to filledOrFail, then emits
 * it, in that order.
 */
#include "workspace/yaml/Writer.h"

#include "workspace/messages/Message.h"
#include "workspace/yaml/ConfigError.h"
#include "workspace/yaml/LibYaml.h"

#include <climits>
#include <cstdio>
#include <new>
#include <vector>

namespace orvelin::yaml {
namespace {

using detail::Emitter;
using detail::Event;

// Takes the result of a libyaml initializer, 0 on failure; filled() is reached only after a
// success.
void filledOrFail(Event& event, int ok) {
    if (!ok)
        throw ConfigError(
            messageText(Msg::YamlCannotWrite, messageText(Msg::ReasonNotUtf8OrMemory)));
    event.filled();
}

yaml_char_t* bytes(const char* s) {
    static char empty[] = "";
    // libyaml's scalar initializer asserts on a null value, and an empty text may have null data.
    if (!s)
        return reinterpret_cast<yaml_char_t*>(empty);
    // The cast is sound because the event initializers only read and copy the string; so node()
    // may also pass a local buffer.
    return reinterpret_cast<yaml_char_t*>(const_cast<char*>(s));
}

// Anchor numbers in the order in which a second path reaches each mapping or
// sequence, walking the document in written order; 0 for those reached once.
std::vector<std::uint32_t> numberAnchors(const Document& doc) {
    std::vector<std::uint32_t> anchor(doc.size(), 0);
    std::vector<bool> seen(doc.size(), false);
    std::uint32_t next = 0;
    std::vector<NodeId> stack{doc.root()};
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const Node& n = doc[id];
        if (n.isScalar())
            continue;
        // A second arrival numbers the node but does not walk its items again, so even a cycle
        // ends. In a sequence A, B, B, A, B gets 1 and A gets 2, so id002 comes first in the text.
        if (seen[id]) {
            if (!anchor[id])
                anchor[id] = ++next;
            continue;
        }
        seen[id] = true;
        // Mapping items alternate key and value, and only the values are pushed: with 4 items,
        // items[3] then items[1]. Pushing from the end makes the first entry pop first.
        const std::size_t step = n.kind == Kind::Map ? 2 : 1;
        for (std::size_t i = n.items.size(); i >= step; i -= step)
            stack.push_back(n.items[i - 1]);
    }
    return anchor;
}

class Writer {
public:
    Writer(const Document& doc, std::string& out, std::string_view lineEnd, std::size_t limit)
        : doc_(doc), emitter_(out, lineEnd, limit),
          anchor_(doc.shared() ? numberAnchors(doc) : std::vector<std::uint32_t>()),
          written_(doc.shared() ? doc.size() : 0, false) {}

    void run() {
        filledOrFail(event_, yaml_stream_start_event_initialize(event_.get(), YAML_UTF8_ENCODING));
        emitter_.emit(event_);
        filledOrFail(event_, yaml_document_start_event_initialize(event_.get(), nullptr, nullptr,
                                                                  nullptr, 1));
        emitter_.emit(event_);
        node(doc_.root());
        while (!stack_.empty()) {
            Step& top = stack_.back();
            const Node& n = doc_[top.id];
            if (top.next < n.items.size()) {
                // The index moves on before the child opens, so the walk resumes after it once the
                // child's own step is popped.
                const NodeId child = n.items[top.next++];
                node(child); // may grow stack_: top is not used after this
                continue;
            }
            const int ok = n.kind == Kind::Map ? yaml_mapping_end_event_initialize(event_.get())
                                               : yaml_sequence_end_event_initialize(event_.get());
            filledOrFail(event_, ok);
            emitter_.emit(event_);
            stack_.pop_back();
        }
        filledOrFail(event_, yaml_document_end_event_initialize(event_.get(), 1));
        emitter_.emit(event_);
        filledOrFail(event_, yaml_stream_end_event_initialize(event_.get()));
        emitter_.emit(event_);
    }

private:
    // An open collection and the index of its next item to write.
    struct Step {
        NodeId id;
        std::size_t next;
    };

    void node(NodeId id) {
        const Node& n = doc_[id];
        if (n.isScalar()) {
            scalar(n);
            return;
        }
        char name[16];
        const bool anchored = !anchor_.empty() && anchor_[id] != 0;
        if (anchored) {
            // The largest 32-bit number gives 12 characters, which fits with the terminator.
            std::snprintf(name, sizeof name, "id%03u", static_cast<unsigned>(anchor_[id]));
            if (written_[id]) {
                filledOrFail(event_, yaml_alias_event_initialize(event_.get(), bytes(name)));
                emitter_.emit(event_);
                return;
            }
            // Marked before its items are walked, so a reference back from inside becomes an
            // alias.
            written_[id] = true;
        }
        yaml_char_t* anchor = anchored ? bytes(name) : nullptr;
        const int ok = n.kind == Kind::Map
                           ? yaml_mapping_start_event_initialize(event_.get(), anchor, nullptr, 1,
                                                                 YAML_BLOCK_MAPPING_STYLE)
                           : yaml_sequence_start_event_initialize(event_.get(), anchor, nullptr, 1,
                                                                  YAML_BLOCK_SEQUENCE_STYLE);
        filledOrFail(event_, ok);
        emitter_.emit(event_);
        // Only the start is emitted here; run() writes the items and the matching end.
        stack_.push_back({id, 0});
    }

    void scalar(const Node& n) {
        // A text may stand plain only when plain it reads as a text; every other kind is
        // in canonical form, which reads back plain as that kind.
        const bool text = n.kind == Kind::Str;
        // The text "true" would read as a Bool, so plain is refused and the emitter quotes it
        // without a tag.
        const bool plainImplicit = !text || resolvePlain(n.text) == PlainType::Str;
        // libyaml takes the length as an int, so this must precede the cast.
        if (n.text.size() > static_cast<std::size_t>(INT_MAX))
            throw ConfigError(messageText(Msg::YamlValueTooLong));
        const int ok = yaml_scalar_event_initialize(
            event_.get(), nullptr, nullptr, bytes(n.text.data()), static_cast<int>(n.text.size()),
            plainImplicit ? 1 : 0, text ? 1 : 0, YAML_ANY_SCALAR_STYLE);
        filledOrFail(event_, ok);
        emitter_.emit(event_);
    }

    const Document& doc_;
    Emitter emitter_;
    Event event_;
    std::vector<std::uint32_t> anchor_;
    std::vector<bool> written_;
    std::vector<Step> stack_;
};

} // namespace

std::string writeDocument(const Document& doc, std::string_view lineEnd, std::size_t limit) {
    std::string out;
    out.reserve(doc.size() * 16);
    Writer(doc, out, lineEnd, limit).run(); // the end of the stream flushes the emitter
    return out;
}

} // namespace orvelin::yaml
