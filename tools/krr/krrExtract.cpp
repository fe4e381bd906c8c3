// krr extract: entries back into files, read through the program's own reader so that the tool
// hands out exactly what the program would get.
#include <filesystem>

#include "resource/kreResource.h"
#include "tools/krr/krrArchive.h"
#include "tools/krr/krrCommands.h"

namespace {

// Entry names come from the archive, so they must not steer the file anywhere but into DIR.
bool SafeFileName(const std::string& Name) {
    // Any name containing '/' is refused, which also covers absolute paths and '..' components; a
    // NUL would cut the name short for the file system.
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

} // namespace

int KrrExtract(std::span<const std::string> Args, std::ostream&, std::ostream& Err) {
    std::string ArchiveName;
    std::filesystem::path Folder = ".";
    std::vector<std::string> Wanted;
    // -C may appear anywhere; the first other argument is the archive and the rest are names, so
    // "extract -C out a.krr x" works.
    for (std::size_t i = 0; i < Args.size(); ++i) {
        if (Args[i] == "-C") {
            if (++i == Args.size()) throw TKrrUsageError("-C needs a folder");
            Folder = Args[i];
        } else if (ArchiveName.empty()) {
            ArchiveName = Args[i];
        } else {
            Wanted.push_back(Args[i]);
        }
    }
    if (ArchiveName.empty()) throw TKrrUsageError("extract needs an archive");

    // With no names given, the list comes from the header walk, keeping only the first of each
    // group of names equal apart from letter case, since the name lookup below could not tell them
    // apart.
    if (Wanted.empty()) {
        const TKrrArchive Archive = ScanArchive(ArchiveName, ReadWholeFile(ArchiveName));
        for (std::size_t i = 0; i < Archive.Entries.size(); ++i) {
            const std::string Name = Archive.Entries[i].Name();
            bool Hidden = false;
            // Compares each name with all earlier ones, so the work grows with the square of the
            // entry count.
            for (std::size_t j = 0; j < i && !Hidden; ++j)
                Hidden = SameResourceName(Archive.Entries[j].Name(), Name);
            if (Hidden)
                Err << "krr: entry " << i + 1 << " \"" << PrintableResourceName(Name)
                    << "\" is hidden by an earlier entry of the same name; not extracted\n";
            else
                Wanted.push_back(Name);
        }
        // A fault ends the command before any file is written, even though Wanted already holds
        // the intact entries.
        if (!Archive.Fault.empty()) throw std::runtime_error(Archive.Fault);
    }

    TkreResource Resource;
    if (!Resource.Open(ArchiveName)) throw std::runtime_error(ArchiveName + ": " + Resource.ErrorText);
    // Created only after the archive has opened, so a bad archive leaves no new folder.
    std::filesystem::create_directories(Folder);
    TkreResourceEntry Entry;
    int Result = KrrSuccess;
    for (const std::string& Name : Wanted) {
        // A missing or unreadable entry is reported and the rest are still extracted; the exit
        // code becomes 1.
        if (!Resource.ReadByName(Name, Entry)) {
            Err << "krr: " << ArchiveName << ": " << Resource.ErrorText << "\n";
            Result = KrrFailure;
        } else if (!SafeFileName(Entry.Name())) {
            Err << "krr: entry \"" << PrintableResourceName(Entry.Name())
                << "\" is no plain file name; not extracted\n";
            Result = KrrFailure;
        } else {
            // An existing file of that name is overwritten.
            WriteWholeFile((Folder / Entry.Name()).string(), Entry.Data);
        }
    }
    return Result;
}
