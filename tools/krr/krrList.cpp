// krr list: one line per entry.
#include <algorithm>
#include <iomanip>

#include "tools/krr/krrArchive.h"
#include "tools/krr/krrCommands.h"

int KrrList(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err) {
    if (Args.size() != 1) throw TKrrUsageError("list takes exactly one archive");
    const TKrrArchive Archive = ScanArchive(Args[0], ReadWholeFile(Args[0]));

    std::vector<std::string> Names;
    // The name column is at least as wide as the heading "Name" (4) and widens to the longest name
    // after escaping; a 10-byte name with one unprintable byte takes 13 characters.
    std::size_t Width = 4;
    for (const TkreResourceHeader& Entry : Archive.Entries) {
        Names.push_back(PrintableResourceName(Entry.Name()));
        Width = std::max(Width, Names.back().size());
    }
    // The Kind heading, two spaces plus four letters, is exactly as wide as the setw(6) used for
    // the kind values below.
    Out << std::left << std::setw(static_cast<int>(Width)) << "Name" << std::right << "  Kind"
        << std::setw(12) << "Size" << std::setw(12) << "Packed"
        << "  Compressed\n";
    for (std::size_t i = 0; i < Names.size(); ++i) {
        const TkreResourceHeader& Entry = Archive.Entries[i];
        Out << std::left << std::setw(static_cast<int>(Width)) << Names[i] << std::right << std::setw(6)
            << int(Entry.Kind) << std::setw(12) << Entry.Size << std::setw(12) << Entry.StoredSize() << "  "
            << (Entry.IsCompressed() ? "yes" : "no") << "\n";
    }
    // Entries found before a fault are still listed; the fault then goes to Err and the exit code
    // is 1.
    if (!Archive.Fault.empty()) {
        Err << "krr: " << Archive.Fault << "\n";
        return KrrFailure;
    }
    return KrrSuccess;
}
