/*
 * Writes 16-bit PCM to a WAV file. The constructor writes the 44-byte header with sizes for no
 * data, which leaves the file position just past it. Write converts samples to little-endian bytes
 * and appends them, counting frames in FrameCount. Close seeks back, rewrites the header from that
 * count, and then closes the file. After Close, File is null, so Write throws and the destructor
 * does nothing.
 */
#include "capture/WavWriter.h"

#include "capture/FrameSink.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace capture {

namespace {

// RIFF header 8 bytes, fmt chunk 24, data chunk header 8.
constexpr std::uint64_t HeaderSize = 44;
// The RIFF size fields are 32 bits.
constexpr std::uint64_t MaxDataSize = 0xFFFFFFFFull - (HeaderSize - 8);

// Little-endian, low byte first: 0x1234 is stored as 34 12; bits above 16 are dropped.
void Put16(std::uint8_t* At, std::uint32_t Value) {
    At[0] = static_cast<std::uint8_t>(Value);
    At[1] = static_cast<std::uint8_t>(Value >> 8);
}

// The low half goes first, then the high half, so 0x00010002 becomes 02 00 01 00.
void Put32(std::uint8_t* At, std::uint32_t Value) {
    Put16(At, Value & 0xFFFF);
    Put16(At + 2, Value >> 16);
}

} // namespace

WavWriter::WavWriter(std::string NewPath, int NewSampleRate, int NewChannels)
    : Path(std::move(NewPath)), SampleRate(NewSampleRate), Channels(NewChannels) {
    File.reset(std::fopen(Path.c_str(), "wb"));
    if (!File) throw CaptureError(Path + ": " + std::strerror(errno));
    // Writing the header now leaves the file position at byte 44, where Write appends.
    WriteHeader();
}

WavWriter::~WavWriter() {
    if (!File) return;
    try {
        // Close is what flushes the header with the real sizes; an earlier Close leaves File null
        // and this is skipped.
        Close();
    } catch (const CaptureError&) {
        // The error was (or will be) reported by the capture that failed.
    }
}

std::uint64_t WavWriter::Size() const {
    // Computed from the count, not asked of the file: 1000 stereo frames give 44 + 1000 × 2 × 2 =
    // 4044.
    return HeaderSize + FrameCount * static_cast<std::uint64_t>(Channels) * 2;
}

void WavWriter::WriteHeader() {
    const std::uint64_t dataSize = FrameCount * static_cast<std::uint64_t>(Channels) * 2;
    std::array<std::uint8_t, HeaderSize> header{};
    std::memcpy(&header[0], "RIFF", 4);
    // The RIFF size is the data plus 36. Write keeps the data at or below MaxDataSize, so this
    // cast loses nothing.
    Put32(&header[4], static_cast<std::uint32_t>(dataSize + HeaderSize - 8));
    std::memcpy(&header[8], "WAVEfmt ", 8);
    Put32(&header[16], 16);
    Put16(&header[20], 1); // PCM
    Put16(&header[22], static_cast<std::uint32_t>(Channels));
    Put32(&header[24], static_cast<std::uint32_t>(SampleRate));
    // Bytes per second: 44100 Hz stereo gives 44100 × 2 × 2 = 176400, with a block of 4.
    Put32(&header[28], static_cast<std::uint32_t>(SampleRate * Channels * 2));
    Put16(&header[32], static_cast<std::uint32_t>(Channels * 2));
    Put16(&header[34], 16);
    std::memcpy(&header[36], "data", 4);
    Put32(&header[40], static_cast<std::uint32_t>(dataSize));
    // Seeks to the start each time, since Close calls this after the data has been appended.
    if (std::fseek(File.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), File.get()) != header.size())
        throw CaptureError(Path + ": " + std::strerror(errno));
}

void WavWriter::Write(const std::int16_t* Samples, std::size_t Frames) {
    if (!File) throw CaptureError(Path + ": written after it was closed");
    const std::size_t count = Frames * static_cast<std::size_t>(Channels);
    // Checked before any byte is written. The limit is 4294967295 − 36 = 4294967259 bytes, so
    // stereo stops above 1073741814 frames.
    if ((FrameCount + Frames) * static_cast<std::uint64_t>(Channels) * 2 > MaxDataSize)
        throw CaptureError(Path + ": the sound is too long for a WAV file");
    // A fixed 4096-byte buffer, 2048 samples a pass, gives little-endian output whatever the
    // host's byte order, without allocating.
    std::array<std::uint8_t, 4096> bytes;
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(count - done, bytes.size() / 2);
        for (std::size_t i = 0; i < n; ++i)
            Put16(&bytes[i * 2], static_cast<std::uint16_t>(Samples[done + i]));
        if (std::fwrite(bytes.data(), 2, n, File.get()) != n)
            throw CaptureError(Path + ": " + std::strerror(errno));
        done += n;
    }
    // Counted only once every chunk has been written.
    FrameCount += Frames;
}

void WavWriter::Close() {
    if (!File) return;
    WriteHeader();
    // Released before fclose, so the deleter never closes it a second time and File stays null
    // even if fclose fails.
    std::FILE* raw = File.release();
    if (std::fclose(raw) != 0) throw CaptureError(Path + ": " + std::strerror(errno));
}

} // namespace capture
