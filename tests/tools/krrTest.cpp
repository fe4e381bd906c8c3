// The krr tool: pack, list and extract round trip, agreement with the program's reader, and the
// failures with their messages and exit codes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#include "resource/kreResource.h"
#include "resource/kreResourceWriter.h"
#include "tools/krr/krrCommands.h"

namespace fs = std::filesystem;

namespace {

// Copies the characters of Text as unsigned bytes, so the same helper serves both file contents
// and expected extractions.
std::vector<std::uint8_t> Bytes(std::string_view Text) {
    return {Text.begin(), Text.end()};
}

// Fills Count bytes from a linear congruential generator with seed 7, so every run writes the same
// 100000 bytes.
std::vector<std::uint8_t> Noise(std::size_t Count) {
    std::vector<std::uint8_t> Data(Count);
    std::uint32_t Seed = 7;
    for (auto& Byte : Data) {
        // The unsigned arithmetic wraps modulo 2^32, and the top byte of each state is taken
        // because the low bits of such a generator repeat in short cycles.
        Seed = Seed * 1664525u + 1013904223u;
        Byte = static_cast<std::uint8_t>(Seed >> 24);
    }
    return Data;
}

// The outcome of one krr call: its exit code and everything it wrote to standard output and
// standard error.
struct TRun {
    int Code;
    std::string Out, Err;
};

class KrrTest : public testing::Test {
protected:
    // Each test object gets a fresh folder whose name joins the process id and a counter shared by
    // all tests in the process, for example quen-krr-4321-0 and then quen-krr-4321-1, so tests
    // never see each other's files.
    KrrTest() {
        static int Counter = 0;
        Folder = fs::temp_directory_path() /
                 ("quen-krr-" + std::to_string(getpid()) + "-" + std::to_string(Counter++));
        fs::create_directories(Folder);
    }
    // Removes the whole folder, including archives and extracted files, even when the test failed.
    ~KrrTest() override { fs::remove_all(Folder); }

    // Path("") names the folder itself, which the tests pass to -C to extract straight into it.
    std::string Path(const std::string& Name) const { return (Folder / Name).string(); }

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the next Run reads it.
    void Write(const std::string& Name, const std::vector<std::uint8_t>& Data) const {
        std::ofstream(Path(Name), std::ios::binary)
            .write(reinterpret_cast<const char*>(Data.data()), Data.size());
    }
    // A file that cannot be opened reads as an empty vector, so a comparison with a missing file
    // fails only when real content was expected.
    std::vector<std::uint8_t> Read(const std::string& Name) const {
        std::ifstream Stream(Path(Name), std::ios::binary);
        return {std::istreambuf_iterator<char>(Stream), {}};
    }

    // Calls RunKrr in this process with string streams in place of the console, so no child
    // process is started.
    static TRun Run(std::vector<std::string> Args) {
        std::ostringstream Out, Err;
        const int Code = RunKrr(Args, Out, Err);
        return {Code, Out.str(), Err.str()};
    }

    fs::path Folder;
};

TEST_F(KrrTest, PackListExtractGiveBackTheSameBytes) {
    // The five inputs cover a bitmap, a JPEG signature, 100000 bytes of noise, an empty file and
    // shader text.
    const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Files = {
        {"tree.bmp", Bytes("BM a small bitmap, repeated, repeated, repeated, repeated")},
        {"crow.jpg", Bytes("\xFF\xD8\xFF\xE0 jpeg")},
        {"noise.bin", Noise(100000)},
        {"empty", {}},
        {"blur.txt", Bytes("float4 main() : COLOR { return 0; }")},
    };
    for (const auto& [Name, Data] : Files)
        Write(Name, Data);
    const std::string Archive = Path("out.krr");
    // Options apply to the files named after them: tree and crow take the defaults, compressed and
    // with a kind from the file; --store --kind 4 turns compression off for noise and empty;
    // --deflate --kind auto switches back for blur.txt. NAME=PATH stores under NAME, otherwise the
    // file name is kept.
    const TRun Pack = Run({"pack", Archive, Path("tree.bmp"), "Crow09=" + Path("crow.jpg"), "--store",
                           "--kind", "4", "noise=" + Path("noise.bin"), Path("empty"), "--deflate", "--kind",
                           "auto", "Sch\xF6n=" + Path("blur.txt")});
    ASSERT_EQ(Pack.Code, 0) << Pack.Err;

    const TRun List = Run({"list", Archive});
    ASSERT_EQ(List.Code, 0) << List.Err;
    // Takes the packed size from the program's own reader, so the Packed column is checked against
    // that reader rather than a fixed number.
    const auto PackedSize = [&](const std::string& Name) {
        TkreResource Resource;
        TkreResourceEntry Entry;
        Resource.Open(Archive);
        EXPECT_TRUE(Resource.ReadByName(Name, Entry));
        return Entry.PackedSize;
    };
    // Stored entries show Packed equal to Size, and byte 0xF6 in a name is listed as the text
    // \xF6; the lookup "SCH\xF6N" finding the entry shows that names match regardless of case.
    std::ostringstream Expected;
    Expected << "Name      Kind        Size      Packed  Compressed\n"
             << "tree.bmp     1          57 " << std::setw(11) << PackedSize("tree.bmp") << "  yes\n"
             << "Crow09       2           9 " << std::setw(11) << PackedSize("Crow09") << "  yes\n"
             << "noise        4      100000      100000  no\n"
             << "empty        4           0           0  no\n"
             << "Sch\\xF6n     3          35 " << std::setw(11) << PackedSize("SCH\xF6N") << "  yes\n";
    EXPECT_EQ(List.Out, Expected.str());

    // The target folder back does not exist yet, so extract must create it.
    const TRun Extract = Run({"extract", Archive, "-C", Path("back")});
    ASSERT_EQ(Extract.Code, 0) << Extract.Err;
    // Extracted files take the stored entry names, not the names of the source files.
    const std::vector<std::pair<std::string, std::string>> Back = {{"tree.bmp", "tree.bmp"},
                                                                   {"Crow09", "crow.jpg"},
                                                                   {"noise", "noise.bin"},
                                                                   {"empty", "empty"},
                                                                   {"Sch\xF6n", "blur.txt"}};
    for (const auto& [Entry, Original] : Back)
        EXPECT_EQ(Read("back/" + Entry), Read(Original)) << Entry;
    // Exactly five files confirms that nothing extra appears and that the empty entry really
    // produced a file, which Read alone could not tell.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder / "back"), fs::directory_iterator()), 5);
}

TEST_F(KrrTest, ExtractFindsNamesAsTheProgramDoes) {
    Write("a", Bytes("first"));
    ASSERT_EQ(Run({"pack", Path("x.krr"), "Mushroom=" + Path("a"), "Tree1=" + Path("a")}).Code, 0);
    // "MUSHROOM" finds "Mushroom" because name lookup ignores case, and only the requested names
    // are extracted.
    const TRun Found = Run({"extract", Path("x.krr"), "MUSHROOM", "-C", Path("")});
    EXPECT_EQ(Found.Code, 0) << Found.Err;
    EXPECT_EQ(Read("Mushroom"), Bytes("first")) << "written under the stored name";
    EXPECT_FALSE(fs::exists(Folder / "Tree1"));

    // Options may come before the archive. One missing name gives exit 1 with the reader's
    // message, but the remaining names are still processed, and "tree1" matches Tree1.
    const TRun Missing = Run({"extract", "-C", Path(""), Path("x.krr"), "Tree2", "tree1"});
    EXPECT_EQ(Missing.Code, 1);
    EXPECT_EQ(Missing.Err,
              "krr: " + Path("x.krr") + ": Tree2 resource not found! (ReadByName, ReadByNumber)\n");
    EXPECT_TRUE(fs::exists(Folder / "Tree1")) << "the other names still come out";
}

// The entry count decides what list shows and extract finds, as in the program: a sound count
// (also 0, or smaller than the entries present) that many entries and nothing behind them; a
// damaged one every entry lying wholly inside the file, with the damage named.
TEST_F(KrrTest, TheEntryCountDecidesWhatIsListed) {
    struct TCase {
        std::int32_t Count;
        bool ListsOne, ListsTwo;
        std::string Err; // list's stderr after "krr: <archive>: "; empty: none, exit status 0
    };
    const std::vector<TCase> Cases = {
        {0, false, false, ""},
        {1, true, false, ""},
        {2, true, true, ""},
        {-5, true, true, "entry count -5 is negative"},
        {3, true, true, "entry count 3 is more than the file can hold (at most 2)"},
    };
    Write("a", Bytes("first"));
    Write("b", Bytes("second"));
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Count);
        // Each case repacks a fresh archive so that the previous case's patched count does not
        // carry over.
        ASSERT_EQ(Run({"pack", Path("x.krr"), "--store", "One=" + Path("a"), "Two=" + Path("b")}).Code, 0);
        auto Archive = Read("x.krr");
        // Overwrites the 32-bit little-endian entry count that follows the magic bytes.
        WriteLittleEndian32(&Archive[ResourceMagic.size()], Case.Count);
        Write("x.krr", Archive);
        const TRun List = Run({"list", Path("x.krr")});
        EXPECT_EQ(List.Code, Case.Err.empty() ? 0 : 1);
        EXPECT_EQ(List.Err, Case.Err.empty() ? "" : "krr: " + Path("x.krr") + ": " + Case.Err + "\n");
        // The leading newline ties the match to the start of a table row, so the header line
        // cannot match.
        EXPECT_EQ(List.Out.find("\nOne ") != std::string::npos, Case.ListsOne) << List.Out;
        EXPECT_EQ(List.Out.find("\nTwo ") != std::string::npos, Case.ListsTwo) << List.Out;
        // Removes the file left by the previous case, so a stale Two cannot pass for this case's
        // extraction.
        fs::remove(Path("Two"));
        const TRun Extract = Run({"extract", Path("x.krr"), "two", "-C", Path("")});
        if (Case.ListsTwo) {
            EXPECT_EQ(Extract.Code, 0) << Extract.Err;
            EXPECT_EQ(Read("Two"), Bytes("second"));
        } else {
            EXPECT_EQ(Extract.Code, 1);
            EXPECT_EQ(Extract.Err,
                      "krr: " + Path("x.krr") + ": two resource not found! (ReadByName, ReadByNumber)\n");
            EXPECT_FALSE(fs::exists(Path("Two")));
        }
    }
}

TEST_F(KrrTest, EntryNamesNeverLeaveTheTargetFolder) {
    // Written with the library writer rather than krr pack, so the archive holds exactly these
    // names.
    const std::vector<TkreResourceItem> Items = {{"../escaped", ResourceKindData, false, Bytes("x")},
                                                 {"a/b", ResourceKindData, false, Bytes("x")},
                                                 {"..", ResourceKindData, false, Bytes("x")},
                                                 {"", ResourceKindData, false, Bytes("x")},
                                                 {"fine", ResourceKindData, false, Bytes("x")}};
    SaveResourceArchive(Path("evil.krr"), Items);
    const TRun Run = KrrTest::Run({"extract", Path("evil.krr"), "-C", Path("in")});
    // The bad names give exit 1, yet fine is still extracted, and nothing lands beside the folder
    // or in a subfolder.
    EXPECT_EQ(Run.Code, 1);
    EXPECT_NE(Run.Err.find("entry \"../escaped\" is no plain file name; not extracted"), std::string::npos)
        << Run.Err;
    EXPECT_FALSE(fs::exists(Folder / "escaped"));
    EXPECT_FALSE(fs::exists(Folder / "in" / "a"));
    EXPECT_EQ(Read("in/fine"), Bytes("x"));
}

TEST_F(KrrTest, FailuresSayWhatAndExitWithTheirCode) {
    Write("a", Bytes("data"));
    Write("not.krr", Bytes("just some text, long enough"));
    auto Damaged = BuildResourceArchive(std::vector<TkreResourceItem>{
        {"Good", ResourceKindData, false, Bytes("ok")}, {"Bad", ResourceKindData, false, Bytes("ok")}});
    // Writes -1 into the field that the messages below attribute to entry 2, "Bad", leaving "Good"
    // intact.
    WriteLittleEndian32(&Damaged[19 + 68 + 2 + ResourceSizeAt], -1);
    Write("damaged.krr", Damaged);
    const std::string A = Path("a");
    struct TCase {
        std::vector<std::string> Args;
        int Code;
        std::string Err; // a part of the message
    };
    // Usage errors exit with 2 and runtime failures with 1. The last case exits 2 despite a
    // damaged archive, so arguments are checked before the archive is read.
    const std::vector<TCase> Cases = {
        {{}, 2, "krr: no command given"},
        {{"unpack"}, 2, "unknown command \"unpack\""},
        {{"pack"}, 2, "pack needs the archive to write"},
        {{"pack", Path("o.krr"), "--kind", "256", A},
         2,
         "--kind wants a number from 0 to 255 or auto, not \"256\""},
        {{"pack", Path("o.krr"), "--kind"}, 2, "--kind needs a number"},
        {{"pack", Path("o.krr"), "--fast", A}, 2, "unknown option \"--fast\" for pack"},
        {{"pack", Path("o.krr"), "=" + A}, 2, "no entry name in"},
        {{"pack", Path("o.krr"), std::string(41, 'n') + "=" + A}, 2, "is longer than 40 bytes"},
        {{"pack", Path("o.krr"), "Tree=" + A, "TREE=" + A}, 2, "entry name \"TREE\" repeats \"Tree\""},
        {{"pack", Path("o.krr"), Path("missing")}, 1, Path("missing") + ": No such file or directory"},
        {{"pack", Path("no/such/dir/o.krr"), A}, 1, ": No such file or directory"},
        {{"list"}, 2, "list takes exactly one archive"},
        {{"list", Path("missing.krr")}, 1, Path("missing.krr") + ": No such file or directory"},
        {{"list", Path("not.krr")}, 1, "not a resource archive"},
        {{"list", Path("damaged.krr")}, 1, "entry 2 (\"Bad\"): Size -1 is negative"},
        {{"extract"}, 2, "extract needs an archive"},
        {{"extract", Path("damaged.krr")}, 1, "entry 2 (\"Bad\"): Size -1 is negative"},
        {{"extract", Path("not.krr"), "x"}, 1, "Not kre resource file! (Open/Load)"},
        {{"extract", Path("damaged.krr"), "x", "-C"}, 2, "-C needs a folder"},
    };
    for (const TCase& Case : Cases) {
        const TRun Result = Run(Case.Args);
        EXPECT_EQ(Result.Code, Case.Code) << Case.Err;
        EXPECT_NE(Result.Err.find(Case.Err), std::string::npos) << Result.Err;
        // The --help hint appears exactly when the exit code is 2.
        EXPECT_EQ(Result.Err.find("Try 'krr --help'") != std::string::npos, Case.Code == 2) << Result.Err;
    }
    // None of the failing pack cases writing to o.krr, from bad options to duplicate names and
    // missing inputs, leaves a file behind.
    EXPECT_FALSE(fs::exists(Folder / "o.krr")) << "a failed pack writes nothing";
}

TEST_F(KrrTest, TheProgramPrintsHelpAndAnswersWithExitCodes) {
    // Runs the built executable through the shell, so real main, real streams and exit codes are
    // checked.
    const std::string Program = KRR_PROGRAM;
    const std::string Output = Path("help.txt");
    // --help must print the usage text exactly and exit 0.
    ASSERT_EQ(std::system((Program + " --help >" + Output).c_str()), 0);
    const auto Help = Read("help.txt");
    EXPECT_EQ(std::string(Help.begin(), Help.end()), KrrUsageText);
    // system returns a wait status, so WIFEXITED and WEXITSTATUS decode it; list without an
    // archive must exit 2.
    const int Status = std::system((Program + " list 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 2);
}

} // namespace
