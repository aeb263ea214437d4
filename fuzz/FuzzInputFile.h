// The current fuzz input as a file, for code that only reads files by path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A path that reads as the bytes last given to setFuzzInputFile.
const std::string& fuzzInputPath();

// Replaces the file's content with the bytes.
void setFuzzInputFile(const uint8_t* data, size_t size);
