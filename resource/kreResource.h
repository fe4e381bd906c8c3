// kreResource: the reader of the resource archive, which finds a named entry and hands out its
// bytes, inflated where they were stored compressed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "resource/kreResourceError.h"
#include "resource/kreResourceFormat.h"
#include "resource/kreResourcePrefetch.h"

// The record a lookup reads into: the entry's header as stored, and its data. The caller owns
// the record; the next lookup into it, or FreeEntry, releases the previous Data.
struct TkreResourceEntry : TkreResourceHeader {
    std::vector<std::uint8_t> Data; // Size bytes after a successful lookup, else empty
};

// Not a TkreObject: it has no success flag. Open and ReadByName return False and keep their own
// ErrorText; a file that cannot be opened raises TkreFileError, a corrupt zlib stream raises
// TkreInflateError. A damaged archive never makes a lookup read outside the file or the buffers.
// A sound entry count, also 0 or one smaller than the entries present, is what the lookups see:
// they read that many headers and nothing behind them. A damaged count (negative, or more
// entries than the file can hold) hides no entry: Open then still returns True, with the count's
// fault in ErrorText, and the lookups find every entry that lies wholly inside the file.
class TkreResource {
public:
    TkreResource() = default;
    ~TkreResource() = default; // closes the file
    TkreResource(const TkreResource&) = delete;
    TkreResource& operator=(const TkreResource&) = delete;

    // True when the magic matched and the count could be read, or at once when a file is already
    // open (even one that failed the magic check). Raises TkreFileError when the file cannot be
    // opened.
    bool Open(const std::string& FileName);
    // Opens the file again under FileName if needed and goes back to the first entry.
    void Rewind();
    // Loads the first entry whose name equals Name, ignoring the case of ASCII letters.
    bool ReadByName(const std::string& Name, TkreResourceEntry& Entry);
    // Closes the file; FileName stays, so a later lookup opens it again by itself.
    void Close();
    void FreeEntry(TkreResourceEntry& Entry);
    // Compressed entries are taken from Prefetch where it inflated them (the same file); the
    // lookups answer and fail exactly as without it.
    void InflateAheadWith(std::shared_ptr<TkreResourcePrefetch> Prefetch);

    std::int32_t EntryCount = 0; // as the archive states it, even damaged; 0 when closed or refused
    std::int32_t EntryIndex = 0; // entry headers read since the last rewind
    std::string FileName;
    std::string ErrorText; // the last failure; empty while none occurred

private:
    struct TFileCloser {
        void operator()(std::FILE* File) const { std::fclose(File); }
    };

    bool LoadEntryData(TkreResourceEntry& Entry);
    bool Fail(TkreResourceEntry& Entry, std::string Text);
    std::string EntryFault(const TkreResourceEntry& Entry, const std::string& What) const;
    bool ReadBytes(void* Buffer, std::size_t Count);

    std::unique_ptr<std::FILE, TFileCloser> Stream;
    TkreFileIdentity Identity; // of the file Stream reads
    std::shared_ptr<TkreResourcePrefetch> Prefetch;
    std::int64_t FileSize = 0;
    std::int64_t Position = 0; // of Stream, kept here so every check is plain arithmetic
    std::string ArchiveFault;  // the archive is too short to hold its count, found by Open
    // The entries a sound count states, which must all be there; 0 when the count is damaged.
    std::int32_t StatedCount = 0;
    bool CountDamaged = false; // the lookups then walk every entry lying wholly inside the file
    bool Readable = false;     // the magic matched and the count was read: there are entries to look for
};
