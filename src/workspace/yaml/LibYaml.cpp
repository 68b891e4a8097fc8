#include "workspace/yaml/LibYaml.h"

#include "workspace/yaml/ConfigError.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace orvelin::yaml::detail {
namespace {

// libyaml's descriptions of what went wrong, in French.
const char* frenchProblem(const char* problem) {
    static const std::pair<const char*, const char*> table[] = {
        {"block sequence entries are not allowed in this context",
         "élément de liste « - » mal placé"},
        {"control characters are not allowed", "caractère de contrôle interdit"},
        {"could not find expected ':'", "« : » attendu"},
        {"did not find expected ',' or ']'", "« , » ou « ] » attendu"},
        {"did not find expected ',' or '}'", "« , » ou « } » attendu"},
        {"did not find expected '-' indicator", "élément de liste « - » attendu"},
        {"did not find expected <document start>", "début de document attendu"},
        {"did not find expected alphabetic or numeric character", "lettre ou chiffre attendu"},
        {"did not find expected comment or line break", "commentaire ou fin de ligne attendu"},
        {"did not find expected hexdecimal number", "chiffre hexadécimal attendu"},
        {"did not find expected key", "clé attendue"},
        {"did not find expected node content", "valeur attendue"},
        {"did not find expected whitespace or line break", "espace ou fin de ligne attendu"},
        {"found a tab character that violates indentation", "tabulation dans l'indentation"},
        {"found a tab character where an indentation space is expected",
         "tabulation dans l'indentation"},
        {"found character that cannot start any token", "caractère inattendu"},
        {"found duplicate %TAG directive", "directive %TAG en double"},
        {"found duplicate %YAML directive", "directive %YAML en double"},
        {"found incompatible YAML document", "version de YAML non prise en charge"},
        {"found invalid Unicode character escape code", "code de caractère invalide"},
        {"found undefined tag handle", "préfixe d'étiquette non défini"},
        {"found unexpected ':'", "« : » inattendu"},
        {"found unexpected document indicator", "marque de document inattendue"},
        {"found unexpected end of stream", "fin de texte inattendue"},
        {"found unknown escape character", "séquence d'échappement inconnue"},
        {"incomplete UTF-8 octet sequence", "texte non UTF-8"},
        {"input is too long", "texte trop long"},
        {"invalid Unicode character", "texte non UTF-8"},
        {"invalid leading UTF-8 octet", "texte non UTF-8"},
        {"invalid length of a UTF-8 sequence", "texte non UTF-8"},
        {"invalid trailing UTF-8 octet", "texte non UTF-8"},
        {"mapping keys are not allowed in this context", "clé mal placée"},
        {"mapping values are not allowed in this context", "« : » mal placé"},
    };
    if (!problem)
        return "syntaxe invalide";
    for (const auto& [english, french] : table)
        if (std::strcmp(problem, english) == 0)
            return french;
    return nullptr;
}

std::string position(std::size_t line, std::size_t column) {
    return " (ligne " + std::to_string(line) + ", colonne " + std::to_string(column) + ")";
}

} // namespace

Parser::Parser(std::string_view input) {
    if (!yaml_parser_initialize(&parser_))
        throw std::bad_alloc();
    yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(input.data()),
                                 input.size());
}

Parser::~Parser() {
    yaml_parser_delete(&parser_);
}

std::string Parser::errorText(std::string_view input) const {
    const char* french = frenchProblem(parser_.problem);
    std::string what = "YAML invalide : ";
    if (french)
        what += french;
    else
        what += std::string("syntaxe invalide (") + parser_.problem + ")";
    switch (parser_.error) {
    case YAML_MEMORY_ERROR:
        throw std::bad_alloc();
    case YAML_READER_ERROR: {
        // The reader tells a byte offset: count lines and characters up to it.
        std::size_t offset = std::min(parser_.problem_offset, input.size());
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
            if (c == '\n' || (c == '\r' && (i + 1 >= input.size() || input[i + 1] != '\n'))) {
                ++line;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
        }
        return what + position(line, column);
    }
    case YAML_SCANNER_ERROR:
    case YAML_PARSER_ERROR:
        return what + position(parser_.problem_mark.line + 1, parser_.problem_mark.column + 1);
    default:
        return what;
    }
}

Emitter::Emitter(std::string& out, std::string_view lineEnd, std::size_t limit)
    : out_(out), limit_(limit) {
    if (!yaml_emitter_initialize(&emitter_))
        throw std::bad_alloc();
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
    if (failed_ || emitter_.error == YAML_MEMORY_ERROR)
        throw std::bad_alloc();
    if (overflow_)
        throw ConfigError("configuration trop volumineuse une fois réécrite");
    throw ConfigError(std::string("écriture YAML impossible : ") +
                      (emitter_.problem ? emitter_.problem : "erreur inconnue"));
}

} // namespace orvelin::yaml::detail
