#pragma once
// Owners of libyaml's parser, emitter and event objects. Internal to the YAML
// reader and writer: nothing outside src/workspace/yaml includes this header.

#include <yaml.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace orvelin::yaml::detail {

// A parser reading from a text that must outlive it.
class Parser {
public:
    explicit Parser(std::string_view input);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    yaml_parser_t* get() { return &parser_; }

    // The parser's last error as a short French text with its line and column.
    std::string errorText(std::string_view input) const;

private:
    yaml_parser_t parser_;
};

// One event, deleted when it goes out of scope unless handed to an emitter.
class Event {
public:
    Event() = default;
    ~Event() { reset(); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    yaml_event_t* get() { return &event_; }
    // Marks the event as filled by libyaml (parse or *_initialize succeeded).
    void filled() { live_ = true; }
    // The emitter takes the event over, whether it succeeds or fails.
    yaml_event_t* release() {
        live_ = false;
        return &event_;
    }
    void reset() {
        if (live_)
            yaml_event_delete(&event_);
        live_ = false;
    }

private:
    yaml_event_t event_{};
    bool live_ = false;
};

// An emitter writing into a string, in the layout the IDE configuration is written
// in: block style, two-space indentation, width 80, characters outside ASCII as
// themselves, lines ending with lineEnd ("\n", "\r\n" or "\r").
class Emitter {
public:
    Emitter(std::string& out, std::string_view lineEnd, std::size_t limit);
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;

    yaml_emitter_t* get() { return &emitter_; }

    // Hands the event to the emitter; throws ConfigError on failure.
    void emit(Event& event);

private:
    static int write(void* self, unsigned char* buffer, std::size_t size);

    yaml_emitter_t emitter_;
    std::string& out_;
    std::size_t limit_;
    bool overflow_ = false;
    bool failed_ = false;
};

} // namespace orvelin::yaml::detail
