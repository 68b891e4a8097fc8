#pragma once
// IDE configurations for the benchmarks: a typical one (~1 kB) and generated ones of a
// given size, as a long-used IDE file grows: a long list of package URLs and many board
// profiles in the IDE's own key order, with the usual mix of texts, quoted digits,
// booleans, numbers and long folded notes.

#include <cstddef>
#include <cstdio>
#include <string>

namespace orvelin::bench {

inline const char* const kTypical = R"(board_manager:
  additional_urls:
  - https://arduino.esp8266.com/stable/package_esp8266com_index.json
  - https://raw.githubusercontent.com/espressif/arduino-esp32/gh-pages/package_esp32_index.json
daemon:
  port: "50051"
directories:
  data: C:\Users\Jérôme\AppData\Local\Arduino15
  downloads: C:\Users\Jérôme\AppData\Local\Arduino15\staging
  user: C:\Users\Jérôme\Documents\Arduino
  builtin:
    libraries: C:\Users\Jérôme\AppData\Local\Arduino15\libraries
library:
  enable_unsafe_install: false
logging:
  file: ""
  format: text
  level: info
metrics:
  addr: :9090
  enabled: true
output:
  no_color: false
sketch:
  always_export_binaries: false
updater:
  enable_notification: true
build_cache:
  compilations_before_purge: 10
  ttl: 720h0m0s
network:
  proxy: ""
  user_agent_ext: ""
locale: fr
)";

// A configuration of about `bytes` bytes: the typical one, a long list of package
// URLs and many board profiles in the IDE's own key order, with the usual mix of
// texts, quoted digits, booleans, numbers and long folded notes.
inline std::string generated(std::size_t bytes) {
    std::string text = kTypical;
    text += "extra_urls:\n";
    std::size_t i = 0;
    char line[512];
    while (text.size() < bytes / 4) {
        std::snprintf(
            line, sizeof line,
            "- https://downloads.example.com/boards/vendor%zu/package_vendor%zu_index.json\n", i,
            i);
        text += line;
        ++i;
    }
    text += "profiles:\n";
    for (i = 0; text.size() < bytes; ++i) {
        std::snprintf(line, sizeof line,
                      "  profil_%zu:\n"
                      "    fqbn: esp32:esp32:esp32s3:CDCOnBoot=cdc,PartitionScheme=huge_app\n"
                      "    port: COM%zu\n"
                      "    speed: \"%zu\"\n"
                      "    verbose: %s\n"
                      "    retries: %zu\n"
                      "    ratio: %zu.25\n"
                      "    libraries:\n"
                      "    - Adafruit NeoPixel (1.12.%zu)\n"
                      "    - ArduinoJson (7.0.%zu)\n"
                      "    notes: Programme de démonstration numéro %zu, téléversé chaque matin "
                      "sur la carte de l'atelier ; voir la documentation jointe dans Docs.\n",
                      i, i % 20, 9600 * (1 + i % 12), i % 2 ? "yes" : "no", i % 7, i, i % 5, i % 9,
                      i);
        text += line;
    }
    return text;
}

} // namespace orvelin::bench
