#pragma once
// The tests' driver program (tests/guarantee/driver/orvelin_operation.cpp), found beside
// the test program, started as a process of its own with the test's environment (the
// world's), its output in a file.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace orvelin::guarantee {

namespace fs = std::filesystem;

fs::path driverExecutable();

struct DriverResult {
    bool killed = false; // ended by a kill (SIGKILL; on Windows exit code 137)
    int exitCode = -1;   // otherwise its exit code (-1: stopped by the test, too slow)
    std::string output;  // what it printed
    // The last line it printed: the outcome (the lines before are the core's trace).
    std::string line() const;
};

class DriverProcess {
public:
    // Starts the driver with args; what it prints goes to `output`.
    DriverProcess(const std::vector<std::string>& args, fs::path output);
    // A driver still running is stopped.
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Waits for it to end, at most `limit` (it is stopped then, and exitCode is -1).
    DriverResult wait(std::chrono::milliseconds limit = std::chrono::minutes(2));
    // What it printed so far.
    std::string output() const;

private:
    fs::path output_;
    bool ended_ = false;
#ifdef _WIN32
    void* process_ = nullptr;
#else
    int pid_ = -1;
#endif
};

// Starts the driver and waits for it.
DriverResult runDriver(const std::vector<std::string>& args, const fs::path& output);

} // namespace orvelin::guarantee
