// The reader on damaged and hostile archives: each damage fails the lookup with a text naming
// the entry and the fault, without reading outside the file or allocating what the file cannot
// back (ASan and UBSan watch this in the sanitizer build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "resource/kreResource.h"
#include "tests/resource/TestArchive.h"

namespace {

// Three entries: stored, compressed (noise, so its stream is about as long as its data), stored.
struct TLayout {
    std::vector<std::uint8_t> Bytes = BuildResourceArchive(std::vector<TkreResourceItem>{
        {"First", ResourceKindData, false, BytesOf("0123456789")},
        {"Second", ResourceKindData, true, NoiseBytes(1000)},
        {"Third", ResourceKindData, false, BytesOf("abcde")},
    });
    std::size_t First = ResourceFirstEntry;
    std::size_t Second = First + ResourceHeaderSize + 10;
    std::size_t SecondData = Second + ResourceHeaderSize;
    std::size_t Third = Bytes.size() - 5 - ResourceHeaderSize;

    void Put32(std::size_t At, std::int32_t Value) { WriteLittleEndian32(&Bytes[At], Value); }
    std::int32_t SecondPacked() const { return ReadLittleEndian32(&Bytes[Second + ResourcePackedSizeAt]); }
};

struct TDamage {
    const char* What;
    std::function<void(TLayout&)> Damage;
    const char* Lookup;
    std::string Expected; // the ErrorText after "<file>: "; "*" ends a prefix match
    bool Raises = false;
};

std::string Header(int Index, const char* Name, const std::string& What) {
    return "entry " + std::to_string(Index) + " (\"" + Name + "\"): " + What + " (ReadByName)";
}

const std::vector<TDamage>& Damages() {
    static const std::vector<TDamage> Table = {
        {"name length above 40", [](TLayout& A) { A.Bytes[A.First] = 41; }, "Third",
         "entry 1 (\"First\\x00*"},
        {"negative Size", [](TLayout& A) { A.Put32(A.First + ResourceSizeAt, -1); }, "Third",
         Header(1, "First", "Size -1 is negative")},
        {"negative PackedSize", [](TLayout& A) { A.Put32(A.Second + ResourcePackedSizeAt, -5); }, "Third",
         Header(2, "Second", "PackedSize -5 is negative")},
        {"stored Size beyond the end", [](TLayout& A) { A.Put32(A.Third + ResourceSizeAt, 0x7FFFFFFF); },
         "Third",
         Header(3, "Third", "its 2147483647 data bytes run past the end of the file (5 bytes left)")},
        {"PackedSize beyond the end",
         [](TLayout& A) { A.Put32(A.Second + ResourcePackedSizeAt, A.SecondPacked() + 100); }, "Third",
         "entry 2 (\"Second\"): its *"},
        {"count cut off", [](TLayout& A) { A.Bytes.resize(ResourceMagic.size() + 2); }, "First",
         "entry count cut off by the end of the file (Open/Load)"},
        {"header cut off", [](TLayout& A) { A.Bytes.resize(A.Third + 30); }, "Third",
         "entry 3: header cut off by the end of the file (ReadByName)"},
        {"data cut off", [](TLayout& A) { A.Bytes.resize(A.Bytes.size() - 3); }, "Third",
         Header(3, "Third", "its 5 data bytes run past the end of the file (2 bytes left)")},
        {"stream shorter than Size", [](TLayout& A) { A.Put32(A.Second + ResourceSizeAt, 1500); }, "Second",
         Header(2, "Second", "compressed data inflates to only 1000 of 1500 bytes")},
        {"absurd Size of a compressed entry",
         [](TLayout& A) { A.Put32(A.Second + ResourceSizeAt, 0x7FFFFFFF); }, "Second",
         Header(2, "Second", "compressed data inflates to only 1000 of 2147483647 bytes")},
        {"stream cut short", [](TLayout& A) { A.Put32(A.Second + ResourcePackedSizeAt, 100); }, "Second",
         "entry 2 (\"Second\"): compressed data inflates to only *"},
        {"corrupt stream", [](TLayout& A) { A.Bytes[A.SecondData] = 0; }, "Second",
         Header(2, "Second", "compressed data is corrupt (zlib: incorrect header check)"), true},
        {"corrupt deflate data", [](TLayout& A) { A.Bytes[A.SecondData + 2] |= 0x06; }, "Second",
         "entry 2 (\"Second\"): compressed data is corrupt (zlib: *", true},
    };
    return Table;
}

bool Matches(const std::string& Text, const std::string& Expected) {
    const auto Star = Expected.find('*');
    if (Star == std::string::npos) return Text == Expected;
    return Text.compare(0, Star, Expected, 0, Star) == 0;
}

// Alike whether the compressed entries were inflated ahead on a thread of their own or not.
TEST(ResourceDamageTest, EachDamageFailsTheLookupWithItsText) {
    for (const bool Ahead : {false, true})
        for (const TDamage& Case : Damages()) {
            SCOPED_TRACE(std::string(Case.What) + (Ahead ? ", inflated ahead" : ""));
            TLayout Layout;
            Case.Damage(Layout);
            TTempFile Archive(Layout.Bytes);
            TkreResource Resource;
            if (Ahead) Resource.InflateAheadWith(std::make_shared<TkreResourcePrefetch>(Archive.Name()));
            TkreResourceEntry Entry;
            Entry.Data = BytesOf("stale bytes of an earlier lookup");
            Resource.Open(Archive.Name());
            const std::string Expected = Archive.Name() + ": " + Case.Expected;
            if (Case.Raises) {
                try {
                    Resource.ReadByName(Case.Lookup, Entry);
                    ADD_FAILURE() << "no error raised";
                } catch (const TkreInflateError& Error) {
                    EXPECT_TRUE(Matches(Error.what(), Expected)) << Error.what();
                    EXPECT_EQ(Resource.ErrorText, Error.what());
                }
            } else {
                EXPECT_FALSE(Resource.ReadByName(Case.Lookup, Entry));
                EXPECT_TRUE(Matches(Resource.ErrorText, Expected)) << Resource.ErrorText;
            }
            EXPECT_TRUE(Entry.Data.empty());
            EXPECT_EQ(Entry.Size, 0);
        }
}

TEST(ResourceDamageTest, UndamagedEntriesBeforeTheDamageStillLoad) {
    TLayout Layout;
    Layout.Bytes.resize(Layout.Third + 30);
    TTempFile Archive(Layout.Bytes);
    TkreResource Resource;
    TkreResourceEntry Entry;
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    ASSERT_FALSE(Resource.ReadByName("Third", Entry));
    ASSERT_TRUE(Resource.ReadByName("Second", Entry));
    EXPECT_EQ(Entry.Data, NoiseBytes(1000));
}

// A sound entry count, also 0 or one smaller than the entries present, is the archive: the
// lookups see exactly that many entries and read no header behind them, so damage there is never
// seen. The entries it states must all be there; a damaged one among them is a fault. A damaged
// count (negative, or more entries than the file can hold at 68 bytes each) hides no entry:
// every entry lying wholly inside the file is found, and the search ends quietly behind them.
struct TCountCase {
    const char* What;
    std::int32_t Count;
    std::function<void(TLayout&)> Damage; // after the count, or null
    std::vector<const char*> Found;
    std::int32_t HeadersRead; // EntryIndex after the lookup of a missing name
    std::string OpenText;     // ErrorText after Open, after "<file>: "; empty: none
    std::string MissingText;  // ErrorText of a lookup for "Missing", after "<file>: " where it names it
};

TEST(ResourceDamageTest, TheEntryCountDecidesWhichEntriesAreSeen) {
    const std::string NotFound = "Missing resource not found! (ReadByName, ReadByNumber)";
    const std::vector<const char*> All = {"First", "Second", "Third"};
    const std::vector<TCountCase> Cases = {
        {"zero", 0, nullptr, {}, 0, "", NotFound},
        {"one of three", 1, nullptr, {"First"}, 1, "", NotFound},
        {"two of three", 2, nullptr, {"First", "Second"}, 2, "", NotFound},
        {"all three", 3, nullptr, All, 3, "", NotFound},
        // Behind the stated entries nothing is read: neither damage nor a cut is seen.
        {"zero, damaged entry behind it",
         0,
         [](TLayout& A) { A.Put32(A.First + ResourceSizeAt, -1); },
         {},
         0,
         "",
         NotFound},
        {"two of three, damaged entry behind them",
         2,
         [](TLayout& A) { A.Put32(A.Third + ResourceSizeAt, -1); },
         {"First", "Second"},
         2,
         "",
         NotFound},
        {"two of three, file cut behind them",
         2,
         [](TLayout& A) { A.Bytes.resize(A.Third + 30); },
         {"First", "Second"},
         2,
         "",
         NotFound},
        // Within the stated entries damage is reported.
        {"one too many", 4, nullptr, All, 3, "",
         "entry 4: header cut off by the end of the file (ReadByName)"},
        {"the most the file can hold", 18, nullptr, All, 3, "",
         "entry 4: header cut off by the end of the file (ReadByName)"},
        {"sound, damaged entry",
         3,
         [](TLayout& A) { A.Put32(A.Third + ResourceSizeAt, -1); },
         {"First", "Second"},
         3,
         "",
         Header(3, "Third", "Size -1 is negative")},
        // A damaged count: every entry lying wholly inside the file is found.
        {"one more than the file can hold", 19, nullptr, All, 3,
         "entry count 19 is more than the file can hold (at most 18) (Open/Load)", NotFound},
        {"beyond the file", 1000000, nullptr, All, 3,
         "entry count 1000000 is more than the file can hold (at most 18) (Open/Load)", NotFound},
        {"largest", 0x7FFFFFFF, nullptr, All, 3,
         "entry count 2147483647 is more than the file can hold (at most 18) (Open/Load)", NotFound},
        {"negative", -3, nullptr, All, 3, "entry count -3 is negative (Open/Load)", NotFound},
        {"most negative", INT32_MIN, nullptr, All, 3, "entry count -2147483648 is negative (Open/Load)",
         NotFound},
        {"negative, damaged entry",
         -1,
         [](TLayout& A) { A.Put32(A.Third + ResourceSizeAt, -1); },
         {"First", "Second"},
         3,
         "entry count -1 is negative (Open/Load)",
         NotFound},
        {"negative, file cut",
         -1,
         [](TLayout& A) { A.Bytes.resize(A.Bytes.size() - 1); },
         {"First", "Second"},
         3,
         "entry count -1 is negative (Open/Load)",
         NotFound},
    };
    for (const TCountCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TLayout Layout;
        Layout.Put32(ResourceMagic.size(), Case.Count);
        if (Case.Damage) Case.Damage(Layout);
        TTempFile Archive(Layout.Bytes);
        TkreResource Resource;
        TkreResourceEntry Entry;
        ASSERT_TRUE(Resource.Open(Archive.Name()));
        EXPECT_EQ(Resource.EntryCount, Case.Count);
        EXPECT_EQ(Resource.ErrorText, Case.OpenText.empty() ? "" : Archive.Name() + ": " + Case.OpenText);
        const std::vector<std::vector<std::uint8_t>> Data = {BytesOf("0123456789"), NoiseBytes(1000),
                                                             BytesOf("abcde")};
        for (std::size_t Index = 0; Index < All.size(); ++Index) {
            const bool Expected = std::find(Case.Found.begin(), Case.Found.end(),
                                            std::string_view(All[Index])) != Case.Found.end();
            ASSERT_EQ(Resource.ReadByName(All[Index], Entry), Expected)
                << All[Index] << ": " << Resource.ErrorText;
            if (Expected) {
                EXPECT_EQ(Entry.Data, Data[Index]) << All[Index];
            }
        }
        EXPECT_FALSE(Resource.ReadByName("Missing", Entry));
        EXPECT_EQ(Resource.ErrorText,
                  Case.MissingText == NotFound ? NotFound : Archive.Name() + ": " + Case.MissingText);
        EXPECT_EQ(Resource.EntryIndex, Case.HeadersRead);
        EXPECT_TRUE(Entry.Data.empty());
    }
}

TEST(ResourceDamageTest, WhatTheReaderDoesNotUseIsNoDamage) {
    const std::vector<std::pair<const char*, std::function<void(TLayout&)>>> Harmless = {
        {"PackedSize of a stored entry", [](TLayout& A) { A.Put32(A.Third + ResourcePackedSizeAt, -7); }},
        {"uninterpreted bytes",
         [](TLayout& A) {
             for (std::size_t At : {42u, 47u, 56u, 63u, 65u, 67u})
                 A.Bytes[A.Third + At] = 0xEE;
         }},
        {"name bytes beyond the length", [](TLayout& A) { A.Bytes[A.Third + ResourceNameAt + 39] = 'x'; }},
    };
    for (const auto& [What, Change] : Harmless) {
        SCOPED_TRACE(What);
        TLayout Layout;
        Change(Layout);
        TTempFile Archive(Layout.Bytes);
        TkreResource Resource;
        TkreResourceEntry Entry;
        ASSERT_TRUE(Resource.Open(Archive.Name()));
        ASSERT_TRUE(Resource.ReadByName("third", Entry)) << Resource.ErrorText;
        EXPECT_EQ(Entry.Data, BytesOf("abcde"));
    }
}

TEST(ResourceDamageTest, AStreamLongerThanSizeGivesSizeBytes) {
    TLayout Layout;
    Layout.Put32(Layout.Second + ResourceSizeAt, 600);
    TTempFile Archive(Layout.Bytes);
    TkreResource Resource;
    TkreResourceEntry Entry;
    ASSERT_TRUE(Resource.Open(Archive.Name()));
    ASSERT_TRUE(Resource.ReadByName("Second", Entry)) << Resource.ErrorText;
    const auto Noise = NoiseBytes(1000);
    EXPECT_EQ(Entry.Data, std::vector<std::uint8_t>(Noise.begin(), Noise.begin() + 600));
}

} // namespace
