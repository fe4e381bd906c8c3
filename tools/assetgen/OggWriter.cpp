/*
 * Encodes interleaved 16-bit stereo into an Ogg Vorbis byte stream in memory. The three header
 * packets are flushed onto their own pages first. Samples then go in as floats in chunks of 4096
 * frames, and after each chunk every ready block is analysed, passed through the bitrate manager
 * and paged out. An empty chunk signals the end of the stream, and the loop stops once the
 * end-of-stream page is out or a final flush has emptied the stream.
 */
#include "OggWriter.h"

#include "Synth.h"

#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace {

// A page is its header bytes followed by its body bytes.
void AppendPage(std::vector<std::uint8_t>& Out, const ogg_page& Page) {
    Out.insert(Out.end(), Page.header, Page.header + Page.header_len);
    Out.insert(Out.end(), Page.body, Page.body + Page.body_len);
}

} // namespace

std::vector<std::uint8_t> EncodeOggVorbis(const std::vector<std::int16_t>& Interleaved, float Quality) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, SampleRate, Quality) != 0) throw std::runtime_error("vorbis: bad settings");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "Quenmere");
    vorbis_comment_add_tag(&comment, "ARTIST", "Norrgate");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x516D6572);

    std::vector<std::uint8_t> out;
    ogg_packet header, commentPacket, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page); // audio starts on a fresh page

    // An odd trailing sample is ignored.
    const std::size_t frames = Interleaved.size() / 2;
    constexpr std::size_t Chunk = 4096;
    bool done = false;
    for (std::size_t at = 0; !done;) {
        const std::size_t n = std::min(Chunk, frames - at);
        if (n == 0) {
            vorbis_analysis_wrote(&dsp, 0); // end of stream
        } else {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (std::size_t i = 0; i < n; ++i) {
                // Dividing by 32768 maps -32768..32767 onto -1..just under 1.
                buffer[0][i] = static_cast<float>(Interleaved[(at + i) * 2]) / 32768.0f;
                buffer[1][i] = static_cast<float>(Interleaved[(at + i) * 2 + 1]) / 32768.0f;
            }
            vorbis_analysis_wrote(&dsp, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    AppendPage(out, page);
                    if (ogg_page_eos(&page)) done = true;
                }
            }
        }
        // If no end-of-stream page came out after the end was signalled, flushing writes out what
        // the stream still holds and ends the loop.
        if (n == 0 && !done) {
            while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
            done = true;
        }
    }
    // Cleared in the reverse order of initialisation.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}
