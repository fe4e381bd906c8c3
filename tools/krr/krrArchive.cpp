// krr: whole-file reads and writes, and the header walk.
#include "tools/krr/krrArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>

#include <sys/stat.h>

#include "resource/kreResourceError.h"

namespace {

// Deleter for TFile, so every early throw below still closes the stream that fopen opened.
struct TFileCloser {
    void operator()(std::FILE* File) const { std::fclose(File); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& FileName) {
    TFile File(std::fopen(FileName.c_str(), "rb"));
    if (!File) throw TkreFileError(FileName, errno);
    struct stat Info {};
    if (fstat(fileno(File.get()), &Info) != 0) throw TkreFileError(FileName, errno);
    // A directory is refused up front with EISDIR rather than left to the read loop.
    if (S_ISDIR(Info.st_mode)) throw TkreFileError(FileName, EISDIR);
    std::vector<std::uint8_t> Bytes;
    // Reads in 64 KiB chunks until a short read, which means end of file or an error; a file of
    // exactly 128 KiB takes a third read that returns 0 bytes.
    std::uint8_t Chunk[64 * 1024];
    for (;;) {
        const std::size_t Got = std::fread(Chunk, 1, sizeof Chunk, File.get());
        Bytes.insert(Bytes.end(), Chunk, Chunk + Got);
        if (Got < sizeof Chunk) break;
    }
    // A short read caused by an error rather than by end of file is told apart here.
    if (std::ferror(File.get())) throw TkreFileError(FileName, errno);
    return Bytes;
}

void WriteWholeFile(const std::string& FileName, const std::vector<std::uint8_t>& Bytes) {
    TFile File(std::fopen(FileName.c_str(), "wb"));
    if (!File) throw TkreFileError(FileName, errno);
    // Skipped for an empty vector, so an empty file is still created, because "wb" truncates on
    // open.
    if (!Bytes.empty() && std::fwrite(Bytes.data(), 1, Bytes.size(), File.get()) != Bytes.size())
        throw TkreFileError(FileName, errno);
    // release() hands the stream to fclose so that its result can be checked, because buffered
    // data may only be flushed there; TFile then holds nothing and does not close it a second
    // time.
    if (std::fclose(File.release()) != 0) throw TkreFileError(FileName, errno);
}

TKrrArchive ScanArchive(const std::string& FileName, const std::vector<std::uint8_t>& Bytes) {
    const auto FileSize = static_cast<std::int64_t>(Bytes.size());
    // Anything shorter than the magic, or with other leading bytes, is no archive at all and
    // raises instead of filling Fault.
    if (Bytes.size() < ResourceMagic.size() ||
        std::string_view(reinterpret_cast<const char*>(Bytes.data()), ResourceMagic.size()) != ResourceMagic)
        throw std::runtime_error(FileName + ": not a resource archive (it does not begin with \"" +
                                 std::string(ResourceMagic) + "\")");
    TKrrArchive Archive;
    // The magic is present but the count field is cut off: the result is an empty archive with a
    // fault, so list can still report it.
    if (FileSize < ResourceFirstEntry) {
        Archive.Fault = FileName + ": entry count cut off by the end of the file";
        return Archive;
    }
    // As the reader does: the entries a sound count states must all be there, and nothing behind
    // them is taken; for a damaged count every entry lying wholly inside the file is taken.
    const std::int32_t Count = ReadLittleEndian32(&Bytes[ResourceMagic.size()]);
    // The count is judged against the file size; an empty result means the count is sound.
    const std::string CountFault = ResourceEntryCountFault(Count, FileSize);
    const bool CountDamaged = !CountFault.empty();
    // With a damaged count no entry counts as stated, so the loop takes entries until one no
    // longer fits and never records a per-entry fault.
    const std::int32_t Stated = CountDamaged ? 0 : Count;
    if (CountDamaged) Archive.Fault = FileName + ": " + CountFault;
    std::int64_t Position = ResourceFirstEntry;
    // Index starts at 1 to match the entry numbers in messages.
    for (std::int64_t Index = 1;; ++Index) {
        const bool IsStated = Index <= Stated;
        // A sound count stops exactly after Stated entries, ignoring any bytes behind them.
        if (!IsStated && !CountDamaged) break;
        if (FileSize - Position < static_cast<std::int64_t>(ResourceHeaderSize)) {
            if (IsStated)
                Archive.Fault =
                    FileName + ": entry " + std::to_string(Index) + ": header cut off by the end of the file";
            break;
        }
        TkreResourceHeaderBytes Raw;
        std::copy_n(Bytes.begin() + Position, Raw.size(), Raw.begin());
        Position += static_cast<std::int64_t>(Raw.size());
        const TkreResourceHeader Header = DecodeResourceHeader(Raw);
        // The header is checked against the bytes left after it, so an entry whose stored data
        // runs past the end stops the walk here.
        if (const std::string Fault = ResourceHeaderFault(Header, FileSize - Position); !Fault.empty()) {
            if (IsStated)
                Archive.Fault = FileName + ": entry " + std::to_string(Index) + " (\"" +
                                PrintableResourceName(Header.Name()) + "\"): " + Fault;
            break;
        }
        Archive.Entries.push_back(Header);
        // Skips the stored data, which the check above has already found to fit, so Position stays
        // inside the file.
        Position += Header.StoredSize();
    }
    return Archive;
}
