// The byte layout the writer produces and the name rules shared by reader and tool.
#include <gtest/gtest.h>

#include <stdexcept>

#include "resource/kreResourceFormat.h"
#include "resource/kreResourceWriter.h"
#include "tests/resource/TestArchive.h"

namespace {

// Checks the half-open range [From, To), so From == To counts as all zero. Indexing is unchecked,
// so To must not exceed Bytes.size().
bool AllZero(const std::vector<std::uint8_t>& Bytes, std::size_t From, std::size_t To) {
    for (std::size_t i = From; i < To; ++i)
        if (Bytes[i] != 0) return false;
    return true;
}

TEST(ResourceFormatTest, TheWriterLaysOutHeadersWithZerosWhereNothingIsInterpreted) {
    const auto Data = BytesOf("pixels pixels pixels pixels");
    const auto Packed = DeflateResourceData(Data);
    const auto A = BuildResourceArchive(std::vector<TkreResourceItem>{
        {"Stored", ResourceKindJpeg, false, Data}, {"Packed", ResourceKindBitmap, true, Data}});

    // The archive is a 19-byte file header (the 15-byte magic plus a 4-byte count), then each
    // entry's 68-byte header followed by its payload. The stored entry adds its raw bytes and the
    // compressed one only its deflated bytes. Here Data is 27 bytes long.
    ASSERT_EQ(A.size(), 19 + 2 * 68 + Data.size() + Packed.size());
    EXPECT_EQ(std::string(A.begin(), A.begin() + 15), "kreResource1.00");
    // The entry count is read as a little-endian 32-bit value right after the magic, at offset 15.
    EXPECT_EQ(ReadLittleEndian32(&A[15]), 2);

    struct TExpected {
        std::size_t At;
        std::string Name;
        std::uint8_t Kind;
        std::int32_t PackedSize;
        std::uint8_t Compressed;
        const std::vector<std::uint8_t>& Follows;
    };
    // The second header starts after the file header, the first entry's header and its 27 stored
    // bytes: 19 + 68 + 27 = 114. A stored entry must write 0 as its packed size. The kinds encode
    // as 2 for Jpeg and 1 for Bitmap.
    const TExpected Headers[] = {
        {19, "Stored", 2, 0, 0, Data},
        {19 + 68 + Data.size(), "Packed", 1, static_cast<std::int32_t>(Packed.size()), 1, Packed}};
    for (const TExpected& H : Headers) {
        SCOPED_TRACE(H.Name);
        // Byte 0 holds the name length. The name fills bytes 1 to 40 and is zero-padded up to
        // offset 41.
        EXPECT_EQ(A[H.At], H.Name.size());
        EXPECT_EQ(std::string(A.begin() + H.At + 1, A.begin() + H.At + 1 + H.Name.size()), H.Name);
        EXPECT_TRUE(AllZero(A, H.At + 1 + H.Name.size(), H.At + 41));
        EXPECT_EQ(A[H.At + 41], H.Kind);
        EXPECT_TRUE(AllZero(A, H.At + 42, H.At + 48));
        // Both size fields hold the uncompressed length, even for the compressed entry. Only the
        // packed-size field at offset 52 tells the two entries apart.
        EXPECT_EQ(ReadLittleEndian32(&A[H.At + 48]), static_cast<std::int32_t>(Data.size()));
        EXPECT_EQ(ReadLittleEndian32(&A[H.At + 52]), H.PackedSize);
        EXPECT_TRUE(AllZero(A, H.At + 56, H.At + 64));
        EXPECT_EQ(A[H.At + 64], H.Compressed);
        EXPECT_TRUE(AllZero(A, H.At + 65, H.At + 68));
        // The payload starts right at offset 68 of its header, with no gap.
        EXPECT_TRUE(std::equal(H.Follows.begin(), H.Follows.end(), A.begin() + H.At + 68));
    }
    // A complete zlib stream: the two-byte header whose 16-bit value is a multiple of 31.
    EXPECT_EQ(Packed[0] & 0x0F, 8);
    EXPECT_EQ((Packed[0] * 256 + Packed[1]) % 31, 0);
}

// The fill i*37+11 uses an odd multiplier, so all 68 bytes differ from one another, including the
// padding and name areas. Encoding must therefore carry through every byte it does not interpret,
// not just the four decoded fields. For example, byte 48 is (48*37+11) mod 256 = 251.
TEST(ResourceFormatTest, DecodingAndEncodingKeepAll68Bytes) {
    TkreResourceHeaderBytes Bytes;
    for (std::size_t i = 0; i < Bytes.size(); ++i)
        Bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const TkreResourceHeader Header = DecodeResourceHeader(Bytes);
    EXPECT_EQ(Header.Size, ReadLittleEndian32(&Bytes[48]));
    EXPECT_EQ(Header.PackedSize, ReadLittleEndian32(&Bytes[52]));
    EXPECT_EQ(Header.Kind, Bytes[41]);
    EXPECT_EQ(Header.Compressed, Bytes[64]);
    EXPECT_EQ(EncodeResourceHeader(Header), Bytes);
}

// Only A–Z and a–z fold. 0xF6 and 0xD6 differ by 0x20 but are not ASCII letters. The pairs '@'/'`'
// and '['/'{' also differ by 0x20 and must not match. A trailing space or a missing character
// makes names unequal.
TEST(ResourceFormatTest, NamesCompareIgnoringTheCaseOfAsciiLettersOnly) {
    struct TCase {
        std::string A, B;
        bool Same;
    };
    const TCase Cases[] = {
        {"Crow09", "CROW09", true},
        {"crow09", "Crow09", true},
        {"Crow09", "Crow9", false},
        {"K\xF6nig", "K\xF6NIG", true},
        {"K\xF6nig", "K\xD6nig", false},
        {"@[`{", "@[`{", true},
        {"@", "`", false},
        {"[", "{", false},
        {"", "", true},
        {"a", "a ", false},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(SameResourceName(Case.A, Case.B), Case.Same) << Case.A << " / " << Case.B;
}

TEST(ResourceFormatTest, PrintableNamesEscapeEveryByteThatIsNotPlainAscii) {
    // Plain printable ASCII passes through unchanged.
    EXPECT_EQ(PrintableResourceName("Tree1"), "Tree1");
    EXPECT_EQ(PrintableResourceName("Sch\xF6n"), "Sch\\xF6n");
    // The length-taking constructor is needed so that the embedded NUL stays in the string. NUL,
    // newline and 0x7F (DEL) each become a \x escape with two uppercase hex digits.
    EXPECT_EQ(PrintableResourceName(std::string("a\0b\n\x7F", 5)), "a\\x00b\\x0A\\x7F");
    // A backslash is doubled, so an escaped byte can't be confused with a literal "\x" in a name.
    EXPECT_EQ(PrintableResourceName("back\\slash"), "back\\\\slash");
}

// The name field is 40 bytes wide (offsets 1 to 40). A 41-byte name must throw
// std::invalid_argument rather than be silently cut.
TEST(ResourceFormatTest, TheWriterRefusesNamesLongerThan40Bytes) {
    const std::vector<TkreResourceItem> Fits = {{std::string(40, 'n'), ResourceKindData, false, {}}};
    EXPECT_NO_THROW(BuildResourceArchive(Fits));
    const std::vector<TkreResourceItem> TooLong = {{std::string(41, 'n'), ResourceKindData, false, {}}};
    EXPECT_THROW(BuildResourceArchive(TooLong), std::invalid_argument);
}

} // namespace
