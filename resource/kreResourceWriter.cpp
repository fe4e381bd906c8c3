// kreResourceWriter: laying out entries and writing the archive file.
#include "resource/kreResourceWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include <unistd.h>
#include <zlib.h>

#include "resource/kreResourceError.h"

namespace {

// The header's sizes are signed 32-bit, so 2147483647 is the largest an entry may declare.
constexpr std::size_t MaxSize = std::numeric_limits<std::int32_t>::max();

std::int32_t CheckedSize(std::size_t Size, const std::string& Name) {
    if (Size > MaxSize)
        throw std::invalid_argument("entry \"" + PrintableResourceName(Name) + "\" is larger than " +
                                    std::to_string(MaxSize) + " bytes");
    return static_cast<std::int32_t>(Size);
}

// Stored is the number of bytes written after the header: the zlib length when compressed, the raw
// size otherwise.
TkreResourceHeader HeaderOf(const TkreResourceItem& Item, std::size_t Stored) {
    // NameLength is one byte and NameChars holds 40, so longer names are refused rather than cut;
    // unused name bytes stay zero.
    if (Item.Name.size() > ResourceMaxName)
        throw std::invalid_argument("entry name \"" + PrintableResourceName(Item.Name) +
                                    "\" is longer than " + std::to_string(ResourceMaxName) + " bytes");
    TkreResourceHeader Header;
    Header.NameLength = static_cast<std::uint8_t>(Item.Name.size());
    std::memcpy(Header.NameChars.data(), Item.Name.data(), Item.Name.size());
    Header.Kind = Item.Kind;
    Header.Size = CheckedSize(Item.Data.size(), Item.Name);
    // Only a compressed entry's PackedSize is read; a stored entry gets zero there, like every
    // other byte the reader does not interpret.
    Header.PackedSize = Item.Compressed ? CheckedSize(Stored, Item.Name) : 0;
    Header.Compressed = Item.Compressed ? 1 : 0;
    return Header;
}

struct TFileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
};

} // namespace

std::vector<std::uint8_t> DeflateResourceData(std::span<const std::uint8_t> Data) {
    // compressBound gives the worst-case output for one call; compress2 then lowers PackedSize to
    // the real length, and the resize trims to it.
    uLongf PackedSize = compressBound(static_cast<uLong>(Data.size()));
    std::vector<std::uint8_t> Packed(PackedSize);
    const int Status = compress2(Packed.data(), &PackedSize, Data.data(), static_cast<uLong>(Data.size()),
                                 Z_BEST_COMPRESSION);
    if (Status == Z_MEM_ERROR) throw std::bad_alloc();
    if (Status != Z_OK) throw std::runtime_error("zlib could not compress (" + std::to_string(Status) + ")");
    Packed.resize(PackedSize);
    return Packed;
}

std::vector<std::uint8_t> BuildResourceArchive(std::span<const TkreResourceItem> Items) {
    std::vector<std::uint8_t> Archive(ResourceMagic.begin(), ResourceMagic.end());
    // Growing to 19 bytes leaves four zero bytes after the magic for the count written next.
    Archive.resize(ResourceFirstEntry);
    WriteLittleEndian32(&Archive[ResourceMagic.size()], CheckedSize(Items.size(), "(count)"));
    for (const TkreResourceItem& Item : Items) {
        const std::vector<std::uint8_t> Packed =
            Item.Compressed ? DeflateResourceData(Item.Data) : std::vector<std::uint8_t>();
        // A reference avoids copying a stored item's data.
        const std::vector<std::uint8_t>& Stored = Item.Compressed ? Packed : Item.Data;
        const TkreResourceHeaderBytes Header = EncodeResourceHeader(HeaderOf(Item, Stored.size()));
        Archive.insert(Archive.end(), Header.begin(), Header.end());
        Archive.insert(Archive.end(), Stored.begin(), Stored.end());
    }
    return Archive;
}

void SaveResourceArchive(const std::string& FileName, std::span<const TkreResourceItem> Items) {
    const std::vector<std::uint8_t> Archive = BuildResourceArchive(Items);
    const std::string Temporary = FileName + ".partial";
    {
        std::unique_ptr<std::FILE, TFileCloser> File(std::fopen(Temporary.c_str(), "wb"));
        if (!File) throw TkreFileError(Temporary, errno);
        const bool Written = std::fwrite(Archive.data(), 1, Archive.size(), File.get()) == Archive.size();
        // errno is saved straight after fwrite because the fclose below may overwrite it.
        const int WriteError = errno;
        // release() passes the FILE to fclose so the deleter does not close it a second time; a
        // failing fclose counts as a failed write, since buffered bytes may not have reached the
        // file.
        if (!Written || std::fclose(File.release()) != 0) {
            const int Code = Written ? errno : WriteError;
            std::remove(Temporary.c_str());
            throw TkreFileError(FileName, Code);
        }
    }
    // On failure the temporary file is removed and any earlier file under FileName is left as it
    // was.
    if (std::rename(Temporary.c_str(), FileName.c_str()) != 0) {
        const int Code = errno;
        std::remove(Temporary.c_str());
        throw TkreFileError(FileName, Code);
    }
}
