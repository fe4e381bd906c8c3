// kreResourceWriter: builds archives for the krr tool, the asset build and the tests. The program
// itself only reads archives and does not link this.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "resource/kreResourceFormat.h"

struct TkreResourceItem {
    std::string Name; // 0 to 40 bytes, stored as given
    std::uint8_t Kind = ResourceKindData;
    bool Compressed = true; // stored as a complete zlib stream
    std::vector<std::uint8_t> Data;
};

// The archive's bytes: the magic, the count, then each item's 68-byte header and data in the
// given order. Bytes the reader does not interpret are zero. Raises std::invalid_argument for a
// name longer than 40 bytes or data beyond the format's 32-bit sizes.
std::vector<std::uint8_t> BuildResourceArchive(std::span<const TkreResourceItem> Items);

// Writes the archive to FileName through a temporary file beside it, so that a failed write
// never leaves half an archive under the name. Raises TkreFileError when the file cannot be
// written.
void SaveResourceArchive(const std::string& FileName, std::span<const TkreResourceItem> Items);

// A complete zlib stream (header, deflate data, Adler-32) of Data at the best compression level;
// the same bytes in give the same bytes out.
std::vector<std::uint8_t> DeflateResourceData(std::span<const std::uint8_t> Data);
