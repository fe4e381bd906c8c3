// The device output's bookkeeping, driven the way the sound device drives it: the test calls
// the audio callback's work itself and sets the clock the output reads, so no device and no
// waiting are needed. And the three threads of a live show together, for the thread checker.
#include "SoundFiles.h"

#include "bass/DeviceOutput.h"
#include "bass/Feeder.h"
#include "bass/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t Chunk = 1024;
// Microseconds that `frames` frames last at 44.1 kHz.
std::int64_t Duration(std::uint64_t frames) {
    return static_cast<std::int64_t>(frames * 1000000 / 44100);
}

class DeviceBookkeeping : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = soundfiles::TestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        soundfiles::WriteWav(Folder / "tone.wav", soundfiles::Sine(44100, 2, 2.0, 441, 20000));
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // A looping channel with one second decoded ahead, as the decoder thread leaves it.
    std::uint32_t AddDecodedAhead(bass::Mixer& mixer) {
        auto queue =
            std::make_shared<bass::SourceQueue>(bass::OpenWave((Folder / "tone.wav").string()), true, 44100);
        while (!queue->Full())
            queue->Fill(4096);
        return mixer.Add(queue, bass::ChannelKind::Stream);
    }

    void Callback(bass::DeviceOutput& output, std::size_t frames) {
        std::vector<std::int16_t> buffer(frames * 2);
        output.Fill(reinterpret_cast<std::uint8_t*>(buffer.data()), static_cast<int>(buffer.size() * 2));
        Last = buffer;
    }

    std::filesystem::path Folder;
    std::int64_t Now = 5000000;
    std::vector<std::int16_t> Last;
};

} // namespace

TEST_F(DeviceBookkeeping, PositionCountsWhatWasHandedOutLessWhatIsStillQueued) {
    bass::Mixer mixer(44100, false);
    bass::DeviceOutput output(mixer, [this] { return Now; });
    const std::uint32_t channel = AddDecodedAhead(mixer);
    ASSERT_TRUE(output.Start());
    ASSERT_TRUE(mixer.Play(channel, false));

    EXPECT_EQ(mixer.Position(channel, output.Heard()), 0u) << "one second decoded, nothing heard";
    Callback(output, Chunk);
    EXPECT_EQ(output.Heard(), 0u) << "the chunk has just been queued";
    EXPECT_EQ(mixer.Position(channel, output.Heard()), 0u);

    struct Step {
        std::int64_t After; // microseconds after the callback
        std::uint64_t Heard;
    };
    for (const Step step : {Step{Duration(256), 256}, Step{Duration(512), 512}, Step{Duration(1000), 1000},
                            Step{Duration(Chunk), Chunk}, Step{Duration(Chunk) * 10, Chunk}}) {
        Now = 5000000 + step.After;
        const std::uint64_t heard = output.Heard();
        EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(step.Heard), 1.0) << step.After;
        EXPECT_EQ(mixer.Position(channel, heard), heard * 4) << step.After;
    }

    // The next chunk: everything of the first has been heard, none of the second.
    Callback(output, Chunk);
    EXPECT_EQ(mixer.Position(channel, output.Heard()), Chunk * 4);
    Now += Duration(Chunk) / 2;
    EXPECT_NEAR(static_cast<double>(*mixer.Position(channel, output.Heard())), (Chunk + Chunk / 2) * 4.0,
                4.0);
}

TEST_F(DeviceBookkeeping, LevelOnlyLooksAtWhatWasHeard) {
    bass::Mixer mixer(44100, false);
    bass::DeviceOutput output(mixer, [this] { return Now; });
    const std::uint32_t channel = AddDecodedAhead(mixer);
    ASSERT_TRUE(output.Start());
    ASSERT_TRUE(mixer.Play(channel, false));
    Callback(output, Chunk);
    EXPECT_EQ(mixer.Level(channel, output.Heard()), 0u) << "queued, not heard";
    Now += Duration(Chunk);
    EXPECT_EQ(mixer.Level(channel, output.Heard()), 20000u | (20000u << 16));
}

TEST_F(DeviceBookkeeping, TheCallbackHandsOutTheMixAtFullVolume) {
    bass::Mixer mixer(44100, false);
    bass::DeviceOutput output(mixer, [this] { return Now; });
    const std::uint32_t channel = AddDecodedAhead(mixer);
    output.Start();
    mixer.Play(channel, false);
    Callback(output, Chunk);
    const soundfiles::Sound tone = soundfiles::Sine(44100, 2, 2.0, 441, 20000);
    for (std::size_t i = 0; i < Chunk * 2; ++i)
        ASSERT_EQ(Last[i], tone.Samples[i]) << i;
}

TEST_F(DeviceBookkeeping, AStarvedChannelStallsInsteadOfRunningAhead) {
    bass::Mixer mixer(44100, false);
    bass::DeviceOutput output(mixer, [this] { return Now; });
    auto queue =
        std::make_shared<bass::SourceQueue>(bass::OpenWave((Folder / "tone.wav").string()), true, 44100);
    queue->Fill(300);
    const std::uint32_t channel = mixer.Add(queue, bass::ChannelKind::Stream);
    output.Start();
    mixer.Play(channel, false);
    Callback(output, Chunk);
    Now += Duration(Chunk);
    EXPECT_EQ(mixer.Position(channel, output.Heard()), 300u * 4) << "only what was decoded was played";
    EXPECT_EQ(mixer.Level(channel, output.Heard()), 0u) << "stalled";
    for (std::size_t i = 300 * 2; i < Chunk * 2; ++i)
        ASSERT_EQ(Last[i], 0) << i;
}

// The device plays on while the main thread looks away (a minimised window, a stopped
// process): the loops it plays meanwhile are counted as they wrap, not by the next look.
TEST_F(DeviceBookkeeping, PlayedCountsTheLoopsTheDevicePlaysBetweenTwoLooks) {
    bass::Mixer mixer(44100, false);
    bass::DeviceOutput output(mixer, [this] { return Now; });
    const std::uint32_t channel = AddDecodedAhead(mixer);
    const std::shared_ptr<bass::SourceQueue> queue = mixer.Queues().front();
    ASSERT_TRUE(output.Start());
    ASSERT_TRUE(mixer.Play(channel, false));
    // Five seconds of the two-second tone, chunk by chunk, as the decoder thread keeps up.
    std::uint64_t handed = 0;
    while (handed < 5 * 44100) {
        queue->Fill(Chunk);
        Callback(output, Chunk);
        Now += Duration(Chunk);
        handed += Chunk;
    }
    Now += Duration(Chunk); // well past the last chunk's end
    const std::uint64_t heard = output.Heard();
    ASSERT_EQ(heard, handed);
    EXPECT_EQ(mixer.Played(channel, heard), heard * 4);
    EXPECT_EQ(mixer.Position(channel, heard), heard % 88200 * 4);
}

TEST_F(DeviceBookkeeping, AStoppedOutputHandsOutSilence) {
    bass::Mixer mixer(44100, false);
    bass::DeviceOutput output(mixer, [this] { return Now; });
    const std::uint32_t channel = AddDecodedAhead(mixer);
    output.Start();
    mixer.Play(channel, false);
    output.Stop();
    EXPECT_FALSE(output.Running());
    Callback(output, Chunk);
    for (const std::int16_t sample : Last)
        ASSERT_EQ(sample, 0);
    EXPECT_EQ(mixer.Position(channel, output.Heard()), 0u);
}

// The audio thread, the decoder thread and the main thread at once, as in a live show. Run
// under the thread sanitizer it proves the locking; here it checks nothing breaks.
TEST_F(DeviceBookkeeping, MainAudioAndDecoderThreadsShareTheLibrarySafely) {
    bass::Mixer mixer(44100, false);
    bass::DeviceOutput output(mixer); // the real clock: timing only shifts the numbers here
    soundfiles::WriteOggVorbis(Folder / "tone.ogg", soundfiles::Sine(44100, 2, 1.0, 441, 20000));
    auto queue =
        std::make_shared<bass::SourceQueue>(bass::OpenOggVorbis((Folder / "tone.ogg").string()), true, 44100);
    const std::uint32_t channel = mixer.Add(queue, bass::ChannelKind::Stream);
    output.Start();
    bass::Feeder feeder(mixer);
    std::atomic<bool> done = false;
    // The device thread runs until it has played a fair amount of decoded sound (the decoder
    // thread needs a moment to start), so all three threads really meet.
    std::atomic<int> chunksWithSound = 0;
    std::thread device([&] {
        std::vector<std::int16_t> buffer(Chunk * 2);
        for (int i = 0; i < 200000 && chunksWithSound < 200; ++i) {
            output.Fill(reinterpret_cast<std::uint8_t*>(buffer.data()), Chunk * 4);
            if (std::any_of(buffer.begin(), buffer.end(), [](std::int16_t s) { return s != 0; }))
                ++chunksWithSound;
        }
        done = true;
    });
    const std::uint64_t end = 44100 * 4;
    int round = 0;
    while (!done) {
        ASSERT_TRUE(mixer.Play(channel, round % 50 == 0));
        const auto position = mixer.Position(channel, output.Heard());
        ASSERT_TRUE(position.has_value());
        ASSERT_LE(*position, end);
        EXPECT_LE(mixer.Level(channel, output.Heard()) & 0xFFFF, 32768u);
        if (round % 97 == 0) {
            ASSERT_TRUE(mixer.SetPosition(channel, (round * 4410ull * 4) % end));
        }
        if (round % 11 == 0) mixer.SetVolume(static_cast<std::uint32_t>(round % 101));
        feeder.Wake();
        ++round;
    }
    device.join();
    EXPECT_TRUE(mixer.Free(channel, bass::ChannelKind::Stream));
}
