// Fuzz target: the archive reader over arbitrary file bytes. The bytes become an in-memory file,
// because the reader opens archives by name. Lookups go for the names the seed archives use and
// for the name the first header claims, then once more after Close, which reopens the file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <sys/mman.h>

#include "resource/kreResource.h"

namespace {

const char* const Names[] = {"Mushroom", "tree1",    "CROW09", "Ground1_256",
                             "Blur",     "Sch\xF6n", "x",      "Missing"};

int ArchiveFile() {
    static const int File = memfd_create("archive", 0);
    return File;
}

void Check(bool Holds) {
    if (!Holds) std::abort();
}

void Lookup(TkreResource& Resource, TkreResourceEntry& Entry, const std::string& Name) {
    try {
        if (Resource.ReadByName(Name, Entry)) {
            Check(SameResourceName(Entry.Name(), Name));
            Check(Entry.Size >= 0 && Entry.Data.size() == static_cast<std::size_t>(Entry.Size));
        } else {
            Check(Entry.Data.empty() && !Resource.ErrorText.empty());
        }
    } catch (const TkreInflateError&) {
        Check(Entry.Data.empty() && !Resource.ErrorText.empty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const int File = ArchiveFile();
    Check(File >= 0 && ftruncate(File, 0) == 0);
    Check(pwrite(File, Data, Size, 0) == static_cast<ssize_t>(Size));
    const std::string Path = "/proc/self/fd/" + std::to_string(File);

    TkreResource Resource;
    TkreResourceEntry Entry;
    Resource.Open(Path);
    for (const char* Name : Names)
        Lookup(Resource, Entry, Name);
    if (Size > ResourceFirstEntry + ResourceNameAt) {
        const auto* Header = Data + ResourceFirstEntry;
        const std::size_t Length =
            std::min<std::size_t>({Header[0], ResourceMaxName, Size - ResourceFirstEntry - 1});
        Lookup(Resource, Entry, std::string(reinterpret_cast<const char*>(Header + 1), Length));
    }
    Resource.Close();
    Check(Resource.EntryCount == 0);
    Lookup(Resource, Entry, Names[0]);
    Resource.FreeEntry(Entry);
    return 0;
}
