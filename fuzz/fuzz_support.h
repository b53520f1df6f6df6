#pragma once
// What every fuzz target shares: a scratch folder of its own, a quiet log and
// one OpenCV thread, set up by the LLVMFuzzerInitialize defined here.
//
// The readers under test take a path, so each input is written to one reused
// file in a folder made for this process under $TMPDIR (else /dev/shm, else
// the system's temporary folder), removed when the process exits normally. The
// log goes to that folder too, switched off.
//
// Single-threaded, as libFuzzer calls its targets.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace orvanta::fuzz {

// The process's scratch folder (made on first use).
const std::filesystem::path& scratch_folder();

// Writes the bytes to `name` inside the scratch folder, replacing what it
// held, and returns its path.
std::string write_scratch_file(const std::string& name, const uint8_t* data, size_t size);

// Stops the run with a message when an invariant of the code under test does
// not hold; libFuzzer reports it as a crash and keeps the input.
[[noreturn]] void fail(const std::string& what);

}  // namespace orvanta::fuzz
