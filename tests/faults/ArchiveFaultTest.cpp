// The archive missing, unreadable, empty, refused, cut short or damaged: either the start-up
// stops with the "Error" box naming the file and the reason, or the show goes on with the
// pictures it could read. Either way the shutdown frees everything.
#include "FaultProgram.h"

#include "engine/kreD3D.h"
#include "engine/kreEngine.h"
#include "production/qmGlobals.h"
#include "production/qmSetup.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace faults {
namespace {

// Every 49 texture globals in the order of the asset table (the low-resolution set).
std::vector<const TTexture*> TextureGlobals() {
    std::vector<const TTexture*> all = {&TexMushroom, &TexFlower, &TexHouseWall, &TexHouseRoof};
    for (std::size_t i = 1; i <= 3; ++i)
        all.push_back(&TexTree[i]);
    for (const TTexture* t :
         {&TexWood, &TexStone, &TexLeaf, &TexBladeOfGrass, &TexWoodRings, &TexBark, &TexPlant})
        all.push_back(t);
    for (std::size_t i = 1; i <= 26; ++i)
        all.push_back(&TexCrow[i]);
    for (const TTexture* t : {&TexGround1, &TexGround2, &TexGround3, &TexWall, &TexTitle, &TexCode, &TexIdea,
                              &TexMusic, &TexSigil07})
        all.push_back(t);
    return all;
}

struct StopCase {
    const char* Name;
    std::function<void(const fs::path& Archive)> Make;
    const char* Error;
};

TEST(ArchiveFault, AnArchiveThatCannotBeOpenedStopsTheStartUpWithTheErrorBox) {
    const StopCase cases[] = {
        {"missing", [](const fs::path&) {}, "Error: Quenmere.krr: No such file or directory\n"},
        {"folder", [](const fs::path& A) { fs::create_directory(A); },
         "Error: Quenmere.krr: Is a directory\n"},
        // A FIFO without a writer would block the open for ever.
        {"fifo", [](const fs::path& A) { ASSERT_EQ(mkfifo(A.c_str(), 0644), 0); },
         "Error: Quenmere.krr: not a regular file\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = FreshFolder(std::string("open-") + c.Name);
        c.Make(folder / "Quenmere.krr");
        fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
        const TProgramRun run = RunProgram(folder);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << run.Errors;
        EXPECT_TRUE(run.Frames.empty()) << "the show never started";
        EXPECT_EQ(run.Left, "");
        fs::remove_all(folder);
    }
}

TEST(ArchiveFault, ADamagedZlibStreamStopsTheStartUpWithTheErrorBox) {
    const fs::path folder = FreshFolder("zlib");
    std::vector<std::uint8_t> bytes = ReadBytes(BuildData() / "Quenmere.krr");
    const TArchiveEntry flower = FindEntry(ListArchive(bytes), "Flower"); // a copy: the list is a temporary
    ASSERT_TRUE(flower.Compressed);
    // Nonsense codes in the middle of the deflate data.
    for (std::int64_t i = flower.StoredSize / 2; i < flower.StoredSize / 2 + 16; ++i)
        bytes[static_cast<std::size_t>(flower.DataAt + i)] = 0xFF;
    WriteBytes(folder / "Quenmere.krr", bytes);
    const TProgramRun run = RunProgram(folder);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find("Error: Quenmere.krr: entry 2 (\"Flower\"): "), std::string::npos)
        << run.Errors;
    EXPECT_TRUE(run.Frames.empty());
    EXPECT_EQ(run.Left, "");
    fs::remove_all(folder);
}

struct GoOnCase {
    const char* Name;
    std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)> Damage;
    const char* Warning;
    bool Textured = false; // every picture still loads
};

// A refused archive, or one of no entries, leaves every texture empty; a damaged entry count
// costs no picture.
TEST(ArchiveFault, ARefusedOrMiscountedArchiveLetsTheShowGoOn) {
    const GoOnCase cases[] = {
        {"empty", [](std::vector<std::uint8_t>) { return std::vector<std::uint8_t>{}; },
         "quenmere: Quenmere.krr: Not kre resource file! (Open/Load) (the pictures stay empty)\n"},
        {"wrong magic",
         [](std::vector<std::uint8_t> B) {
             B[0] = 'K'; // the magic in another letter case
             return B;
         },
         "quenmere: Quenmere.krr: Not kre resource file! (Open/Load) (the pictures stay empty)\n"},
        {"count beyond the file",
         [](std::vector<std::uint8_t> B) {
             B[18] = 0x7F;
             return B;
         },
         "quenmere: Quenmere.krr: entry count 2130706*(Open/Load) "
         "(the entries are read as far as the file holds them)\n",
         true},
        // A count of 0 is a sound one: an archive of nothing, whatever bytes follow it.
        {"count of none",
         [](std::vector<std::uint8_t> B) {
             std::fill(B.begin() + 15, B.begin() + 19, 0);
             return B;
         },
         "", false},
    };
    for (const GoOnCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path folder = FreshFolder("refused");
        WriteBytes(folder / "Quenmere.krr", c.Damage(ReadBytes(BuildData() / "Quenmere.krr")));
        fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
        std::vector<bool> textured;
        TRunOptions options;
        options.Action = [&textured](int Frame) {
            if (Frame == 0)
                for (const TTexture* t : TextureGlobals())
                    textured.push_back(*t != nullptr);
        };
        const TProgramRun run = RunProgram(folder, options);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Errors.find("Error:"), std::string::npos) << run.Errors;
        const std::string warning = c.Warning;
        const std::size_t star = warning.find('*');
        EXPECT_NE(run.Errors.find(warning.substr(0, star)), std::string::npos) << run.Errors;
        if (star != std::string::npos) {
            EXPECT_NE(run.Errors.find(warning.substr(star + 1)), std::string::npos) << run.Errors;
        }
        if (warning.empty()) {
            EXPECT_EQ(run.Errors.find("Quenmere.krr"), std::string::npos) << run.Errors;
        }
        EXPECT_EQ(run.Frames.size(), 5u) << "the show ran its second";
        EXPECT_EQ(textured, std::vector<bool>(49, c.Textured));
        EXPECT_FALSE(run.Silent) << "the music plays";
        EXPECT_EQ(run.Left, "");
        fs::remove_all(folder);
    }
}

TEST(ArchiveFault, AnUnreadablePictureLeavesItsTextureEmptyAndTheShowGoesOn) {
    const fs::path folder = FreshFolder("picture");
    std::vector<std::uint8_t> bytes = ReadBytes(BuildData() / "Quenmere.krr");
    const TArchiveEntry mushroom =
        FindEntry(ListArchive(bytes), "Mushroom"); // a copy: the list is a temporary
    ASSERT_FALSE(mushroom.Compressed);
    // No picture format recognises what is left.
    for (std::int64_t i = 0; i < 64; ++i)
        bytes[static_cast<std::size_t>(mushroom.DataAt + i)] = 0;
    WriteBytes(folder / "Quenmere.krr", bytes);
    fs::copy_file(BuildData() / "Quenmere.ogg", folder / "Quenmere.ogg");
    std::vector<bool> textured;
    TRunOptions options;
    options.Action = [&textured](int Frame) {
        if (Frame == 0)
            for (const TTexture* t : TextureGlobals())
                textured.push_back(*t != nullptr);
    };
    const TProgramRun run = RunProgram(folder, options);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors,
              "quenmere: Quenmere.krr: Mushroom: the picture cannot be read; its texture stays empty\n");
    EXPECT_EQ(run.Frames.size(), 5u);
    std::vector<bool> expected(49, true);
    expected[0] = false;
    EXPECT_EQ(textured, expected);
    EXPECT_EQ(run.Left, "");
    fs::remove_all(folder);
}

TEST(ArchiveFault, GarbageInsideAPictureNeverStopsTheShow) {
    const fs::path folder = FreshFolder("garbage");
    std::vector<std::uint8_t> bytes = ReadBytes(BuildData() / "Quenmere.krr");
    const auto entries = ListArchive(bytes);
    // Past the headers of a JPEG and of a BMP: the decoders meet nonsense in the picture data.
    for (const char* name : {"HouseWall", "Tree1"}) {
        const TArchiveEntry& entry = FindEntry(entries, name);
        ASSERT_FALSE(entry.Compressed);
        for (std::int64_t i = 700; i < entry.StoredSize; i += 3)
            bytes[static_cast<std::size_t>(entry.DataAt + i)] = static_cast<std::uint8_t>(i * 7);
    }
    WriteBytes(folder / "Quenmere.krr", bytes);
    const TProgramRun run = RunProgram(folder);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors.find("Error:"), std::string::npos) << run.Errors;
    EXPECT_EQ(run.Frames.size(), 5u);
    EXPECT_EQ(run.Left, "");
    fs::remove_all(folder);
}

// The archive cut at every 64th of its length and at both sides of every header boundary: the
// reader finds exactly the entries that lie wholly before the cut, and the texture loader makes
// exactly their pictures.
struct TruncatedArchive : ::testing::Test {
    void SetUp() override {
        platform::SetDisplayBackend(platform::DisplayBackend::Headless);
        platform::SetClockMode(platform::ClockMode::Virtual);
        HiResTextures = false;
        Engine = std::make_unique<TkreEngine>(nullptr, Width, Height, 0, true, "Faults", nullptr, nullptr,
                                              false, true, true, false, false, true, 0, 0);
        ASSERT_TRUE(Engine->Success) << Engine->ErrorText;
        Whole = ReadBytes(BuildData() / "Quenmere.krr");
        Entries = ListArchive(Whole);
        ASSERT_EQ(Entries.size(), 64u);
        File = FreshFolder("truncated") / "Quenmere.krr";
    }
    void TearDown() override {
        FreeShared();
        Resource.reset();
        ResourceEntry = TkreResourceEntry{};
        Engine.reset();
        platform::ShutdownWin32();
        platform::SetClockMode(platform::ClockMode::Real);
        fs::remove_all(File.parent_path());
    }

    void Cut(std::int64_t At) {
        WriteBytes(File, std::vector<std::uint8_t>(Whole.begin(), Whole.begin() + At));
        Resource = std::make_unique<TkreResource>();
        // Only a file too short for the count is refused; a count beyond what the file can hold
        // is named, and the entries are then found as far as the file holds them.
        EXPECT_EQ(Resource->Open(File.string()), At >= 19);
        EXPECT_EQ(Resource->ErrorText.empty(), At >= 19 + 64 * 68) << Resource->ErrorText;
    }
    static bool Before(const TArchiveEntry& Entry, std::int64_t At) {
        return Entry.DataAt + Entry.StoredSize <= At;
    }

    std::vector<std::uint8_t> Whole;
    std::vector<TArchiveEntry> Entries;
    fs::path File;
};

TEST_F(TruncatedArchive, TheReaderFindsTheEntriesBeforeTheCutAndNothingElse) {
    struct CutCase {
        std::int64_t At;
        bool Every; // look every entry up; otherwise those around the cut and the last
    };
    std::vector<CutCase> cuts;
    for (std::int64_t k = 0; k < 64; ++k)
        cuts.push_back({static_cast<std::int64_t>(Whole.size()) * k / 64, true});
    for (const std::int64_t at : {14, 15, 18, 19})
        cuts.push_back({at, true});
    for (const TArchiveEntry& e : Entries)
        for (const std::int64_t at : {e.HeaderAt + 1, e.DataAt - 1, e.DataAt, e.DataAt + e.StoredSize - 1})
            cuts.push_back({at, false});
    for (const CutCase& cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut.At));
        Cut(cut.At);
        for (std::size_t i = 0; i < Entries.size(); ++i) {
            const TArchiveEntry& e = Entries[i];
            const bool near = e.HeaderAt <= cut.At + 68 && cut.At <= e.DataAt + e.StoredSize + 68;
            if (!cut.Every && !near && i + 1 != Entries.size()) continue;
            TkreResourceEntry entry;
            bool found = false;
            ASSERT_NO_THROW(found = Resource->ReadByName(e.Name, entry)) << e.Name;
            EXPECT_EQ(found, Before(e, cut.At)) << e.Name;
            EXPECT_EQ(entry.Data.size(), found ? static_cast<std::size_t>(entry.Size) : 0u) << e.Name;
        }
        Resource.reset();
    }
}

TEST_F(TruncatedArchive, TheTextureLoaderMakesThePicturesBeforeTheCut) {
    const auto names = TextureNames(false);
    const auto globals = TextureGlobals();
    std::vector<std::int64_t> cuts;
    for (std::int64_t k = 0; k < 8; ++k)
        cuts.push_back(static_cast<std::int64_t>(Whole.size()) * k / 8);
    cuts.push_back(FindEntry(Entries, "Crow13").DataAt + 5);
    cuts.push_back(FindEntry(Entries, "Sigil07_256").HeaderAt + 40);
    for (const std::int64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Cut(cut);
        ASSERT_NO_THROW(LoadTextures());
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(*globals[i] != nullptr, Before(FindEntry(Entries, names[i]), cut)) << names[i];
        Resource.reset();
        FreeShared();
    }
}

// LoadAll itself at a few cuts: the magic, the count, a header, the last entry's data.
TEST(ArchiveFault, TheProgramWithATruncatedArchiveRunsWithWhatItCouldRead) {
    const std::vector<std::uint8_t> whole = ReadBytes(BuildData() / "Quenmere.krr");
    const auto entries = ListArchive(whole);
    const std::int64_t cuts[] = {7, 17, entries[20].HeaderAt + 30, entries.back().DataAt + 10};
    for (const std::int64_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const fs::path folder = FreshFolder("truncated-program");
        WriteBytes(folder / "Quenmere.krr", std::vector<std::uint8_t>(whole.begin(), whole.begin() + cut));
        TRunOptions options;
        options.StopAtMs = 200;
        const TProgramRun run = RunProgram(folder, options);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Errors.find("Error:"), std::string::npos) << run.Errors;
        EXPECT_EQ(run.Frames.size(), 1u);
        EXPECT_EQ(run.Left, "");
        fs::remove_all(folder);
    }
}

} // namespace
} // namespace faults
