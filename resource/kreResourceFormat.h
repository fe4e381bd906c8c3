// kreResourceFormat: the archive's byte layout and the rules shared by the reader, the writer
// and the krr tool: header fields, name comparison, the soundness checks of an entry header,
// and inflating a compressed entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The file starts with the magic (no length byte, no terminator) and the signed 32-bit entry
// count; the entries follow from ResourceFirstEntry on. All integers are little-endian.
inline constexpr std::string_view ResourceMagic = "kreResource1.00";
inline constexpr std::int64_t ResourceFirstEntry = 19; // the magic's length plus 4
inline constexpr std::size_t ResourceHeaderSize = 68;
inline constexpr std::size_t ResourceMaxName = 40;

// Offsets inside an entry header.
inline constexpr std::size_t ResourceNameLengthAt = 0;
inline constexpr std::size_t ResourceNameAt = 1;
inline constexpr std::size_t ResourceKindAt = 41;
inline constexpr std::size_t ResourceSizeAt = 48;
inline constexpr std::size_t ResourcePackedSizeAt = 52;
inline constexpr std::size_t ResourceCompressedAt = 64;

// Kinds the production uses; the reader treats every kind alike.
inline constexpr std::uint8_t ResourceKindBitmap = 1;
inline constexpr std::uint8_t ResourceKindJpeg = 2;
inline constexpr std::uint8_t ResourceKindData = 3;

using TkreResourceHeaderBytes = std::array<std::uint8_t, ResourceHeaderSize>;

// One entry header, field by field. The bytes the reader does not interpret are kept as they
// were stored, so that decoding and encoding again gives back the same 68 bytes.
struct TkreResourceHeader {
    std::uint8_t NameLength = 0;
    std::array<char, ResourceMaxName> NameChars{};
    std::uint8_t Kind = 0;
    std::array<std::uint8_t, 6> Reserved1{};
    std::int32_t Size = 0;       // bytes after inflating; the stored size when not compressed
    std::int32_t PackedSize = 0; // bytes stored when Compressed
    std::array<std::uint8_t, 8> Reserved2{};
    std::uint8_t Compressed = 0; // any value but 0: a zlib stream of PackedSize bytes follows
    std::array<std::uint8_t, 3> Reserved3{};

    // The name as stored; a damaged length above 40 yields the 40 stored characters.
    std::string Name() const;
    bool IsCompressed() const { return Compressed != 0; }
    // How many data bytes follow the header in the file.
    std::int64_t StoredSize() const { return IsCompressed() ? PackedSize : Size; }
};

TkreResourceHeader DecodeResourceHeader(const TkreResourceHeaderBytes& Bytes);
TkreResourceHeaderBytes EncodeResourceHeader(const TkreResourceHeader& Header);

std::int32_t ReadLittleEndian32(const std::uint8_t* Bytes);
void WriteLittleEndian32(std::uint8_t* Bytes, std::int32_t Value);

// Names match ignoring the case of the ASCII letters a-z only; every other byte (0xF6 and the
// like) compares exactly.
bool SameResourceName(std::string_view A, std::string_view B);

// The name with backslashes, control characters and non-ASCII bytes written as escapes
// (\\, \xNN), so that a name of any bytes shows as one readable token.
std::string PrintableResourceName(std::string_view Name);

// What is wrong with a header whose data would take StoredSize bytes of the BytesLeft that follow
// it in the file; empty when the header is sound. Only the fields the reader uses are checked.
std::string ResourceHeaderFault(const TkreResourceHeader& Header, std::int64_t BytesLeft);

// What is wrong with an entry count for a file of FileSize bytes; empty when it is sound. A count
// is never trusted beyond what the file can hold: every entry takes at least its header.
std::string ResourceEntryCountFault(std::int32_t EntryCount, std::int64_t FileSize);

enum class TkreInflateResult {
    Done,    // Output holds exactly Size bytes
    Short,   // the stream ended, or its bytes ran out, before Size bytes came out
    Corrupt, // zlib refused the stream
};

// Inflates the complete zlib stream Packed until Size bytes have come out; whatever the stream
// holds beyond them is not looked at. Output grows with what actually comes out, so a damaged
// Size never allocates more than the stream can produce. Fault receives zlib's or our own words.
TkreInflateResult InflateResourceData(std::span<const std::uint8_t> Packed, std::int32_t Size,
                                      std::vector<std::uint8_t>& Output, std::string& Fault);
