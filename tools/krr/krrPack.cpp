// krr pack: files into a new archive.
#include <charconv>
#include <filesystem>

#include "resource/kreResourceWriter.h"
#include "tools/krr/krrArchive.h"
#include "tools/krr/krrCommands.h"

namespace {

// The kind the production gives its pictures, recognised from the leading bytes.
std::uint8_t KindOf(const std::vector<std::uint8_t>& Data) {
    if (Data.size() >= 2 && Data[0] == 'B' && Data[1] == 'M') return ResourceKindBitmap;
    if (Data.size() >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF) return ResourceKindJpeg;
    return ResourceKindData;
}

// A kind from 0 to 255, or -1 for "auto": recognise it from the data.
int ParseKind(const std::string& Text) {
    if (Text == "auto") return -1;
    int Kind = -1;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Kind);
    if (Error != std::errc() || End != Text.data() + Text.size() || Kind < 0 || Kind > 255)
        throw TKrrUsageError("--kind wants a number from 0 to 255 or auto, not \"" + Text + "\"");
    return Kind;
}

// NAME=FILE splits at the first '='; a bare FILE is named after its file name.
TkreResourceItem ItemOf(const std::string& Argument) {
    TkreResourceItem Item;
    std::string Path = Argument;
    if (const auto Equals = Argument.find('='); Equals != std::string::npos) {
        Item.Name = Argument.substr(0, Equals);
        Path = Argument.substr(Equals + 1);
    } else {
        Item.Name = std::filesystem::path(Argument).filename().string();
    }
    if (Item.Name.empty()) throw TKrrUsageError("no entry name in \"" + Argument + "\"");
    if (Item.Name.size() > ResourceMaxName)
        throw TKrrUsageError("entry name \"" + PrintableResourceName(Item.Name) + "\" is longer than " +
                             std::to_string(ResourceMaxName) + " bytes");
    Item.Data = ReadWholeFile(Path);
    return Item;
}

} // namespace

int KrrPack(std::span<const std::string> Args, std::ostream&, std::ostream&) {
    if (Args.empty()) throw TKrrUsageError("pack needs the archive to write");
    const std::string& Output = Args[0];
    std::vector<TkreResourceItem> Items;
    bool Compressed = true;
    int Kind = -1;
    bool OptionsEnded = false;
    for (std::size_t i = 1; i < Args.size(); ++i) {
        const std::string& Arg = Args[i];
        if (!OptionsEnded && Arg.starts_with("-")) {
            if (Arg == "--")
                OptionsEnded = true;
            else if (Arg == "--store")
                Compressed = false;
            else if (Arg == "--deflate")
                Compressed = true;
            else if (Arg == "--kind") {
                if (++i == Args.size()) throw TKrrUsageError("--kind needs a number");
                Kind = ParseKind(Args[i]);
            } else
                throw TKrrUsageError("unknown option \"" + Arg + "\" for pack");
            continue;
        }
        TkreResourceItem Item = ItemOf(Arg);
        Item.Compressed = Compressed;
        Item.Kind = Kind >= 0 ? static_cast<std::uint8_t>(Kind) : KindOf(Item.Data);
        // The reader stops at the first match, so a later entry of the same name would be dead weight.
        for (const TkreResourceItem& Earlier : Items)
            if (SameResourceName(Earlier.Name, Item.Name))
                throw TKrrUsageError("entry name \"" + PrintableResourceName(Item.Name) + "\" repeats \"" +
                                     PrintableResourceName(Earlier.Name) +
                                     "\" (names ignore letter case); it could never be found");
        Items.push_back(std::move(Item));
    }
    SaveResourceArchive(Output, Items);
    return KrrSuccess;
}
