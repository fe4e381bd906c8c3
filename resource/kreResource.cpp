// kreResource: opening the archive, finding entries by name and loading their data.
#include "resource/kreResource.h"

#include <cerrno>
#include <span>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const NotResourceText = "Not kre resource file! (Open/Load)";
const char* const NotFoundText = " resource not found! (ReadByName, ReadByNumber)";

void ReleaseData(TkreResourceEntry& Entry) {
    std::vector<std::uint8_t>().swap(Entry.Data);
}

} // namespace

bool TkreResource::Open(const std::string& Name) {
    if (Stream) return true;
    EntryCount = 0;
    StatedCount = 0;
    CountDamaged = false;
    Readable = false;
    EntryIndex = 0;
    FileName = Name;
    ArchiveFault.clear();
    Position = 0;

    // Reading never locks other programs out of the file on Linux, as the archive wants.
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever; the type is checked
    // before anything is read.
    const int Descriptor = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Descriptor < 0) throw TkreFileError(FileName, errno);
    std::unique_ptr<std::FILE, TFileCloser> File(fdopen(Descriptor, "rb"));
    if (!File) {
        const int Code = errno;
        ::close(Descriptor);
        throw TkreFileError(FileName, Code);
    }
    struct stat Info {};
    if (fstat(Descriptor, &Info) != 0) throw TkreFileError(FileName, errno);
    // A folder opens for reading but yields no bytes; say so instead of calling it a wrong magic.
    if (S_ISDIR(Info.st_mode)) throw TkreFileError(FileName, EISDIR);
    // The reader seeks from entry to entry: a pipe, a socket or a device cannot be read so.
    if (!S_ISREG(Info.st_mode)) throw TkreFileError(FileName, ESPIPE, "not a regular file");
    FileSize = Info.st_size;
    Identity = FileIdentityOf(Info);
    Stream = std::move(File);

    char Magic[ResourceMagic.size()];
    if (!ReadBytes(Magic, sizeof Magic) || std::string_view(Magic, sizeof Magic) != ResourceMagic) {
        ErrorText = NotResourceText;
        return false;
    }
    std::uint8_t Count[4];
    if (!ReadBytes(Count, sizeof Count)) {
        // Too short to hold even the count: there is no entry to find.
        ArchiveFault = FileName + ": entry count cut off by the end of the file (Open/Load)";
        ErrorText = ArchiveFault;
        return false;
    }
    EntryCount = ReadLittleEndian32(Count);
    Readable = true;
    // A sound count, also 0 or one smaller than the entries present, is the whole archive: the
    // lookups read exactly that many headers. A damaged one costs no entry: the lookups then walk
    // the entries the file holds whole.
    const std::string Fault = ResourceEntryCountFault(EntryCount, FileSize);
    CountDamaged = !Fault.empty();
    StatedCount = CountDamaged ? 0 : EntryCount;
    if (CountDamaged) ErrorText = FileName + ": " + Fault + " (Open/Load)";
    return true;
}

void TkreResource::Rewind() {
    Open(FileName);
    if (fseeko(Stream.get(), ResourceFirstEntry, SEEK_SET) != 0) throw TkreFileError(FileName, errno);
    Position = ResourceFirstEntry;
    EntryIndex = 0;
}

bool TkreResource::ReadByName(const std::string& Name, TkreResourceEntry& Entry) {
    Rewind();
    if (!ArchiveFault.empty()) return Fail(Entry, ArchiveFault);
    while (Readable) {
        // The entries a sound count states must all be there: a header or data cut off or
        // damaged among them is a fault, and nothing behind them is read. A damaged count states
        // none: the search goes over every entry that lies wholly inside the file, and ends
        // quietly at the first bytes that are none.
        const bool Stated = EntryIndex < StatedCount;
        if (!Stated && (!CountDamaged || FileSize - Position < static_cast<std::int64_t>(ResourceHeaderSize)))
            break;
        TkreResourceHeaderBytes Bytes;
        if (!ReadBytes(Bytes.data(), Bytes.size()))
            return Fail(Entry, FileName + ": entry " + std::to_string(EntryIndex + 1) +
                                   ": header cut off by the end of the file (ReadByName)");
        ++EntryIndex;
        static_cast<TkreResourceHeader&>(Entry) = DecodeResourceHeader(Bytes);
        // Every header passed on the way is checked too: its sizes decide where the next one is.
        const std::string Fault = ResourceHeaderFault(Entry, FileSize - Position);
        if (!Fault.empty()) {
            if (!Stated) break;
            return Fail(Entry, EntryFault(Entry, Fault));
        }
        if (SameResourceName(Entry.Name(), Name)) return LoadEntryData(Entry);
        if (fseeko(Stream.get(), Entry.StoredSize(), SEEK_CUR) != 0) throw TkreFileError(FileName, errno);
        Position += Entry.StoredSize();
    }
    return Fail(Entry, Name + NotFoundText);
}

bool TkreResource::LoadEntryData(TkreResourceEntry& Entry) {
    // The earlier lookup's buffer goes before the new one is allocated.
    ReleaseData(Entry);
    if (!Entry.IsCompressed()) {
        std::vector<std::uint8_t> Buffer(static_cast<std::size_t>(Entry.Size));
        if (!ReadBytes(Buffer.data(), Buffer.size()))
            return Fail(Entry, EntryFault(Entry, "data cut off by the end of the file"));
        Entry.Data = std::move(Buffer);
        return true;
    }

    if (Prefetch && Prefetch->Take(Identity, Position, Entry, Entry.Data)) {
        if (fseeko(Stream.get(), Entry.PackedSize, SEEK_CUR) != 0) throw TkreFileError(FileName, errno);
        Position += Entry.PackedSize;
        return true;
    }
    std::vector<std::uint8_t> Packed(static_cast<std::size_t>(Entry.PackedSize));
    if (!ReadBytes(Packed.data(), Packed.size()))
        return Fail(Entry, EntryFault(Entry, "data cut off by the end of the file"));
    std::string Fault;
    switch (InflateResourceData(Packed, Entry.Size, Entry.Data, Fault)) {
    case TkreInflateResult::Done:
        return true;
    case TkreInflateResult::Short:
        return Fail(Entry, EntryFault(Entry, Fault));
    case TkreInflateResult::Corrupt:
        break;
    }
    const std::string Text = EntryFault(Entry, Fault);
    Fail(Entry, Text);
    throw TkreInflateError(Text);
}

void TkreResource::Close() {
    Stream.reset();
    EntryCount = 0;
    StatedCount = 0;
    CountDamaged = false;
    Readable = false;
    ArchiveFault.clear();
    Position = 0;
}

void TkreResource::FreeEntry(TkreResourceEntry& Entry) {
    ReleaseData(Entry);
}

void TkreResource::InflateAheadWith(std::shared_ptr<TkreResourcePrefetch> With) {
    Prefetch = std::move(With);
}

bool TkreResource::Fail(TkreResourceEntry& Entry, std::string Text) {
    Entry = TkreResourceEntry{};
    ErrorText = std::move(Text);
    return false;
}

std::string TkreResource::EntryFault(const TkreResourceEntry& Entry, const std::string& What) const {
    return FileName + ": entry " + std::to_string(EntryIndex) + " (\"" + PrintableResourceName(Entry.Name()) +
           "\"): " + What + " (ReadByName)";
}

bool TkreResource::ReadBytes(void* Buffer, std::size_t Count) {
    if (Count == 0) return true;
    const std::size_t Got = std::fread(Buffer, 1, Count, Stream.get());
    Position += static_cast<std::int64_t>(Got);
    if (Got < Count && std::ferror(Stream.get())) throw TkreFileError(FileName, errno);
    return Got == Count;
}
