#pragma once
// One place that sees every change the file layer makes to the file system, so that a
// test can make any one of them fail and check what the operation leaves behind; and
// every whole-file read, so that a test can count how often a step reads one file.

#include "workspace/messages/Message.h"

#include <filesystem>

namespace orvelin::faultinjection {

// For tests only. From this call on, the n-th change the file layer is about to make to
// the file system (n >= 1) fails with FileError, as a refusal of the system would, and
// every later change goes through; 0 switches it off. A change: a file (or temporary
// file) created or written, a rename or replace, a folder made, an entry removed,
// permission bits or attributes set.
void failChange(int n);

// For tests only. From this call on, the process is killed outright (SIGKILL on Linux,
// TerminateProcess on Windows) just before the n-th change the file layer is about to
// make (n >= 1), as a crash or a power cut would stop it; 0 switches it off.
void killAtChange(int n);

// How many changes the file layer has made (or refused) since the last failChange().
int changesCounted();

// Called by the file layer just before each change: counts it, and throws FileError with
// the message `action` ({1} the quoted path, {2} the reason: "accès refusé") when it is
// the one chosen by failChange().
void beforeChange(Msg action, const std::filesystem::path& path);

// For tests only. true: from this call on, counts the whole-file reads of the file
// layer (readFileBytes), file by file; false: stops and forgets. While nothing is
// counted a read pays one relaxed atomic load.
void countReads(bool on);

// How many times file (links followed) was read since countReads(true).
int readsCounted(const std::filesystem::path& file);

// Called by the file layer just before each whole-file read.
void beforeRead(const std::filesystem::path& file);

} // namespace orvelin::faultinjection
