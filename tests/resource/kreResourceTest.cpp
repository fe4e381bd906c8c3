// The reader on sound archives: lookups, refusal of foreign files, the shared record, reopening.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "resource/kreResource.h"
#include "tests/resource/TestArchive.h"

namespace {

// A failed lookup puts the looked-up name in front of this suffix in ErrorText, and the text is
// compared exactly.
const std::string NotFound = " resource not found! (ReadByName, ReadByNumber)";
const std::string NotResource = "Not kre resource file! (Open/Load)";

// A picture-like stored entry, a compressed one, a name with the byte 0xF6, and a second
// "mushroom" that the first one hides.
std::vector<TkreResourceItem> SampleItems() {
    // "Mushroom" comes before "mushroom", so any case-insensitive lookup of that name matches
    // index 0 first. "Empty" is compressed with no bytes at all, and "HouseWall" is 3000 'w' plus
    // "end", so 3003 bytes.
    return {
        {"Mushroom", ResourceKindJpeg, false, BytesOf("mushroom picture")},
        {"HouseWall", ResourceKindBitmap, true, BytesOf(std::string(3000, 'w') + "end")},
        {"Sch\xF6n", ResourceKindData, false, BytesOf("umlaut")},
        {"mushroom", ResourceKindData, true, BytesOf("hidden")},
        {"Empty", ResourceKindData, true, {}},
    };
}

// Each test gets a fresh temporary archive built from SampleItems, and an unopened reader and an
// empty entry record.
class ResourceTest : public testing::Test {
protected:
    TTempFile Archive{BuildResourceArchive(SampleItems())};
    TkreResource Resource;
    TkreResourceEntry Entry;
};

struct TLookup {
    std::string Name;
    int Item; // index into SampleItems, -1 when the lookup must fail
};

TEST_F(ResourceTest, FindsEntriesIgnoringTheCaseOfAsciiLettersOnly) {
    const std::vector<TLookup> Lookups = {
        {"Mushroom", 0},  {"MUSHROOM", 0},  {"mushroom", 0},   {"mUsHrOoM", 0}, {"HouseWall", 1},
        {"HOUSEWALL", 1}, {"housewall", 1}, {"Sch\xF6n", 2},   {"SCH\xF6N", 2}, {"Empty", 4},
        {"Sch\xD6n", -1}, {"Schon", -1},    {"Mushroom ", -1}, {"Mushroo", -1}, {"", -1},
    };
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    EXPECT_EQ(Resource.EntryCount, 5);
    const auto Items = SampleItems();
    for (const TLookup& Lookup : Lookups) {
        SCOPED_TRACE(PrintableResourceName(Lookup.Name));
        const bool Found = Resource.ReadByName(Lookup.Name, Entry);
        // An ASSERT here stops the loop, so later checks never compare an entry left over from an
        // earlier lookup.
        ASSERT_EQ(Found, Lookup.Item >= 0);
        if (Found) {
            const TkreResourceItem& Item = Items[Lookup.Item];
            EXPECT_EQ(Entry.Name(), Item.Name);
            EXPECT_EQ(Entry.Kind, Item.Kind);
            EXPECT_EQ(Entry.IsCompressed(), Item.Compressed);
            EXPECT_EQ(Entry.Size, static_cast<std::int32_t>(Item.Data.size()));
            EXPECT_EQ(Entry.Data, Item.Data);
        } else {
            // A miss clears the record: empty name, zero size and kind, and no data.
            EXPECT_EQ(Resource.ErrorText, Lookup.Name + NotFound);
            EXPECT_EQ(Entry.Name(), "");
            EXPECT_EQ(Entry.Size, 0);
            EXPECT_EQ(Entry.Kind, 0);
            EXPECT_TRUE(Entry.Data.empty());
        }
    }
}

TEST_F(ResourceTest, EveryLookupStartsAgainFromTheFirstEntry) {
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    ASSERT_TRUE(Resource.ReadByName("HouseWall", Entry));
    // EntryIndex counts the entries read up to the match, so HouseWall, the second entry, gives 2.
    EXPECT_EQ(Resource.EntryIndex, 2);
    ASSERT_TRUE(Resource.ReadByName("Mushroom", Entry));
    // Mushroom gives 1 even right after HouseWall, so the scan began again at the first entry.
    EXPECT_EQ(Resource.EntryIndex, 1);
    ASSERT_FALSE(Resource.ReadByName("Missing", Entry));
    // A miss reads all 5 entries.
    EXPECT_EQ(Resource.EntryIndex, 5);
}

TEST_F(ResourceTest, TheNextLookupIntoTheRecordReplacesTheBytes) {
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    ASSERT_TRUE(Resource.ReadByName("HouseWall", Entry));
    ASSERT_TRUE(Resource.ReadByName("Mushroom", Entry));
    // The 16 bytes of the second lookup replace HouseWall's 3003 bytes instead of being appended
    // to them.
    EXPECT_EQ(Entry.Data, BytesOf("mushroom picture"));
    EXPECT_EQ(Entry.Size, 16);
    Resource.FreeEntry(Entry);
    EXPECT_TRUE(Entry.Data.empty());
    // FreeEntry gives the storage back (capacity 0), not just clears the contents.
    EXPECT_EQ(Entry.Data.capacity(), 0u);
}

TEST_F(ResourceTest, CloseKeepsTheFileNameAndALaterLookupReopens) {
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    ASSERT_TRUE(Resource.ReadByName("Sch\xF6n", Entry));
    Resource.Close();
    // Close drops the entry count but keeps FileName, which the next ReadByName uses to reopen the
    // file.
    EXPECT_EQ(Resource.EntryCount, 0);
    EXPECT_EQ(Resource.FileName, Archive.Name());
    EXPECT_EQ(Entry.Data, BytesOf("umlaut")); // handed-out bytes outlive the file
    ASSERT_TRUE(Resource.ReadByName("housewall", Entry));
    EXPECT_EQ(Resource.EntryCount, 5);
    EXPECT_EQ(Entry.Size, 3003);
}

TEST_F(ResourceTest, OpenOnAnOpenFileReturnsTrueAtOnce) {
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    // Open on an already open reader ignores the new name and returns true without touching the
    // file system.
    EXPECT_TRUE(Resource.Open("no such file"));
    EXPECT_EQ(Resource.FileName, Archive.Name());
}

TEST(ResourceCompressionTest, ACompressedEntryYieldsExactlyItsBytes) {
    // Large and repetitive: the packed stream is tiny, so the output has to grow several times.
    std::vector<std::uint8_t> Original(1 << 20);
    for (std::size_t i = 0; i < Original.size(); ++i)
        Original[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 9));
    const std::vector<TkreResourceItem> Items = {{"Big", ResourceKindBitmap, true, Original},
                                                 {"Noise", ResourceKindData, true, NoiseBytes(70000)}};
    const auto Bytes = BuildResourceArchive(Items);
    // The whole archive being smaller than the original proves that Big was really stored
    // compressed.
    ASSERT_LT(Bytes.size(), Original.size());
    TTempFile Archive(Bytes);
    TkreResource Resource;
    TkreResourceEntry Entry;
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    ASSERT_TRUE(Resource.ReadByName("big", Entry));
    EXPECT_TRUE(Entry.IsCompressed());
    EXPECT_LT(Entry.PackedSize, Entry.Size);
    EXPECT_EQ(Entry.Data, Original);
    // The same Entry is reused for a second compressed entry of 70000 bytes, so nothing from Big
    // may remain.
    ASSERT_TRUE(Resource.ReadByName("noise", Entry));
    EXPECT_EQ(Entry.Data, NoiseBytes(70000));
}

TEST(ResourceOpenTest, AnEmptyArchiveOpensAndFindsNothing) {
    // With a count of 0 the reader never parses past the 19-byte header, so the trailing bytes are
    // never read.
    auto Bytes = BuildResourceArchive({});
    const auto Trailing = BytesOf("never looked at");
    Bytes.insert(Bytes.end(), Trailing.begin(), Trailing.end());
    TTempFile Archive(Bytes);
    TkreResource Resource;
    TkreResourceEntry Entry;
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    EXPECT_EQ(Resource.EntryCount, 0);
    EXPECT_FALSE(Resource.ReadByName("Mushroom", Entry));
    EXPECT_EQ(Resource.ErrorText, "Mushroom" + NotFound);
    // A miss in an empty archive leaves EntryIndex at 0.
    EXPECT_EQ(Resource.EntryIndex, 0);
}

TEST(ResourceOpenTest, RefusesFilesWithoutTheExactMagic) {
    const auto Sound = BuildResourceArchive(SampleItems());
    // The list covers wrong case, a different version, 15 NUL bytes, and starts shorter than the
    // magic (14, 3 and 0 bytes). Those shorter starts make files that end inside the magic.
    const std::vector<std::string> Starts = {"KRERESOURCE1.00",
                                             "kreresource1.00",
                                             "KreResource1.00",
                                             "kreResource1.01",
                                             "ABCDEFGHIJKLMNO",
                                             std::string(15, '\0'),
                                             "kreResource1.0",
                                             "kre",
                                             ""};
    for (const std::string& Start : Starts) {
        SCOPED_TRACE(PrintableResourceName(Start));
        // The rest of a sound archive follows, so only the first 15 bytes can be what is refused.
        auto Bytes = BytesOf(Start);
        if (Start.size() == ResourceMagic.size())
            Bytes.insert(Bytes.end(), Sound.begin() + ResourceMagic.size(), Sound.end());
        TTempFile Archive(Bytes);
        TkreResource Resource;
        TkreResourceEntry Entry;
        // A refused file sets the fixed error text and a zero count, but stays open.
        EXPECT_FALSE(Resource.Open(Archive.Name()));
        EXPECT_EQ(Resource.ErrorText, NotResource);
        EXPECT_EQ(Resource.EntryCount, 0);
        // After the refusal, Open returns true at once and lookups report "not found" instead of
        // checking the magic again.
        EXPECT_TRUE(Resource.Open(Archive.Name())) << "the file stays open";
        EXPECT_FALSE(Resource.ReadByName("Mushroom", Entry));
        EXPECT_EQ(Resource.ErrorText, "Mushroom" + NotFound);
    }
}

TEST(ResourceOpenTest, AFileThatCannotBeOpenedRaisesTheSystemsReason) {
    TkreResource Resource;
    try {
        // A file that cannot be opened throws instead of returning false. The error carries the
        // path, the system's message and errno.
        Resource.Open("Quenmere.krr");
        FAIL() << "no error raised";
    } catch (const TkreFileError& Error) {
        EXPECT_STREQ(Error.what(), "Quenmere.krr: No such file or directory");
        EXPECT_EQ(Error.Code, ENOENT);
    }
    // A thrown open error leaves ErrorText untouched, so it is still empty.
    EXPECT_EQ(Resource.ErrorText, "");

    const std::string Folder = std::filesystem::temp_directory_path().string();
    EXPECT_THROW(
        try { Resource.Open(Folder); } catch (const TkreFileError& Error) {
            EXPECT_EQ(std::string(Error.what()), Folder + ": Is a directory");
            throw;
        },
        TkreFileError);
}

TEST(ResourceOpenTest, ALookupAfterTheFileWentAwayRaises) {
    TkreResource Resource;
    TkreResourceEntry Entry;
    std::string Name;
    {
        TTempFile Archive(BuildResourceArchive(SampleItems()));
        Name = Archive.Name();
        ASSERT_TRUE(Resource.Open(Name));
        Resource.Close();
    }
    // The temporary file is deleted when Archive leaves its scope. The closed reader reopens by
    // FileName on lookup, and that failed open throws.
    EXPECT_THROW(Resource.ReadByName("Mushroom", Entry), TkreFileError);
}

} // namespace

namespace {

// This is the same pattern as the 1 MiB test, shifted by Salt, so two salts give different bytes
// of the same length.
std::vector<std::uint8_t> Repetitive(std::size_t Count, std::uint8_t Salt) {
    std::vector<std::uint8_t> Bytes(Count);
    for (std::size_t i = 0; i < Count; ++i)
        Bytes[i] = static_cast<std::uint8_t>(((i * 7) ^ (i >> 9)) + Salt);
    return Bytes;
}

// Salt changes the bytes of both compressed items while the names stay the same. The stored item
// is identical for every salt.
std::vector<TkreResourceItem> PrefetchItems(std::uint8_t Salt) {
    return {{"Noise", ResourceKindBitmap, true, NoiseBytes(5000, Salt + 1u)},
            {"Stored", ResourceKindData, false, BytesOf("stored as it is")},
            {"Big", ResourceKindBitmap, true, Repetitive(300000, Salt)}};
}

} // namespace

// Inflated ahead on a thread of its own: the same bytes in any order of lookups, the entry
// looked up again inflated by the reader itself; and a file put in the name's place after the
// thread read the first is read as it now is.
TEST(ResourcePrefetchTest, GivesTheEntriesBytesAndReadsAnotherFileItself) {
    const std::vector<TkreResourceItem> Items = PrefetchItems(0);
    TTempFile Archive(BuildResourceArchive(Items));
    // Ahead is shared, so it outlives the first reader and is handed to the second.
    const auto Ahead = std::make_shared<TkreResourcePrefetch>(Archive.Name());
    {
        TkreResource Resource;
        Resource.InflateAheadWith(Ahead);
        ASSERT_TRUE(Resource.Open(Archive.Name()));
        TkreResourceEntry Entry;
        // Items 2 and 0 are each looked up twice, so both the first lookup and a repeated lookup
        // of the same entry must yield the original bytes.
        for (const std::size_t Index : {2, 0, 1, 2, 0}) {
            SCOPED_TRACE(Items[Index].Name);
            ASSERT_TRUE(Resource.ReadByName(Items[Index].Name, Entry)) << Resource.ErrorText;
            EXPECT_EQ(Entry.Data, Items[Index].Data);
            // A successful lookup must leave ErrorText empty.
            EXPECT_TRUE(Resource.ErrorText.empty());
        }
    }
    const std::vector<TkreResourceItem> Others = PrefetchItems(1);
    TTempFile Other(BuildResourceArchive(Others));
    // The rename puts the salt-1 archive at the path Ahead was built with. Matching Others, not
    // Items, shows the bytes come from the file as it is now.
    std::filesystem::rename(Other.Name(), Archive.Name());
    TkreResource Resource;
    Resource.InflateAheadWith(Ahead);
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    TkreResourceEntry Entry;
    for (const std::size_t Index : {0, 2}) {
        SCOPED_TRACE(Others[Index].Name);
        ASSERT_TRUE(Resource.ReadByName(Others[Index].Name, Entry)) << Resource.ErrorText;
        EXPECT_EQ(Entry.Data, Others[Index].Data);
    }
}
