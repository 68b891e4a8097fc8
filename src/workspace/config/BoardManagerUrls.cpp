/*
 * Adds board manager addresses to a configuration text and reads them back. The rewrite first sets
 * the directories through rewriteConfigText, then edits the parsed document: it finds or makes
 * board_manager and its additional_urls, adds what is missing, sorts the keys and writes the text
 * out. textsOf serves both directions, so both accept a single text or a list of texts and refuse
 * other kinds with ConfigError.
 */
#include "workspace/config/BoardManagerUrls.h"

#include "workspace/config/IdeConfig.h"
#include "workspace/messages/Message.h"
#include "workspace/yaml/Reader.h"
#include "workspace/yaml/Writer.h"

#include <algorithm>

namespace orvelin {
namespace {

using yaml::Document;
using yaml::Kind;
using yaml::Node;
using yaml::NodeId;

NodeId addText(Document& doc, std::string_view text) {
    Node n;
    n.kind = Kind::Str;
    n.text = doc.keep(text);
    return doc.add(std::move(n));
}

NodeId addCollection(Document& doc, Kind kind) {
    Node n;
    n.kind = kind;
    n.height = 1;
    return doc.add(std::move(n));
}

// The value of `key` in mapping `map`, made by `make` when missing or null.
NodeId entry(Document& doc, NodeId map, std::string_view key, Kind kind) {
    if (const auto found = doc.find(map, key); found && doc[*found].kind != Kind::Null)
        return *found;
    const NodeId made = addCollection(doc, kind);
    // Looked up after the new node is added, so no node reference is held across an add.
    Node& m = doc[map];
    // A mapping's items alternate key and value, hence the step of 2. A key found here had a null
    // value; it is replaced in place so that the key does not appear twice.
    for (std::size_t i = 0; i + 1 < m.items.size(); i += 2)
        if (doc[m.items[i]].kind == Kind::Str && doc[m.items[i]].text == key) {
            m.items[i + 1] = made;
            return made;
        }
    const NodeId k = addText(doc, key);
    doc[map].items.push_back(k);
    doc[map].items.push_back(made);
    return made;
}

[[noreturn]] void refuseList() {
    throw ConfigError(messageText(Msg::ShareAdditionalUrlsNotList));
}

std::vector<std::string> textsOf(const Document& doc, NodeId list) {
    std::vector<std::string> texts;
    const Node& n = doc[list];
    // A single text counts as a list of one.
    if (n.kind == Kind::Str)
        return {std::string(n.text)};
    if (n.kind != Kind::Seq)
        refuseList();
    for (const NodeId item : n.items) {
        if (doc[item].kind != Kind::Str)
            refuseList();
        texts.emplace_back(doc[item].text);
    }
    return texts;
}

} // namespace

std::string rewriteConfigWithUrls(std::string_view text, std::string_view dataDir,
                                  std::string_view userDir, const std::vector<std::string>& urls,
                                  std::string_view lineEnd) {
    // The directories first, as for any new program's copy: the same refusals, the same
    // canonical form.
    const std::string rewritten = rewriteConfigText(text, dataDir, userDir, lineEnd);
    // With nothing to add, the text is returned without being parsed again.
    if (urls.empty())
        return rewritten;
    Document doc = yaml::readDocument(rewritten);
    if (doc[doc.root()].kind != Kind::Map)
        refuseList();
    const NodeId manager = entry(doc, doc.root(), "board_manager", Kind::Map);
    // A missing or null board_manager was made a mapping by entry; any other kind is refused
    // rather than overwritten.
    if (doc[manager].kind != Kind::Map)
        refuseList();
    NodeId list = entry(doc, manager, "additional_urls", Kind::Seq);
    std::vector<std::string> present = textsOf(doc, list);
    if (doc[list].kind == Kind::Str) { // a single text becomes a list holding it
        const NodeId seq = addCollection(doc, Kind::Seq);
        // The existing text node becomes the first item, and the mapping's value is then pointed
        // at the new list: "additional_urls: a" becomes a list holding a.
        doc[seq].items.push_back(list);
        Node& m = doc[manager];
        for (std::size_t i = 0; i + 1 < m.items.size(); i += 2)
            if (m.items[i + 1] == list)
                m.items[i + 1] = seq;
        list = seq;
    }
    for (const std::string& url : urls) {
        // `present` grows with each addition, so repeats within urls are dropped too. A list
        // holding a, given a, b, "" and b, ends as a, b.
        if (url.empty() || std::find(present.begin(), present.end(), url) != present.end())
            continue;
        const NodeId item = addText(doc, url);
        doc[list].items.push_back(item);
        present.push_back(url);
    }
    // New keys were appended at the end of their mapping, so the order is restored before writing.
    yaml::sortKeys(doc);
    return yaml::writeDocument(doc, lineEnd, (std::size_t{64} << 20) + 16 * text.size());
}

std::vector<std::string> additionalUrls(std::string_view text) {
    const Document doc = yaml::readDocument(text);
    // Reading is more lenient than rewriting: a root or board_manager that is not a mapping gives
    // no addresses. A present additional_urls of the wrong kind still throws.
    if (doc[doc.root()].kind != Kind::Map)
        return {};
    const auto manager = doc.find(doc.root(), "board_manager");
    if (!manager || doc[*manager].kind != Kind::Map)
        return {};
    const auto list = doc.find(*manager, "additional_urls");
    if (!list || doc[*list].kind == Kind::Null)
        return {};
    return textsOf(doc, *list);
}

} // namespace orvelin
