#pragma once
// Board versions and a program in the shapes the IDE and arduino-cli leave on disk, for
// the tests of build profiles: packages/<vendor>/hardware/<arch>/<version>/ with
// boards.txt and installed.json, library_index.json beside packages/, and a program
// with its copy of the configuration, two sketch folders and its own libraries/.
// Header only and Qt-free: the core tests (Linux and Windows) and the window tests use it.

#include <functional>
#include <string>
#include <string_view>

namespace orvelin::test {

// Where the files go: makeFile(relative, bytes) writes one under the world's root and
// returns its path; makeDir makes a folder and returns its path; text(relative) is a
// path under the root as text.
struct ProfileWorldFiles {
    std::function<std::string(std::string_view, std::string_view)> makeFile;
    std::function<std::string(std::string_view)> makeDir;
    std::function<std::string(std::string_view)> text;
};

inline constexpr std::string_view kEsp32IndexUrl =
    "https://espressif.github.io/arduino-esp32/package_esp32_index.json";
inline constexpr std::string_view kSparkFunIndexUrl =
    "https://raw.githubusercontent.com/sparkfun/Arduino_Boards/main/IDE_Board_Manager/"
    "package_sparkfun_index.json";

// installed.json as arduino-cli writes it beside a platform it installed: the package
// the platform came from, with the index it was read from.
inline std::string installedJson(std::string_view vendor, std::string_view arch,
                                 std::string_view version, std::string_view url) {
    std::string out = "{\n  \"packages\": [\n    {\n      \"name\": \"" + std::string(vendor) +
                      "\",\n      \"maintainer\": \"" + std::string(vendor) +
                      "\",\n      \"websiteURL\": \"https://example.org/\",\n";
    if (!url.empty())
        out += "      \"Url\": \"" + std::string(url) + "\",\n";
    out += "      \"email\": \"\",\n      \"platforms\": [\n        {\n          \"name\": \"" +
           std::string(arch) + " boards\",\n          \"architecture\": \"" + std::string(arch) +
           "\",\n          \"version\": \"" + std::string(version) +
           "\",\n          \"category\": \"Contributed\",\n          \"url\": "
           "\"https://example.org/" +
           std::string(arch) + "-" + std::string(version) +
           ".zip\",\n          \"archiveFileName\": \"" + std::string(arch) + "-" +
           std::string(version) +
           ".zip\",\n          \"checksum\": \"SHA-256:00\",\n          \"size\": \"1\",\n"
           "          \"boards\": [],\n          \"toolsDependencies\": [],\n"
           "          \"help\": {\n            \"online\": \"\"\n          }\n        }\n"
           "      ],\n      \"tools\": [],\n      \"help\": {\n        \"online\": \"\"\n      }\n"
           "    }\n  ],\n  \"IsTrusted\": false\n}\n";
    return out;
}

// Cartes/esp32-2.0.14 (Espressif, its own index) and Cartes/avr-1.8.6 (Arduino's AVR
// from Arduino's default index, and SparkFun's AVR boards, whose Pro Micro builds with
// Arduino's core), both with a library index listing Servo 1.2.1; the program Robot in
// Applis/ on avr-1.8.6, with Docs/Robot_v1 and Docs/Robot_v2, and the libraries Servo
// 1.2.1 (in the index) and MaLib 0.1.0 (in no index).
inline void makeProfileWorld(const ProfileWorldFiles& w, std::string_view programVersion = "avr-1.8.6") {
    const std::string esp = "Cartes/esp32-2.0.14/packages/esp32/hardware/esp32/2.0.14/";
    w.makeFile(esp + "boards.txt",
               "# Espressif ESP32 boards\n"
               "menu.UploadSpeed=Upload Speed\n"
               "\n"
               "esp32.name=ESP32 Dev Module\n"
               "esp32.upload.tool=esptool_py\n"
               "esp32.build.core=esp32\n"
               "esp32.menu.UploadSpeed.921600=921600\n"
               "esp32s3.name=ESP32S3 Dev Module\n"
               "esp32s3.build.core=esp32\n");
    w.makeFile(esp + "installed.json", installedJson("esp32", "esp32", "2.0.14", kEsp32IndexUrl));
    const std::string avr = "Cartes/avr-1.8.6/packages/arduino/hardware/avr/1.8.6/";
    w.makeFile(avr + "boards.txt",
               "menu.cpu=Processor\r\n"
               "uno.name=Arduino Uno\r\n"
               "uno.vid.0=0x2341\r\n"
               "uno.build.core=arduino\r\n"
               "mega.name=Arduino Mega or Mega 2560\r\n"
               "mega.build.core=arduino\r\n");
    w.makeFile(avr + "installed.json",
               installedJson("arduino", "avr", "1.8.6",
                             "https://downloads.arduino.cc/packages/package_index.json"));
    const std::string sparkfun = "Cartes/avr-1.8.6/packages/SparkFun/hardware/avr/1.1.13/";
    w.makeFile(sparkfun + "boards.txt",
               "promicro.name=SparkFun Pro Micro\n"
               "promicro.build.core=arduino:arduino\n"
               "promicro.build.variant=promicro\n");
    w.makeFile(sparkfun + "installed.json",
               installedJson("SparkFun", "avr", "1.1.13", kSparkFunIndexUrl));
    const std::string index = "{\n  \"libraries\": [\n"
                              "    {\n      \"name\": \"Servo\",\n      \"version\": \"1.1.8\",\n"
                              "      \"author\": \"Michael Margolis, Arduino\",\n"
                              "      \"url\": \"https://example.org/Servo-1.1.8.zip\"\n    },\n"
                              "    {\n      \"name\": \"Servo\",\n      \"version\": \"1.2.1\",\n"
                              "      \"author\": \"Michael Margolis, Arduino\",\n"
                              "      \"url\": \"https://example.org/Servo-1.2.1.zip\"\n    }\n"
                              "  ]\n}\n";
    w.makeFile("Cartes/esp32-2.0.14/library_index.json", index);
    w.makeFile("Cartes/avr-1.8.6/library_index.json", index);

    w.makeFile("Applis/Robot/arduino-cli.yaml",
               "board_manager:\n  additional_urls: []\ndirectories:\n  data: " +
                   w.text("Cartes/" + std::string(programVersion)) +
                   "\n  user: " + w.text("Applis/Robot") + "\n");
    w.makeFile("Applis/Robot/Docs/Robot_v1/Robot_v1.ino", "//Robot_v1.ino\n");
    w.makeFile("Applis/Robot/Docs/Robot_v2/Robot_v2.ino", "//Robot_v2.ino\n");
    w.makeFile("Applis/Robot/libraries/Servo/library.properties",
               "name=Servo\nversion=1.2.1\nauthor=Michael Margolis, Arduino\n");
    w.makeFile("Applis/Robot/libraries/MaLib/library.properties", "name=MaLib\nversion=0.1.0\n");
    w.makeDir("Applis/Robot/libraries/MaLib/src");
}

} // namespace orvelin::test
