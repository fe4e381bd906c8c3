// kreResourcePrefetch: an archive's compressed entries inflated ahead, on a thread of their own,
// in the order they lie in the file, while the loader's thread does other work (the window, the
// OpenGL context). The reader takes an entry's bytes from here when this thread inflated them;
// anything else (a damaged entry, another file in the name's place meanwhile, an entry beyond
// where this thread stopped) the reader reads and inflates itself, and tells as it always does.
#pragma once

#include "resource/kreResourceFormat.h"

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Which file was read: the same name may lead to another file later.
struct TkreFileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    std::int64_t Size = -1;
    std::int64_t ModifiedNs = 0;
    bool operator==(const TkreFileIdentity&) const = default;
};

class TkreResourcePrefetch {
public:
    // Starts inflating FileName's entries. Without a thread to be had, nothing is inflated ahead.
    explicit TkreResourcePrefetch(std::string FileName);
    // Stops the thread once the entry it is inflating is done.
    ~TkreResourcePrefetch();
    TkreResourcePrefetch(const TkreResourcePrefetch&) = delete;
    TkreResourcePrefetch& operator=(const TkreResourcePrefetch&) = delete;

    // The inflated bytes of the entry Header whose stored data begin at Offset in the file File,
    // once: waits until the thread has inflated that entry or gone past it. False when it did
    // not inflate it; Data is then untouched.
    bool Take(const TkreFileIdentity& File, std::int64_t Offset, const TkreResourceHeader& Header,
              std::vector<std::uint8_t>& Data);

private:
    struct TInflated {
        std::int32_t Size = 0;
        std::int32_t PackedSize = 0;
        std::vector<std::uint8_t> Data;
    };

    void Run();
    void InflateEntries(std::FILE* File, std::int64_t FileSize);

    std::string FileName;
    std::mutex Mutex;
    std::condition_variable Progress;
    TkreFileIdentity Identity;              // of the file the thread reads
    std::map<std::int64_t, TInflated> Done; // by the offset of their stored data
    std::int64_t Reached = 0;               // every entry before this offset is done with
    bool Finished = false;
    bool Stopping = false;
    std::thread Worker;
};

TkreFileIdentity FileIdentityOf(const struct stat& Info);
