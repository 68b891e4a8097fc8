// Stands in for the Arduino IDE in the tests. At start it appends one record of what it
// was given (ide_record.h) to the file named by ORVELIN_FAKE_IDE_RECORD: each argument,
// and the text of the configuration file named by ORVELIN_FAKE_IDE_CONFIG as it found
// it. With ORVELIN_FAKE_IDE_STAY=N it then stays running for N seconds, like an IDE left
// open.

#include "ide_record.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using orvelin::fake::appendField;

int main(int argc, char* argv[]) {
    std::string record = "run\n";
    for (int i = 1; i < argc; ++i)
        appendField(record, "arg", argv[i]);
    // Whatever is at the configuration's place (nothing, a folder, an unreadable file),
    // the start is recorded.
    const char* config = std::getenv("ORVELIN_FAKE_IDE_CONFIG");
    std::string text;
    bool read = false;
    if (config && *config) {
        // The C++ library throws when a read fails (a folder, say).
        try {
            std::ifstream in(config, std::ios::binary);
            if (in) {
                text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                read = !in.bad();
            }
        } catch (const std::exception&) {
            read = false;
        }
    }
    if (read)
        appendField(record, "config", text);
    else
        appendField(record, "noconfig", "");
    record += "end\n";

    if (const char* path = std::getenv("ORVELIN_FAKE_IDE_RECORD"); path && *path) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
        out.flush();
        if (!out)
            return 2;
    }

    if (const char* stay = std::getenv("ORVELIN_FAKE_IDE_STAY"); stay && *stay) {
        const long seconds = std::strtol(stay, nullptr, 10);
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
    return 0;
}
