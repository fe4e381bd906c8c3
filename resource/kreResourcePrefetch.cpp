/*
 * Inflates an archive's compressed entries ahead of time on a worker thread that the constructor
 * starts. The results are keyed by the offset of each entry's stored data. Run opens the file,
 * records its identity under the mutex, then walks the entries in file order; after each one it
 * advances Reached and wakes any waiting Take. Take blocks until Reached passes the requested
 * offset or the worker has finished, then hands over the bytes at most once. The destructor sets
 * Stopping, which the walk checks between entries, and then joins.
 */
#include "resource/kreResourcePrefetch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

TkreFileIdentity FileIdentityOf(const struct stat& Info) {
    TkreFileIdentity identity;
    identity.Device = Info.st_dev;
    identity.Inode = Info.st_ino;
    identity.Size = Info.st_size;
    // Nanoseconds since the epoch, so that two writes in the same second still differ; for example
    // 2 s and 5 ns give 2000000005.
    identity.ModifiedNs = static_cast<std::int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
    return identity;
}

TkreResourcePrefetch::TkreResourcePrefetch(std::string Name) : FileName(std::move(Name)) {
    try {
        Worker = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // With Finished already set, Take returns at once instead of waiting for progress that
        // will never come.
        Finished = true; // no thread: the reader inflates every entry itself
    }
}

TkreResourcePrefetch::~TkreResourcePrefetch() {
    {
        const std::lock_guard<std::mutex> lock(Mutex);
        Stopping = true;
    }
    // Only a thread that was actually created is joinable.
    if (Worker.joinable()) Worker.join();
}

bool TkreResourcePrefetch::Take(const TkreFileIdentity& File, std::int64_t Offset,
                                const TkreResourceHeader& Header, std::vector<std::uint8_t>& Data) {
    std::unique_lock<std::mutex> lock(Mutex);
    // Reached is set past an entry's stored data only after that entry is settled, so Reached >
    // Offset means the worker has inflated it or passed it.
    Progress.wait(lock, [&] { return Finished || Reached > Offset; });
    // A differing identity means another file now stands under the name, so the worker's bytes are
    // not the reader's.
    if (!(File == Identity)) return false;
    const auto found = Done.find(Offset);
    if (found == Done.end()) return false;
    // The entry is erased whether it matches or not, so each result is handed out once and its
    // memory is freed.
    const bool same = found->second.Size == Header.Size && found->second.PackedSize == Header.PackedSize;
    if (same) Data = std::move(found->second.Data);
    Done.erase(found);
    return same;
}

void TkreResourcePrefetch::Run() {
    // Opened as the reader opens it: never waiting on a FIFO, a regular file only.
    const int descriptor = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
    // When fdopen fails, the descriptor is still ours and must be closed here.
    if (descriptor >= 0 && !file) ::close(descriptor);
    if (file) {
        struct stat info {};
        // Identity is set only for a regular file; otherwise it keeps its default, so Take refuses
        // every entry.
        if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode)) {
            {
                const std::lock_guard<std::mutex> lock(Mutex);
                Identity = FileIdentityOf(info);
            }
            InflateEntries(file, info.st_size);
        }
        std::fclose(file);
    }
    // Finished is set on every path out of Run, including early returns, so no Take waits forever.
    const std::lock_guard<std::mutex> lock(Mutex);
    Finished = true;
    Progress.notify_all();
}

// The entries as the reader walks them (see TkreResource::ReadByName), stopping quietly at the
// first fault: the reader finds it and tells it itself.
void TkreResourcePrefetch::InflateEntries(std::FILE* File, std::int64_t FileSize) {
    const auto read = [File](void* Buffer, std::size_t Count) {
        return std::fread(Buffer, 1, Count, File) == Count;
    };
    char magic[ResourceMagic.size()];
    std::uint8_t count[4];
    if (!read(magic, sizeof magic) || std::string_view(magic, sizeof magic) != ResourceMagic) return;
    if (!read(count, sizeof count)) return;
    const std::int32_t entryCount = ReadLittleEndian32(count);
    const bool countDamaged = !ResourceEntryCountFault(entryCount, FileSize).empty();
    // With a damaged count, the walk goes on for as long as whole headers fit, as the reader does.
    const std::int32_t statedCount = countDamaged ? 0 : entryCount;
    std::int64_t position = ResourceFirstEntry;
    for (std::int32_t index = 0;; ++index) {
        {
            const std::lock_guard<std::mutex> lock(Mutex);
            if (Stopping) return;
        }
        const bool stated = index < statedCount;
        // With a damaged count, the walk stops once fewer than 68 bytes remain; for example,
        // FileSize 100 at position 87 leaves 13 bytes and stops.
        if (!stated && (!countDamaged || FileSize - position < static_cast<std::int64_t>(ResourceHeaderSize)))
            return;
        TkreResourceHeaderBytes bytes;
        if (!read(bytes.data(), bytes.size())) return;
        position += static_cast<std::int64_t>(bytes.size());
        const TkreResourceHeader header = DecodeResourceHeader(bytes);
        // These are the reader's own checks, and they keep PackedSize within the bytes left, which
        // bounds the allocation below.
        if (!ResourceHeaderFault(header, FileSize - position).empty()) return;
        const std::int64_t dataAt = position;
        if (header.IsCompressed()) {
            std::vector<std::uint8_t> packed(static_cast<std::size_t>(header.PackedSize));
            if (!read(packed.data(), packed.size())) return;
            TInflated inflated{header.Size, header.PackedSize, {}};
            std::string fault;
            const bool whole =
                InflateResourceData(packed, header.Size, inflated.Data, fault) == TkreInflateResult::Done;
            const std::lock_guard<std::mutex> lock(Mutex);
            // Only a complete inflation is kept; a Short or Corrupt stream is left for the reader
            // to inflate and report.
            if (whole) Done.emplace(dataAt, std::move(inflated));
        } else if (fseeko(File, header.StoredSize(), SEEK_CUR) != 0) {
            return;
        }
        position += header.StoredSize();
        const std::lock_guard<std::mutex> lock(Mutex);
        // Reached advances for stored entries too, so a Take waiting on them returns false instead
        // of blocking.
        Reached = position;
        Progress.notify_all();
    }
}
