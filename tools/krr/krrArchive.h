// krr: reading a whole file, and walking an archive's headers for list and extract.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resource/kreResourceFormat.h"

// The file's bytes; raises TkreFileError ("FILE: reason") when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& FileName);

// Writes Bytes to FileName; raises TkreFileError when that fails.
void WriteWholeFile(const std::string& FileName, const std::vector<std::uint8_t>& Bytes);

struct TKrrArchive {
    std::vector<TkreResourceHeader> Entries; // the sound headers, in stored order
    // What stopped the walk early, naming the entry, or a damaged entry count (the entries lying
    // wholly inside the file are then still all found); empty when neither.
    std::string Fault;
};

// Walks the headers with the same checks as the program's reader. Raises std::runtime_error
// when the file is no archive at all.
TKrrArchive ScanArchive(const std::string& FileName, const std::vector<std::uint8_t>& Bytes);
