// The music player on the device-less output and the virtual clock.
#include "SoundFiles.h"

#include "audio/kreBassPlayer.h"
#include "bass/BassPlatform.h"
#include "win32/Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>

namespace {

// Each test gets the virtual clock and the device-less output, fresh call counts, and its own
// folder with a 2 s stereo Ogg tune, a 1 s WAV whose level tests find only on the left, a module
// file and a text file.
class Player : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClockMode(platform::ClockMode::Virtual);
        platform::SetAudioOutput(platform::AudioOutput::Deviceless);
        // Reset so that the counts the Loading tests check cover only that test's own calls.
        platform::ResetBassCallCounts();
        Folder = soundfiles::TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        soundfiles::WriteOggVorbis(Folder / "Quenmere.ogg", soundfiles::Sine(44100, 2, 2.0, 441, 20000));
        soundfiles::WriteWav(Folder / "left.wav", soundfiles::Sine(44100, 2, 1.0, 441, 32767, true));
        soundfiles::WriteModule(Folder / "tune.mod");
        soundfiles::WriteText(Folder / "readme.txt", "Not music at all.\n");
    }
    void TearDown() override {
        // The player goes before its files, and each test's player is destroyed before the next
        // test builds its own.
        MusicPlayer.reset();
        std::filesystem::remove_all(Folder);
    }

    std::string Path(const std::string& name) const { return (Folder / name).string(); }

    std::filesystem::path Folder;
    std::unique_ptr<TkreBassPlayer> MusicPlayer;
};

} // namespace

// StreamTries and ModuleTries are how many stream-create and module-load calls a load is expected
// to make.
struct LoadCase {
    std::string File;
    bool Loaded;
    int StreamTries;
    int ModuleTries;
    std::string Error;
};

// Prints a case as its quoted file name in test output.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << '"' << c.File << '"';
}

class Loading : public Player, public ::testing::WithParamInterface<LoadCase> {};

// The traced order: Ogg and WAV open as a stream on the first try; the module fails as a stream
// and then loads as a module (1, 1); text fails both; a missing or empty name makes neither call
// (0, 0).
TEST_P(Loading, TriesAStreamThenAModule) {
    const LoadCase& c = GetParam();
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    ASSERT_TRUE(MusicPlayer->Success);
    // 77 marks whether Load touched the handle.
    DWORD Channel = 77;
    EXPECT_EQ(MusicPlayer->Load(Channel, Path(c.File)), c.Loaded);
    EXPECT_EQ(platform::GetBassCallCounts().StreamCreateFile, c.StreamTries);
    EXPECT_EQ(platform::GetBassCallCounts().MusicLoad, c.ModuleTries);
    EXPECT_EQ(MusicPlayer->ErrorText, c.Error);
    EXPECT_EQ(MusicPlayer->Success, c.Loaded);
    ASSERT_TRUE(MusicPlayer->Channels.has_value());
    if (c.Loaded) {
        EXPECT_NE(Channel, 0u);
        EXPECT_EQ(*MusicPlayer->Channels, std::vector<DWORD>{Channel});
    } else {
        EXPECT_TRUE(MusicPlayer->Channels->empty());
        // A missing file leaves the handle alone; a file that is not music clears it.
        EXPECT_EQ(Channel, c.Error == "File not exists." ? 77u : 0u);
    }
}

// Cases are named by index, since file names with dots or an empty name cannot be test names.
INSTANTIATE_TEST_SUITE_P(Files, Loading,
                         ::testing::Values(LoadCase{"Quenmere.ogg", true, 1, 0, ""},
                                           LoadCase{"left.wav", true, 1, 0, ""},
                                           LoadCase{"tune.mod", true, 1, 1, ""},
                                           LoadCase{"readme.txt", false, 1, 1, "Not supported music file."},
                                           LoadCase{"missing.ogg", false, 0, 0, "File not exists."},
                                           LoadCase{"", false, 0, 0, "File not exists."}),
                         [](const auto& info) { return std::to_string(info.index); });

// A directory with a music file's name counts as missing and leaves the handle alone.
TEST_F(Player, AFolderIsNoFile) {
    std::filesystem::create_directory(Folder / "folder.ogg");
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Channel = 5;
    EXPECT_FALSE(MusicPlayer->Load(Channel, Path("folder.ogg")));
    EXPECT_EQ(MusicPlayer->ErrorText, "File not exists.");
    EXPECT_EQ(Channel, 5u);
}

TEST_F(Player, ChannelsKeepTheirLoadingOrder) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD First = 0, Second = 0, Third = 0;
    ASSERT_TRUE(MusicPlayer->Load(First, Path("tune.mod")));
    ASSERT_TRUE(MusicPlayer->Load(Second, Path("Quenmere.ogg")));
    ASSERT_TRUE(MusicPlayer->Load(Third, Path("left.wav")));
    EXPECT_EQ(*MusicPlayer->Channels, (std::vector<DWORD>{First, Second, Third}));
}

// The start-up's music steps: load, volume, the one-second pause, play; then the show reads
// the position every frame.
TEST_F(Player, TheStartUpSequencePlaysFromTheStartAfterThePause) {
    // Load is given a bare name as the start-up gives it, so the folder is made current; it is put
    // back before any assertion could end the test early.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Folder);
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD MusicChannel = 0;
    MusicPlayer->Load(MusicChannel, "Quenmere.ogg");
    MusicPlayer->SetVolume(100);
    Sleep(1000);
    std::filesystem::current_path(previous);
    // No position passes while the channel is not playing, however long the pause.
    EXPECT_EQ(MusicPlayer->GetPosition(MusicChannel), 0u) << "the pause comes before the music";
    ASSERT_TRUE(MusicPlayer->Play(MusicChannel, false));
    platform::AdvanceClock(1000);
    // One second of 44,100 Hz stereo 16-bit sound is 44,100 × 2 × 2 = 176,400 bytes.
    EXPECT_EQ(MusicPlayer->GetPosition(MusicChannel), 176400u);
    EXPECT_GT(MusicPlayer->GetLevel(MusicChannel) & 0xFFFF, 15000u);
    platform::AdvanceClock(1500); // the file lasts 2 s and loops
    // 2,500 ms is 441,000 bytes; less one 352,800-byte loop, 88,200.
    EXPECT_EQ(MusicPlayer->GetPosition(MusicChannel), 88200u);
}

TEST_F(Player, WithoutTheMusicFileTheShowRunsSilently) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD MusicChannel = 0;
    EXPECT_FALSE(MusicPlayer->Load(MusicChannel, Path("Quenmere-missing.ogg")));
    MusicPlayer->SetVolume(100);
    EXPECT_FALSE(MusicPlayer->Play(MusicChannel, false));
    platform::AdvanceClock(1000);
    // A failed load leaves the handle 0, and reading a position of handle 0 gives all ones.
    EXPECT_EQ(MusicPlayer->GetPosition(MusicChannel), 0xFFFFFFFFu);
    EXPECT_EQ(MusicPlayer->GetLevel(MusicChannel), 0u);
}

TEST_F(Player, PositionAndLevelOfHandleZero) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    EXPECT_EQ(MusicPlayer->GetPosition(0), 0xFFFFFFFFu);
    EXPECT_EQ(MusicPlayer->GetLevel(0), 0u);
    EXPECT_FALSE(MusicPlayer->SetPosition(0, 0));
}

TEST_F(Player, LevelOfALeftOnlyToneAndOfAStoppedChannel) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Channel = 0;
    ASSERT_TRUE(MusicPlayer->Load(Channel, Path("left.wav")));
    EXPECT_EQ(MusicPlayer->GetLevel(Channel), 0u) << "not started";
    ASSERT_TRUE(MusicPlayer->Play(Channel, false));
    platform::AdvanceClock(40);
    // After 40 ms the full-scale tone on the left reads 32767 or 32768 in the low word; the high
    // word, the right, is 0.
    const DWORD level = MusicPlayer->GetLevel(Channel);
    EXPECT_GE(level & 0xFFFF, 32767u);
    EXPECT_LE(level & 0xFFFF, 32768u);
    EXPECT_EQ(level >> 16, 0u);
}

TEST_F(Player, SetPositionTakesSignedBytes) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Channel = 0;
    ASSERT_TRUE(MusicPlayer->Load(Channel, Path("Quenmere.ogg")));
    ASSERT_TRUE(MusicPlayer->Play(Channel, false));
    EXPECT_TRUE(MusicPlayer->SetPosition(Channel, 176400));
    platform::AdvanceClock(100);
    // 100 ms moves the position on by 17,640 bytes from where it was placed.
    EXPECT_EQ(MusicPlayer->GetPosition(Channel), 176400u + 17640u);
    EXPECT_FALSE(MusicPlayer->SetPosition(Channel, -4));
    // Play with true restarts the channel from position 0.
    EXPECT_TRUE(MusicPlayer->Play(Channel, true));
    EXPECT_EQ(MusicPlayer->GetPosition(Channel), 0u);
}

TEST_F(Player, AModuleFileLoopsToo) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Channel = 0;
    ASSERT_TRUE(MusicPlayer->Load(Channel, Path("tune.mod")));
    ASSERT_TRUE(MusicPlayer->Play(Channel, false));
    platform::AdvanceClock(1000);
    EXPECT_EQ(MusicPlayer->GetPosition(Channel), 176400u);
    // Two seconds passes the module's end, so the position has wrapped below one second's bytes.
    platform::AdvanceClock(1000); // 1.28 s long
    EXPECT_LT(MusicPlayer->GetPosition(Channel), 176400u);
}

// What a machine without sound offers: SDL's dummy driver, or a driver that cannot start.
class WithoutASoundDevice : public Player, public ::testing::WithParamInterface<const char*> {};

TEST_P(WithoutASoundDevice, TheMusicPlaysOnTheNoSoundDeviceWithTheClock) {
    // The driver is set only while the player starts; even a driver name that does not exist
    // leaves the player working on the no-sound device.
    setenv("SDL_AUDIODRIVER", GetParam(), 1);
    platform::SetAudioOutput(platform::AudioOutput::Device);
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_TRUE(MusicPlayer->Success);
    EXPECT_TRUE(MusicPlayer->NoSoundDevice);
    EXPECT_EQ(MusicPlayer->ErrorText, "");
    DWORD Channel = 0;
    ASSERT_TRUE(MusicPlayer->Load(Channel, Path("Quenmere.ogg")));
    ASSERT_TRUE(MusicPlayer->Play(Channel, false));
    platform::AdvanceClock(1000);
    EXPECT_EQ(MusicPlayer->GetPosition(Channel), 176400u);
    EXPECT_GT(MusicPlayer->GetLevel(Channel) & 0xFFFF, 15000u) << "played, though nobody hears it";
    MusicPlayer.reset();
    // A failed stop shows that destroying the player freed the library.
    EXPECT_FALSE(BASS_Stop()) << "the library is shut down";
}

INSTANTIATE_TEST_SUITE_P(Drivers, WithoutASoundDevice, ::testing::Values("dummy", "disk", "no-such-driver"));

TEST_F(Player, WithTheDeviceInUseCreateFailsAndNothingIsHarmed) {
    // Neither device 1 nor the no-sound device can start while the library is already open.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    // The test's own start of the library is undone at once, so it is closed again for the rest of
    // the test and the tests after it.
    ASSERT_TRUE(BASS_Free());
    EXPECT_FALSE(MusicPlayer->Success);
    EXPECT_FALSE(MusicPlayer->NoSoundDevice);
    EXPECT_EQ(MusicPlayer->ErrorText, "BASS player initialization error.");
    EXPECT_FALSE(MusicPlayer->Channels.has_value());

    DWORD Channel = 9;
    EXPECT_FALSE(MusicPlayer->Load(Channel, Path("Quenmere.ogg")));
    // With the library not started, a file that exists is reported as not supported and the handle
    // is zeroed; a missing file still reports it does not exist.
    EXPECT_EQ(MusicPlayer->ErrorText, "Not supported music file.");
    EXPECT_EQ(Channel, 0u);
    EXPECT_FALSE(MusicPlayer->Load(Channel, Path("missing.ogg")));
    EXPECT_EQ(MusicPlayer->ErrorText, "File not exists.");
    EXPECT_FALSE(MusicPlayer->Play(Channel, false));
    EXPECT_EQ(MusicPlayer->GetPosition(Channel), 0xFFFFFFFFu);
    EXPECT_EQ(MusicPlayer->GetLevel(Channel), 0u);
    MusicPlayer->SetVolume(100);
    MusicPlayer.reset(); // Destroy after the failed Create

    // The library is as it was: a new player starts normally.
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    EXPECT_TRUE(MusicPlayer->Success);
}

TEST_F(Player, SilenceStandsInForMusicThatCannotBeLoaded) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Channel = 0;
    ASSERT_FALSE(MusicPlayer->Load(Channel, Path("readme.txt")));
    ASSERT_TRUE(MusicPlayer->LoadSilence(Channel));
    EXPECT_NE(Channel, 0u);
    EXPECT_EQ(*MusicPlayer->Channels, std::vector<DWORD>{Channel});
    EXPECT_EQ(MusicPlayer->GetPosition(Channel), 0u);
    Sleep(1000); // the start-up's pause
    ASSERT_TRUE(MusicPlayer->Play(Channel, false));
    // The show's length: the position goes on at the cues' 176,400 bytes a second, in silence.
    for (DWORD Second = 1; Second <= 160; ++Second) {
        platform::AdvanceClock(1000);
        ASSERT_EQ(MusicPlayer->GetPosition(Channel), Second * 176400u);
        ASSERT_EQ(MusicPlayer->GetLevel(Channel), 0u);
    }
    // It never runs out: a show paused or left running for long keeps its time.
    for (DWORD Second = 160 + 300; Second <= 160 + 3600; Second += 300) {
        platform::AdvanceClock(300 * 1000);
        ASSERT_EQ(MusicPlayer->GetPosition(Channel), Second * 176400u);
        ASSERT_EQ(MusicPlayer->GetPlayed(Channel), Second * 176400u);
    }
    EXPECT_EQ(MusicPlayer->GetLength(Channel), 0u) << "a generated stream has no length";
    MusicPlayer.reset();
    // The silent stream's handle is freed with the player, so reading its position fails.
    EXPECT_EQ(BASS_ChannelGetPosition(Channel), ~QWORD{0}) << "freed with the player";
}

TEST_F(Player, LengthIsWhereTheLoopingPositionWraps) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Ogg = 0, Wav = 0;
    ASSERT_TRUE(MusicPlayer->Load(Ogg, Path("Quenmere.ogg")));
    ASSERT_TRUE(MusicPlayer->Load(Wav, Path("left.wav")));
    // The length in bytes is the position at which a looping file wraps back to 0.
    EXPECT_EQ(MusicPlayer->GetLength(Ogg), 352800u); // 2 s
    EXPECT_EQ(MusicPlayer->GetLength(Wav), 176400u); // 1 s
    EXPECT_EQ(MusicPlayer->GetLength(0), 0u);
}

TEST_F(Player, DestroyFreesEveryChannelAndTheLibrary) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Stream = 0, Music = 0;
    ASSERT_TRUE(MusicPlayer->Load(Stream, Path("Quenmere.ogg")));
    ASSERT_TRUE(MusicPlayer->Load(Music, Path("tune.mod")));
    ASSERT_TRUE(MusicPlayer->Play(Stream, false));
    platform::AdvanceClock(100);
    MusicPlayer.reset();
    EXPECT_EQ(BASS_ChannelGetPosition(Stream), ~QWORD{0});
    EXPECT_EQ(BASS_ChannelGetPosition(Music), ~QWORD{0});
    EXPECT_FALSE(BASS_Stop()) << "the library is shut down";
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    EXPECT_TRUE(MusicPlayer->Success) << "and can start again";
}

// The show reads the music played across its loops once a frame. However long between two
// readings (a stopped process, a window minimised for minutes), no loop is lost.
struct ReadGapCase {
    const char* Name;
    DWORD FirstMs; // the first reading, after the start
    DWORD GapMs;   // the next, this much later
};

class PlayedAcrossLoops : public Player, public ::testing::WithParamInterface<ReadGapCase> {};

// The four-second file loops every 705,600 bytes, and played bytes are 176.4 per millisecond,
// hence × 1764 / 10. Example A163SecondStop: 165 s is 29,106,000 bytes played, 41¼ loops, so the
// position reads 176,400; A170SecondStop: 172 s is exactly 43 loops, so it reads 0.
TEST_P(PlayedAcrossLoops, NoGapBetweenReadingsLosesALoop) {
    const ReadGapCase& c = GetParam();
    soundfiles::WriteOggVorbis(Folder / "four.ogg", soundfiles::Sine(44100, 2, 4.0, 441, 12000));
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Channel = 0;
    ASSERT_TRUE(MusicPlayer->Load(Channel, Path("four.ogg")));
    ASSERT_TRUE(MusicPlayer->Play(Channel, false));
    platform::AdvanceClock(c.FirstMs);
    // QWORD keeps the product wide before the division.
    EXPECT_EQ(MusicPlayer->GetPlayed(Channel), QWORD{c.FirstMs} * 1764 / 10);
    platform::AdvanceClock(c.GapMs);
    const QWORD Expected = QWORD{c.FirstMs + c.GapMs} * 1764 / 10;
    EXPECT_EQ(MusicPlayer->GetPlayed(Channel), Expected);
    EXPECT_EQ(MusicPlayer->GetPosition(Channel), Expected % 705600) << "the file's own position wraps";
}

// Each case is named by its Name field.
INSTANTIATE_TEST_SUITE_P(Gaps, PlayedAcrossLoops,
                         ::testing::Values(ReadGapCase{"TenSeconds", 1000, 10000},
                                           ReadGapCase{"LongerThanTheRestOfTheLoop", 3500, 3000},
                                           ReadGapCase{"A163SecondStop", 2000, 163000},
                                           ReadGapCase{"A170SecondStop", 2000, 170000}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Player, PlayedOfHandleZeroAndAfterPlacing) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    // Handle 0 reads all ones as played bytes and cannot be placed.
    EXPECT_EQ(MusicPlayer->GetPlayed(0), ~QWORD{0});
    EXPECT_FALSE(MusicPlayer->SetPlayed(0, 176400));
    DWORD Channel = 0;
    ASSERT_TRUE(MusicPlayer->Load(Channel, Path("Quenmere.ogg"))); // 2 s
    ASSERT_TRUE(MusicPlayer->Play(Channel, false));
    platform::AdvanceClock(500);
    EXPECT_TRUE(MusicPlayer->SetPosition(Channel, 176400));
    // Placed at 176,400 after 500 ms, the count is 176,400, not 88,200 plus the seek.
    EXPECT_EQ(MusicPlayer->GetPlayed(Channel), 176400u) << "a seek counts from where it goes";
    EXPECT_TRUE(MusicPlayer->Play(Channel, true));
    EXPECT_EQ(MusicPlayer->GetPlayed(Channel), 0u) << "a restart counts from the start";
}

// --start hands the music played on to a new player: a looping file goes on at its place in
// the loop, the silent stream counts on from there.
TEST_F(Player, SetPlayedPlacesTheMusicAcrossItsLoops) {
    MusicPlayer = std::make_unique<TkreBassPlayer>(nullptr);
    DWORD Music = 0, Silence = 0;
    ASSERT_TRUE(MusicPlayer->Load(Music, Path("Quenmere.ogg"))); // 2 s: 352,800 bytes
    ASSERT_TRUE(MusicPlayer->LoadSilence(Silence));
    // 5 × 352,800 + 88,200 = 1,852,200 bytes: five whole loops of the tune and a quarter of the
    // next.
    constexpr QWORD Played = 5 * 352800 + 88200;
    EXPECT_TRUE(MusicPlayer->SetPlayed(Music, Played));
    EXPECT_TRUE(MusicPlayer->SetPlayed(Silence, Played));
    // The tune is placed at its place in the loop, 88,200; the silent stream, which has no length,
    // counts on from the whole number.
    EXPECT_EQ(MusicPlayer->GetPosition(Music), 88200u);
    ASSERT_TRUE(MusicPlayer->Play(Music, false));
    ASSERT_TRUE(MusicPlayer->Play(Silence, false));
    platform::AdvanceClock(2000);
    // Two more seconds add one whole loop to both, and the tune is back at 88,200.
    EXPECT_EQ(MusicPlayer->GetPlayed(Music), Played + 352800);
    EXPECT_EQ(MusicPlayer->GetPosition(Music), 88200u);
    EXPECT_EQ(MusicPlayer->GetPlayed(Silence), Played + 352800);
}
