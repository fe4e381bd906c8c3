// kreResourceFormat: header coding, name rules, soundness checks and inflating.
#include "resource/kreResourceFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include <zlib.h>

// The length is capped at ResourceMaxName, so a damaged NameLength never reads past NameChars.
std::string TkreResourceHeader::Name() const {
    return std::string(NameChars.data(), std::min<std::size_t>(NameLength, ResourceMaxName));
}

// Bytes 01 00 00 80 give 0x80000001, which reads as -2147483647: sizes can come out negative, and
// the fault checks catch that.
std::int32_t ReadLittleEndian32(const std::uint8_t* Bytes) {
    const std::uint32_t Value = std::uint32_t(Bytes[0]) | std::uint32_t(Bytes[1]) << 8 |
                                std::uint32_t(Bytes[2]) << 16 | std::uint32_t(Bytes[3]) << 24;
    return static_cast<std::int32_t>(Value);
}

// Writes two's complement bytes, the inverse of ReadLittleEndian32.
void WriteLittleEndian32(std::uint8_t* Bytes, std::int32_t Value) {
    const auto Bits = static_cast<std::uint32_t>(Value);
    for (int i = 0; i < 4; ++i)
        Bytes[i] = static_cast<std::uint8_t>(Bits >> (8 * i));
}

// The reserved bytes are copied too, so EncodeResourceHeader writes them back unchanged.
TkreResourceHeader DecodeResourceHeader(const TkreResourceHeaderBytes& Bytes) {
    TkreResourceHeader Header;
    Header.NameLength = Bytes[ResourceNameLengthAt];
    std::memcpy(Header.NameChars.data(), &Bytes[ResourceNameAt], ResourceMaxName);
    Header.Kind = Bytes[ResourceKindAt];
    std::memcpy(Header.Reserved1.data(), &Bytes[ResourceKindAt + 1], Header.Reserved1.size());
    Header.Size = ReadLittleEndian32(&Bytes[ResourceSizeAt]);
    Header.PackedSize = ReadLittleEndian32(&Bytes[ResourcePackedSizeAt]);
    std::memcpy(Header.Reserved2.data(), &Bytes[ResourcePackedSizeAt + 4], Header.Reserved2.size());
    Header.Compressed = Bytes[ResourceCompressedAt];
    std::memcpy(Header.Reserved3.data(), &Bytes[ResourceCompressedAt + 1], Header.Reserved3.size());
    return Header;
}

TkreResourceHeaderBytes EncodeResourceHeader(const TkreResourceHeader& Header) {
    // Zero-initialized, so bytes that no field covers are written as 0.
    TkreResourceHeaderBytes Bytes{};
    Bytes[ResourceNameLengthAt] = Header.NameLength;
    std::memcpy(&Bytes[ResourceNameAt], Header.NameChars.data(), ResourceMaxName);
    Bytes[ResourceKindAt] = Header.Kind;
    std::memcpy(&Bytes[ResourceKindAt + 1], Header.Reserved1.data(), Header.Reserved1.size());
    WriteLittleEndian32(&Bytes[ResourceSizeAt], Header.Size);
    WriteLittleEndian32(&Bytes[ResourcePackedSizeAt], Header.PackedSize);
    std::memcpy(&Bytes[ResourcePackedSizeAt + 4], Header.Reserved2.data(), Header.Reserved2.size());
    Bytes[ResourceCompressedAt] = Header.Compressed;
    std::memcpy(&Bytes[ResourceCompressedAt + 1], Header.Reserved3.data(), Header.Reserved3.size());
    return Bytes;
}

// Only 'a' to 'z' change; bytes above 0x7F stay as they are regardless of locale.
static char AsciiUpper(char C) {
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

// "Logo.JPG" matches "logo.jpg"; different lengths never match.
bool SameResourceName(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char X, char Y) { return AsciiUpper(X) == AsciiUpper(Y); });
}

// Backslashes are doubled so every escape reads one way. Bytes outside 0x20 to 0x7E become \xNN,
// so a newline shows as \x0A; five chars hold that and the terminator.
std::string PrintableResourceName(std::string_view Name) {
    std::string Text;
    for (const char C : Name) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte == '\\') {
            Text += "\\\\";
        } else if (Byte >= 0x20 && Byte < 0x7F) {
            Text += C;
        } else {
            char Escape[5];
            std::snprintf(Escape, sizeof Escape, "\\x%02X", Byte);
            Text += Escape;
        }
    }
    return Text;
}

// The checks run in order and the first fault is returned; an empty string means the header is
// sound.
std::string ResourceHeaderFault(const TkreResourceHeader& Header, std::int64_t BytesLeft) {
    if (Header.NameLength > ResourceMaxName)
        return "name length " + std::to_string(Header.NameLength) + " is more than " +
               std::to_string(ResourceMaxName);
    if (Header.Size < 0) return "Size " + std::to_string(Header.Size) + " is negative";
    // A stored entry never reads PackedSize, so whatever it holds there is no damage.
    if (Header.IsCompressed() && Header.PackedSize < 0)
        return "PackedSize " + std::to_string(Header.PackedSize) + " is negative";
    // With StoredSize 5000 and 1200 bytes left, the text ends "(1200 bytes left)". A negative
    // BytesLeft is shown as 0.
    if (Header.StoredSize() > BytesLeft)
        return "its " + std::to_string(Header.StoredSize()) + " data bytes run past the end of the file (" +
               std::to_string(std::max<std::int64_t>(BytesLeft, 0)) + " bytes left)";
    return {};
}

std::string ResourceEntryCountFault(std::int32_t EntryCount, std::int64_t FileSize) {
    if (EntryCount < 0) return "entry count " + std::to_string(EntryCount) + " is negative";
    // Every entry needs at least a header. A file with room for three headers and ten spare bytes
    // after ResourceFirstEntry gives Room 3, so a count of 4 is refused.
    const std::int64_t Room = std::max<std::int64_t>(FileSize - ResourceFirstEntry, 0) /
                              static_cast<std::int64_t>(ResourceHeaderSize);
    if (EntryCount > Room)
        return "entry count " + std::to_string(EntryCount) + " is more than the file can hold (at most " +
               std::to_string(Room) + ")";
    return {};
}

namespace {

// Owns a z_stream between inflateInit and inflateEnd.
class TInflater {
public:
    // When inflateInit fails, Ready stays false and the destructor skips inflateEnd.
    TInflater() { Ready = inflateInit(&Stream) == Z_OK; }
    ~TInflater() {
        if (Ready) inflateEnd(&Stream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    z_stream Stream{};
    bool Ready = false;
};

// Output starts near what the packed bytes plausibly inflate to and doubles from there, up to
// Size: a true Size costs a few reallocations at most, a false one costs nothing.
std::size_t FirstOutputSize(std::size_t Packed, std::size_t Size) {
    // Packed 100 and Size 10000 give 4096; Packed 5000 and Size 10000 give 10000.
    const std::size_t Guess = std::max<std::size_t>(Packed * 4, 4096);
    return std::min(Size, Guess);
}

} // namespace

// Done means exactly Size bytes came out. Short means the stream or the input ended first, and
// Corrupt means zlib rejected the data. A Size of 0 or less is Done at once with empty Output.
TkreInflateResult InflateResourceData(std::span<const std::uint8_t> Packed, std::int32_t Size,
                                      std::vector<std::uint8_t>& Output, std::string& Fault) {
    Output.clear();
    Fault.clear();
    const auto Wanted = static_cast<std::size_t>(std::max(Size, 0));
    if (Wanted == 0) return TkreInflateResult::Done;

    TInflater Inflater;
    // A failed inflateInit is treated as lack of memory.
    if (!Inflater.Ready) throw std::bad_alloc();
    z_stream& Z = Inflater.Stream;
    // zlib never writes through next_in; its interface just predates const.
    Z.next_in = const_cast<Bytef*>(Packed.data());
    Z.avail_in = static_cast<uInt>(Packed.size());

    // Clearing and shrinking leave a failed entry holding no buffer.
    auto Fail = [&](TkreInflateResult Result, std::string Text) {
        Output.clear();
        Output.shrink_to_fit();
        Fault = std::move(Text);
        return Result;
    };

    Output.resize(FirstOutputSize(Packed.size(), Wanted));
    for (;;) {
        const auto Before = Z.total_in + Z.total_out;
        // Re-pointed on every pass because resizing may move the buffer.
        Z.next_out = Output.data() + Z.total_out;
        Z.avail_out = static_cast<uInt>(Output.size() - Z.total_out);
        const int Status = inflate(&Z, Z_NO_FLUSH);
        // Checked before the status, so reaching Size counts as Done even if more data follows in
        // the stream.
        if (Z.total_out == Wanted) return TkreInflateResult::Done;
        if (Status == Z_MEM_ERROR) throw std::bad_alloc();
        if (Status == Z_DATA_ERROR || Status == Z_NEED_DICT || Status == Z_STREAM_ERROR)
            return Fail(TkreInflateResult::Corrupt, std::string("compressed data is corrupt (zlib: ") +
                                                        (Z.msg ? Z.msg : "no details") + ")");
        const std::string ShortText = "compressed data inflates to only " + std::to_string(Z.total_out) +
                                      " of " + std::to_string(Wanted) + " bytes";
        if (Status == Z_STREAM_END) return Fail(TkreInflateResult::Short, ShortText);
        if (Z.avail_out == 0) {
            // Growth never passes Wanted: 4096, then 8192, then 10000 for a Size of 10000.
            Output.resize(std::min(Wanted, Output.size() * 2));
            continue;
        }
        // Room for output is left, so inflate stopped for want of input: the packed bytes ended
        // inside the stream. Checking progress as well guarantees the loop always ends.
        if (Z.avail_in == 0 || Z.total_in + Z.total_out == Before)
            return Fail(TkreInflateResult::Short, ShortText);
    }
}
