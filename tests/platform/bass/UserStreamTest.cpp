// Streams of the caller's own samples (BASS_StreamCreate) and the length of a channel, on the
// device-less output and the virtual clock.
#include "BassTestSupport.h"

#include <vector>

namespace {

// Writes a counting pattern (or nothing more once `Bytes` are written, when the stream ends)
// and notes what it was asked.
struct Writer {
    std::uint32_t Channels = 2;
    // All ones is far more than any test writes, so Written never reaches it and the end flag is
    // not set.
    QWORD Bytes = ~QWORD{0};
    QWORD Written = 0;
    int Calls = 0;
    HSTREAM SeenHandle = 0;
    std::int16_t Next = 0;
};

// Fills at most the requested length with the rest of the quota, counting on from Next across
// calls. With Bytes 17640 and requests of 8192, the calls return 8192, 8192, and then 1256 with
// the end flag.
DWORD WritePattern(HSTREAM handle, void* buffer, DWORD length, void* user) {
    auto& w = *static_cast<Writer*>(user);
    ++w.Calls;
    w.SeenHandle = handle;
    // Taking the minimum makes the last call hand over exactly the bytes that remain.
    const auto bytes = static_cast<DWORD>(std::min<QWORD>(length, w.Bytes - w.Written));
    auto* samples = static_cast<std::int16_t*>(buffer);
    for (DWORD i = 0; i < bytes / 2; ++i)
        samples[i] = w.Next++;
    w.Written += bytes;
    // The end flag is ORed into the byte count only on the call that reaches Bytes.
    return w.Written == w.Bytes ? bytes | BASS_STREAMPROC_END : bytes;
}

class UserStream : public VirtualAudio {
protected:
    void SetUp() override {
        VirtualAudio::SetUp();
        // The sink is registered before BASS_Init, so Heard collects every frame mixed from the
        // start.
        platform::SetSoundSink([this](const std::int16_t* samples, std::size_t frames) {
            // Two samples a frame: the sink's output is stereo whatever the stream's channel
            // count.
            Heard.insert(Heard.end(), samples, samples + frames * 2);
        });
        ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    }
    std::vector<std::int16_t> Heard;
};

} // namespace

TEST_F(UserStream, PlaysTheCallersSamplesAsTheyAreWritten) {
    for (const std::uint32_t channels : {2u, 1u}) {
        SCOPED_TRACE(channels);
        Heard.clear();
        Writer writer{channels};
        const HSTREAM stream = BASS_StreamCreate(44100, channels, 0, WritePattern, &writer);
        ASSERT_NE(stream, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
        platform::AdvanceClock(100);
        // 100 ms at 44.1 kHz is 4410 frames. The position counts bytes in the stream's own format:
        // 17640 for stereo, 8820 for mono.
        EXPECT_EQ(BASS_ChannelGetPosition(stream), QWORD{4410} * channels * 2);
        EXPECT_EQ(writer.SeenHandle, stream);
        ASSERT_EQ(Heard.size(), std::size_t{4410} * 2);
        for (std::size_t i = 0; i < 4410; ++i) {
            // In stereo, consecutive counts alternate between sides, so frame i holds 2i and 2i+1;
            // a mono count i appears on both sides.
            const auto left = static_cast<std::int16_t>(channels == 2 ? i * 2 : i);
            const auto right = static_cast<std::int16_t>(channels == 2 ? i * 2 + 1 : i);
            ASSERT_EQ(Heard[i * 2], left) << i;
            ASSERT_EQ(Heard[i * 2 + 1], right) << i;
        }
        EXPECT_EQ(BASS_ChannelGetLength(stream), ~QWORD{0}) << "a generated stream has no known length";
        ASSERT_TRUE(BASS_StreamFree(stream));
    }
}

TEST_F(UserStream, EndsWhereTheFunctionSaysSo) {
    Writer writer;
    // 4410 frames × 2 channels × 2 bytes.
    writer.Bytes = 17640; // 100 ms of 44.1 kHz stereo
    // The loop flag is set to show that a stream whose function ended is not restarted.
    const HSTREAM stream = BASS_StreamCreate(44100, 2, BASS_SAMPLE_LOOP, WritePattern, &writer);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(50);
    // At 50 ms, halfway through the written data, the level is still above zero.
    EXPECT_NE(BASS_ChannelGetLevel(stream), 0u);
    platform::AdvanceClock(250);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 17640u) << "ended, and not looped";
    EXPECT_EQ(BASS_ChannelGetLevel(stream), 0u);
    const int calls = writer.Calls;
    platform::AdvanceClock(500);
    EXPECT_EQ(writer.Calls, calls) << "not asked again after its end";
}

TEST_F(UserStream, IsNoLongerCalledOnceFreed) {
    Writer writer;
    const HSTREAM stream = BASS_StreamCreate(22050, 1, 0, WritePattern, &writer);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    platform::AdvanceClock(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream), 4410u) << "22.05 kHz mono: 44,100 bytes a second";
    ASSERT_TRUE(BASS_StreamFree(stream));
    const int calls = writer.Calls;
    platform::AdvanceClock(500);
    platform::PumpAudio();
    EXPECT_EQ(writer.Calls, calls);
    // The handle was freed, so moving its position is expected to fail.
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, 0));
}

TEST_F(UserStream, FormatsTheLibraryDoesNotTakeAreRefused) {
    Writer writer;
    struct Case {
        DWORD Freq, Chans, Flags;
        STREAMPROC* Proc;
    };
    // The refused cases are 8-bit samples, float samples, zero channels, three channels, a zero
    // rate and no function; none of them may call the writer.
    for (const Case c :
         {Case{44100, 2, BASS_SAMPLE_8BITS, WritePattern}, Case{44100, 2, BASS_SAMPLE_FLOAT, WritePattern},
          Case{44100, 0, 0, WritePattern}, Case{44100, 3, 0, WritePattern}, Case{0, 2, 0, WritePattern},
          Case{44100, 2, 0, nullptr}})
        EXPECT_EQ(BASS_StreamCreate(c.Freq, c.Chans, c.Flags, c.Proc, &writer), 0u)
            << c.Freq << " Hz, " << c.Chans << " ch, flags " << c.Flags;
    EXPECT_EQ(writer.Calls, 0);
    ASSERT_TRUE(BASS_Free());
    // After BASS_Free, even a valid format is refused.
    EXPECT_EQ(BASS_StreamCreate(44100, 2, 0, WritePattern, &writer), 0u) << "no library";
}

struct LengthCase {
    std::string Name;
    QWORD Expected;
};

class Length : public VirtualAudio, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(Length, IsTheWholeFileInBytesOfThePosition) {
    const LengthCase& c = GetParam();
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    // Expected lengths: 0.5 s × 44100 = 22050 frames × 4 bytes = 88200; 1 s × 22050 mono × 2 bytes
    // = 44100; 0.25 s × 48000 = 12000 frames × 4 = 48000.
    soundfiles::WriteWav(Path("stereo.wav"), soundfiles::Sine(44100, 2, 0.5, 441, 20000));
    soundfiles::WriteWav(Path("mono.wav"), soundfiles::Sine(22050, 1, 1.0, 441, 20000));
    soundfiles::WriteOggVorbis(Path("tone.ogg"), soundfiles::Sine(48000, 2, 0.25, 441, 20000));
    soundfiles::WriteModule(Path("tone.mod"));
    HSTREAM handle = BASS_StreamCreateFile(FALSE, Path(c.Name).c_str(), 0, 0, BASS_SAMPLE_LOOP);
    // If the file cannot be opened as a stream, it is loaded as music instead; that is the path
    // the module takes.
    if (handle == 0) handle = BASS_MusicLoad(FALSE, Path(c.Name).c_str(), 0, 0, BASS_SAMPLE_LOOP, 0);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(BASS_ChannelGetLength(handle), c.Expected);
}

// 225792 is 1.28 s at 44100 Hz stereo 16-bit: 56448 frames × 4 bytes. Cases are named by their
// index.
INSTANTIATE_TEST_SUITE_P(Files, Length,
                         ::testing::Values(LengthCase{"stereo.wav", 88200}, LengthCase{"mono.wav", 44100},
                                           LengthCase{"tone.ogg", 48000}, // 12,000 frames at 48 kHz
                                           LengthCase{"tone.mod", 225792}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(VirtualAudio, LengthOfAnUnknownHandle) {
    // Asked before BASS_Init, with no library loaded.
    EXPECT_EQ(BASS_ChannelGetLength(0x80000001), ~QWORD{0}) << "no library";
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ChannelGetLength(0), ~QWORD{0});
    EXPECT_EQ(BASS_ChannelGetLength(0x12345), ~QWORD{0});
}
