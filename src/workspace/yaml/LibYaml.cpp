/*
 * Wraps libyaml's C parser and emitter so that their failures come out as messages or exceptions.
 * On the reading side, errorText turns the parser's state after a failed call into a text with a
 * position. On the writing side, emit passes an event to libyaml, which hands finished bytes back
 * through write. write can only return 0 on trouble, so it leaves the cause in overflow_ or
 * failed_ for emit to turn into an exception.
 */
#include "workspace/yaml/LibYaml.h"

#include "workspace/messages/Message.h"
#include "workspace/yaml/ConfigError.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace orvelin::yaml::detail {
namespace {

// libyaml's descriptions of what went wrong (its own English texts, the only thing it
// gives), as the catalogue says them; nothing for one it does not know.
std::optional<std::string> saidProblem(const char* problem) {
    // The lookup compares whole texts, so an entry must match libyaml's wording to the letter, odd
    // spellings included. Several UTF-8 complaints share one message.
    static const std::pair<const char*, Msg> table[] = {
        {"block sequence entries are not allowed in this context", Msg::YamlListItemMisplaced},
        {"control characters are not allowed", Msg::NameControlCharacter},
        {"could not find expected ':'", Msg::YamlColonExpected},
        {"did not find expected ',' or ']'", Msg::YamlCommaOrBracketExpected},
        {"did not find expected ',' or '}'", Msg::YamlCommaOrBraceExpected},
        {"did not find expected '-' indicator", Msg::YamlListItemExpected},
        {"did not find expected <document start>", Msg::YamlDocumentStartExpected},
        {"did not find expected alphabetic or numeric character", Msg::YamlLetterOrDigitExpected},
        {"did not find expected comment or line break", Msg::YamlCommentOrLineEndExpected},
        {"did not find expected hexdecimal number", Msg::YamlHexDigitExpected},
        {"did not find expected key", Msg::YamlKeyExpected},
        {"did not find expected node content", Msg::YamlValueExpected},
        {"did not find expected whitespace or line break", Msg::YamlSpaceOrLineEndExpected},
        {"found a tab character that violates indentation", Msg::YamlTabInIndentation},
        {"found a tab character where an indentation space is expected", Msg::YamlTabInIndentation},
        {"found character that cannot start any token", Msg::YamlUnexpectedCharacter},
        {"found duplicate %TAG directive", Msg::YamlTagDirectiveTwice},
        {"found duplicate %YAML directive", Msg::YamlYamlDirectiveTwice},
        {"found incompatible YAML document", Msg::YamlVersionUnsupported},
        {"found invalid Unicode character escape code", Msg::YamlInvalidCharacterCode},
        {"found undefined tag handle", Msg::YamlUndefinedTagPrefix},
        {"found unexpected ':'", Msg::YamlUnexpectedColon},
        {"found unexpected document indicator", Msg::YamlUnexpectedDocumentMarker},
        {"found unexpected end of stream", Msg::YamlUnexpectedEnd},
        {"found unknown escape character", Msg::YamlUnknownEscape},
        {"incomplete UTF-8 octet sequence", Msg::ParamNotUtf8},
        {"input is too long", Msg::YamlTextTooLong},
        {"invalid Unicode character", Msg::ParamNotUtf8},
        {"invalid leading UTF-8 octet", Msg::ParamNotUtf8},
        {"invalid length of a UTF-8 sequence", Msg::ParamNotUtf8},
        {"invalid trailing UTF-8 octet", Msg::ParamNotUtf8},
        {"mapping keys are not allowed in this context", Msg::YamlKeyMisplaced},
        {"mapping values are not allowed in this context", Msg::YamlColonMisplaced},
    };
    if (!problem)
        return messageText(Msg::YamlSyntax);
    for (const auto& [english, code] : table)
        if (std::strcmp(problem, english) == 0)
            return messageText(code);
    return std::nullopt;
}

std::string position(std::size_t line, std::size_t column) {
    return messageText(Msg::YamlAt, std::to_string(line), std::to_string(column));
}

} // namespace

Parser::Parser(std::string_view input) {
    if (!yaml_parser_initialize(&parser_))
        throw std::bad_alloc();
    // Set before the first read: with the encoding given, libyaml does not detect it from a byte
    // order mark. The input is kept as a pointer, not copied.
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(input.data()),
                                 input.size());
}

Parser::~Parser() {
    yaml_parser_delete(&parser_);
}

std::string Parser::errorText(std::string_view input) const {
    const std::optional<std::string> said = saidProblem(parser_.problem);
    // saidProblem gives a text for a null problem, so the pointer is turned into a string only
    // when it is not null.
    const std::string problem =
        said ? *said : messageText(Msg::YamlSyntaxSaid, std::string(parser_.problem));
    const auto what = [&problem](const std::string& where) {
        return messageText(Msg::YamlInvalid, problem, where);
    };
    switch (parser_.error) {
    case YAML_MEMORY_ERROR:
        // Running out of memory says nothing about the text, so it leaves as bad_alloc and not as
        // a message for the caller to wrap.
        throw std::bad_alloc();
    case YAML_READER_ERROR: {
        // The reader tells a byte offset: count lines and characters up to it.
        std::size_t offset = std::min(parser_.problem_offset, input.size());
        // Example: in the bytes E2 82 41 the bad octet is at offset 2. The loop steps back over 82
        // to 1 and the test of E2 to 0, so the position is that of the broken character.
        if (parser_.problem && std::strcmp(parser_.problem, "invalid trailing UTF-8 octet") == 0) {
            // The offset is that of the bad octet: go back to the character's first one.
            while (offset > 0 && (static_cast<unsigned char>(input[offset - 1]) & 0xC0) == 0x80)
                --offset;
            if (offset > 0 && static_cast<unsigned char>(input[offset - 1]) >= 0xC0)
                --offset;
        }
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < offset; ++i) {
            const unsigned char c = static_cast<unsigned char>(input[i]);
            // CR LF is one line end, counted at its LF, while a lone CR ends a line by itself.
            // Continuation bytes add no column, so a two-byte letter moves the column by 1.
            if (c == '\n' || (c == '\r' && (i + 1 >= input.size() || input[i + 1] != '\n'))) {
                ++line;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
        }
        return what(position(line, column));
    }
    case YAML_SCANNER_ERROR:
    case YAML_PARSER_ERROR:
        // libyaml counts lines and columns from 0, the messages from 1.
        return what(position(parser_.problem_mark.line + 1, parser_.problem_mark.column + 1));
    default:
        return what("");
    }
}

Emitter::Emitter(std::string& out, std::string_view lineEnd, std::size_t limit)
    : out_(out), limit_(limit) {
    if (!yaml_emitter_initialize(&emitter_))
        throw std::bad_alloc();
    // libyaml holds on to this address and passes it to write, so the Emitter must stay where it
    // was built.
    yaml_emitter_set_output(&emitter_, &Emitter::write, this);
    yaml_emitter_set_encoding(&emitter_, YAML_UTF8_ENCODING);
    yaml_emitter_set_unicode(&emitter_, 1);
    yaml_emitter_set_indent(&emitter_, 2);
    yaml_emitter_set_width(&emitter_, 80);
    yaml_emitter_set_break(&emitter_, lineEnd == "\r\n" ? YAML_CRLN_BREAK
                                      : lineEnd == "\r" ? YAML_CR_BREAK
                                                        : YAML_LN_BREAK);
}

Emitter::~Emitter() {
    yaml_emitter_delete(&emitter_);
}

// limit_ bounds the whole of out_, including what it held before: with a limit of 100 and 90 bytes
// present, 10 more are taken, while 11 are refused with no part of them appended. Exceptions are
// caught here because they must not pass through libyaml's C code.
int Emitter::write(void* self, unsigned char* buffer, std::size_t size) {
    auto* e = static_cast<Emitter*>(self);
    if (e->out_.size() + size > e->limit_) {
        e->overflow_ = true;
        return 0;
    }
    try {
        e->out_.append(reinterpret_cast<const char*>(buffer), size);
    } catch (...) {
        e->failed_ = true;
        return 0;
    }
    return 1;
}

void Emitter::emit(Event& event) {
    if (yaml_emitter_emit(&emitter_, event.release()))
        return;
    // The flags set by write are looked at before libyaml's own problem text, which would tell of
    // a failed write but not of its cause. libyaml buffers its output, so a failure may show up at
    // a later event than the one whose text led to it.
    if (failed_ || emitter_.error == YAML_MEMORY_ERROR)
        throw std::bad_alloc();
    if (overflow_)
        throw ConfigError(messageText(Msg::YamlTooLargeRewritten));
    throw ConfigError(messageText(Msg::YamlCannotWrite, emitter_.problem
                                                            ? std::string(emitter_.problem)
                                                            : messageText(Msg::ReasonUnknown)));
}

} // namespace orvelin::yaml::detail
