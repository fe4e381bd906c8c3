/*
 * Builds 16-bit interleaved test sounds, either a sine on every channel or only the first, or
 * silence, and writes them to disk in several forms: PCM WAV with a fixed 44-byte header, Ogg
 * Vorbis through libvorbis and libogg, a fixed one-pattern ProTracker module, or raw text. A Sound
 * carries the rate, channel count and samples from the generators to the writers, and the writers
 * read only those fields. TestFolder gives each test an emptied folder to write into, named after
 * the test and the process.
 */
#include "SoundFiles.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <stdexcept>

#include <unistd.h>

namespace soundfiles {

Sound Sine(std::uint32_t rate, std::uint32_t channels, double seconds, double hertz, double amplitude,
           bool leftOnly) {
    Sound sound{rate, channels, {}};
    // The frame count is truncated toward zero: 0.5 s at 44100 Hz gives 22050 frames, which is
    // 44100 samples for stereo.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    sound.Samples.resize(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index alone, so a frame's value does not depend on
        // earlier frames; at 44100 Hz and 441 Hz one cycle is exactly 100 frames.
        const double value =
            amplitude * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate);
        for (std::uint32_t c = 0; c < channels; ++c) {
            // With leftOnly, only channel 0 carries the tone; on a mono sound that is the whole
            // sound, so the flag changes nothing there.
            const bool silent = leftOnly && c > 0;
            // lround rounds to the nearest integer before narrowing, so a value of 0.5 becomes 1
            // rather than 0.
            sound.Samples[i * channels + c] = silent ? 0 : static_cast<std::int16_t>(std::lround(value));
        }
    }
    return sound;
}

Sound Silence(std::uint32_t rate, std::uint32_t channels, double seconds) {
    Sound sound{rate, channels, {}};
    // The same truncation as Sine, so Sine and Silence with equal rate, channels and seconds have
    // equal lengths.
    sound.Samples.assign(static_cast<std::size_t>(seconds * rate) * channels, 0);
    return sound;
}

namespace {
void Put16(std::ofstream& out, std::uint16_t v) {
    // Low byte first, because WAV fields are little-endian: 0x1234 is written as 34 12.
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(bytes, 2);
}
void Put32(std::ofstream& out, std::uint32_t v) {
    // The low half goes first, so the four bytes come out in little-endian order.
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}
} // namespace

void WriteWav(const std::filesystem::path& path, const Sound& sound) {
    std::ofstream out(path, std::ios::binary);
    // Each 16-bit sample takes two bytes.
    const auto dataBytes = static_cast<std::uint32_t>(sound.Samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data chunk header make 36, plus the samples.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    // The fmt chunk body is 16 bytes long, the plain PCM form with no extension.
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, static_cast<std::uint16_t>(sound.Channels));
    Put32(out, sound.Rate);
    // Byte rate is rate × channels × 2, so 44100 Hz stereo gives 176400.
    Put32(out, sound.Rate * sound.Channels * 2);
    // Block align is the size of one frame: 4 bytes for stereo, 2 for mono.
    Put16(out, static_cast<std::uint16_t>(sound.Channels * 2));
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, dataBytes);
    // Casting to unsigned keeps the two's-complement bits, so -1 is written as FF FF.
    for (const std::int16_t s : sound.Samples)
        Put16(out, static_cast<std::uint16_t>(s));
}

void WriteOggVorbis(const std::filesystem::path& path, const Sound& sound) {
    std::ofstream out(path, std::ios::binary);
    vorbis_info info;
    vorbis_info_init(&info);
    // Variable-bitrate encoding at quality 0.6; if this fails, nothing has been written to the
    // file yet.
    if (vorbis_encode_init_vbr(&info, static_cast<long>(sound.Channels), static_cast<long>(sound.Rate),
                               0.6f) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A single logical stream with serial number 1.
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;

    // Writes the current page: its header bytes first, then its body.
    auto writePage = [&] {
        out.write(reinterpret_cast<const char*>(page.header), page.header_len);
        out.write(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // The flush puts the three header packets on pages of their own, so that audio data starts on
    // a fresh page as Ogg Vorbis requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    auto drain = [&] {
        // blockout returns 1 while enough input is buffered for a block. Each analysed block goes
        // through the bitrate manager, and the packets it yields go into the stream. pageout
        // returns only full pages, so a partial page waits for more packets or for the final
        // flush.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    writePage();
            }
        }
    };
    const std::size_t frames = sound.Frames();
    constexpr std::size_t Block = 1024;
    // Input goes in blocks of up to 1024 frames: 12000 frames make 11 full blocks and a last one
    // of 736.
    for (std::size_t at = 0; at < frames; at += Block) {
        const std::size_t n = std::min(Block, frames - at);
        float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i)
            for (std::uint32_t c = 0; c < sound.Channels; ++c)
                buffer[c][i] = sound.Samples[(at + i) * sound.Channels + c] / 32768.0f;
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        drain();
    }
    // Writing zero frames marks the end of input, so the final drain gets the encoder's last
    // blocks and its end-of-stream packet.
    vorbis_analysis_wrote(&dsp, 0);
    drain();
    // This flush writes out the last, partial page.
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage();

    // Torn down in the reverse order of initialisation.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

void WriteModule(const std::filesystem::path& path) {
    // A 1084-byte header: 20-byte title, 31 sample headers of 30 bytes, song length, restart byte,
    // a 128-entry order table and the signature at 1080. The zero fill leaves samples 2 to 31
    // empty and every unused order pointing at pattern 0.
    std::vector<std::uint8_t> mod(1084, 0);
    const std::string title = "test tone";
    std::copy(title.begin(), title.end(), mod.begin());
    // Sample 1: 32 bytes of square wave, full volume, looping over its whole length.
    constexpr std::uint16_t SampleWords = 16;
    // The first sample header starts right after the 20-byte title.
    std::uint8_t* sample = &mod[20];
    const std::string name = "square";
    std::copy(name.begin(), name.end(), sample);
    // Bytes 0 to 21 of the header are the name; bytes 22 and 23 hold the length, big-endian, so
    // the high byte is 0.
    sample[22] = 0;
    sample[23] = SampleWords; // length in words, big-endian
    sample[24] = 0;           // finetune
    sample[25] = 64;          // volume
    sample[26] = 0;           // loop start (words)
    sample[27] = 0;
    sample[28] = 0; // loop length (words)
    sample[29] = SampleWords;
    mod[950] = 1;   // song length: one order
    mod[951] = 127; // restart byte, as ProTracker writes it
    mod[952] = 0;   // order 0 plays pattern 0
    // "M.K." marks a module with 31 samples and four channels.
    mod[1080] = 'M';
    mod[1081] = '.';
    mod[1082] = 'K';
    mod[1083] = '.';
    // Pattern 0: row 0 channel 0 plays sample 1 at C-3 (period 214) with effect F01 (speed 1).
    std::vector<std::uint8_t> pattern(64 * 4 * 4, 0);
    constexpr std::uint16_t Period = 214;
    // The period's high 4 bits go in the low nibble of byte 0 (its high nibble holds the high bits
    // of the sample number, 0 here) and its low 8 bits in byte 1: 214 gives 0x00, 0xD6.
    pattern[0] = static_cast<std::uint8_t>((Period >> 8) & 0x0F);
    pattern[1] = static_cast<std::uint8_t>(Period & 0xFF);
    pattern[2] = 0x1F; // sample 1 (low nibble in the high nibble of byte 2), effect F
    pattern[3] = 0x01;
    // The pattern data follows the header directly; one pattern of 64 rows × 4 channels × 4 bytes
    // is 1024 bytes.
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    // The sample data follows the patterns: 16 bytes of 0x60, then 16 of 0xA0. As signed 8-bit
    // values these are +96 and -96, one square cycle over the 16-word loop.
    for (int i = 0; i < SampleWords * 2; ++i)
        mod.push_back(static_cast<std::uint8_t>(i < SampleWords ? 0x60 : 0xA0));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::filesystem::path TestFolder(std::string name) {
    // Slashes are replaced so the name stays a single path component; "Files/0" becomes "Files_0".
    for (char& c : name)
        if (c == '/') c = '_';
    // The process id keeps concurrent runs of the same test in separate folders.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quen-audio-" + name + "-" + std::to_string(getpid()));
    // Anything an earlier run with the same name and process id left behind is removed first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace soundfiles
