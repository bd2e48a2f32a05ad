/*
 * Follows file bytes through detection, decoding to UTF-8 and encoding back, and demands the same
 * bytes at the end. A table of cases drives one parameterised test: DetectEncoding names the
 * encoding, DecodeToUtf8 uses it, and EncodeFromUtf8 must undo the decoding. The separate tests
 * compare the Windows-1252 mapping with Qt's decoder, look at what a failed encoding reports, and
 * pin the UTF-16 bytes in both orders.
 */
#include "editor/TextEncoding.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

QByteArray AllBytes()
{
    QByteArray bytes;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    return bytes;
}

struct TEncodingCase {
    const char* name;
    QByteArray bytes;
    TTextEncoding encoding;
    // A null string, the {} in the table, skips the comparison of the text; "" is empty but not
    // null, so the Empty case is still compared.
    QString text; // what the editor shows
};

// PrintToStringParamName builds the test names through this operator, so each case name must be
// unique and hold only letters, digits and underscores.
std::ostream& operator<<(std::ostream& os, const TEncodingCase& c) { return os << c.name; }

class EncodingTest : public testing::TestWithParam<TEncodingCase> {};

// The literal is split before the C because a hex escape would take that letter as one more digit.
const QString KEte = QString::fromUtf8("\xc3\xa9t\xc3\xa9 20 \xc2\xb0" "C\r\n");

} // namespace

TEST_P(EncodingTest, IsDetectedDecodedAndWrittenBackByteForByte)
{
    const TEncodingCase& c = GetParam();
    EXPECT_EQ(DetectEncoding(c.bytes), c.encoding);
    const QByteArray utf8 = DecodeToUtf8(c.bytes, c.encoding);
    if (!c.text.isNull()) {
        EXPECT_EQ(QString::fromUtf8(utf8), c.text);
    }
    // Encoding starts from the decoded bytes, not from c.text, so the cases without an expected
    // text make the round trip too.
    const TEncodeResult back = EncodeFromUtf8(utf8, c.encoding);
    EXPECT_TRUE(back.Ok);
    EXPECT_EQ(back.Bytes, c.bytes);
}

// Byte strings with a NUL inside are given their length, since a bare literal would end at the
// first NUL. The surrogate pair is U+1F600: less 0x10000 it is 0xF600, whose upper ten bits 0x3D
// give D83D and lower ten 0x200 give DE00, stored low byte first as 3d d8 00 de.
INSTANTIATE_TEST_SUITE_P(
    Files, EncodingTest,
    testing::Values(
        TEncodingCase{"Ascii", "[Coil]\r\nRows=4\r\n", teUtf8, "[Coil]\r\nRows=4\r\n"},
        TEncodingCase{"Utf8", KEte.toUtf8(), teUtf8, KEte},
        TEncodingCase{"Utf8WithBom", "\xEF\xBB\xBF" + KEte.toUtf8(), teUtf8Bom, KEte},
        // A character beyond the BMP as a surrogate pair, and a NUL.
        TEncodingCase{"Utf16LE", QByteArray("\xFF\xFE" "A\0\xe9\0=\0\x3d\xd8\x00\xde\0\0", 14), teUtf16LE,
                      QString::fromUtf8("A\xc3\xa9=\xf0\x9f\x98\x80") + QChar(0)},
        TEncodingCase{"Utf16BE", QByteArray("\xFE\xFF\0A\0\xe9", 6), teUtf16BE, QString::fromUtf8("A\xc3\xa9")},
        TEncodingCase{"Windows1252EveryByte", AllBytes(), teWindows1252, {}},
        TEncodingCase{"Windows1252Euro", "Price=5 \x80 \xe9", teWindows1252, QString::fromUtf8("Price=5 \xe2\x82\xac \xc3\xa9")},
        // Marks that the rest of the file belies: read as 8-bit text, so no byte is lost.
        TEncodingCase{"Utf16MarkOddLength", QByteArray("\xFF\xFE" "A\0B", 5), teWindows1252, QString::fromUtf8("\xc3\xbf\xc3\xbe" "A") + QChar(0) + "B"},
        TEncodingCase{"Utf16MarkLoneSurrogate", QByteArray("\xFF\xFE\x00\xd8" "A\0", 6), teWindows1252, {}},
        TEncodingCase{"Utf8MarkThenLatin1", "\xEF\xBB\xBF" "caf\xe9", teWindows1252, {}},
        TEncodingCase{"Utf8Surrogate", "\xed\xa0\x80", teWindows1252, {}},
        TEncodingCase{"Utf8Overlong", "\xc0\xaf", teWindows1252, {}},
        TEncodingCase{"Empty", "", teUtf8, ""}),
    testing::PrintToStringParamName());

TEST(Windows1252, MeansWhatTheCodePageMeansAndKeepsItsFiveUndefinedBytes)
{
    // ICU, where Qt has it, is the reference for the defined bytes.
    QStringDecoder reference("windows-1252");
    if (!reference.isValid())
        GTEST_SKIP() << "this Qt has no Windows-1252 decoder to compare with";
    const QByteArray bytes = AllBytes();
    const QString text = QString::fromUtf8(DecodeToUtf8(bytes, teWindows1252));
    const QString expected = reference.decode(bytes);
    // Each byte must become exactly one UTF-16 unit; the loop below indexes by byte value and
    // would run past a shorter text.
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        // These five bytes keep their own number as the character, so 0x81 becomes U+0081 and can
        // be written back.
        const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        EXPECT_EQ(text.at(b).unicode(), undefined ? b : expected.at(b).unicode()) << std::hex << b;
    }
}

TEST(Windows1252, ACharacterItCannotHoldIsReportedNotReplaced)
{
    const QString text = QString::fromUtf8("\xe2\x82\xac=1\n\xc5\x91=2"); // "€=1\nő=2"
    const TEncodeResult result = EncodeFromUtf8(text.toUtf8(), teWindows1252);
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Unencodable, char32_t(0x151));
    // The offset counts UTF-8 bytes: three for the euro sign and three for "=1" with its line
    // feed. Counted in characters it would be 4.
    EXPECT_EQ(result.Offset, 6);
    // The text before the bad character could be encoded, but no partial result is handed out.
    EXPECT_TRUE(result.Bytes.isEmpty());
    // A C1 control other than the five stands for nothing in the code page.
    EXPECT_FALSE(EncodeFromUtf8(QString(QChar(0x80)).toUtf8(), teWindows1252).Ok);
    EXPECT_EQ(EncodeFromUtf8(QString(QChar(0x20AC)).toUtf8(), teWindows1252).Bytes, "\x80");
}

TEST(Utf16, HoldsEveryCharacterWithItsMark)
{
    const QString text = QString::fromUtf8("\xc5\x91\xf0\x9f\x98\x80");
    EXPECT_EQ(EncodeFromUtf8(text.toUtf8(), teUtf16LE).Bytes, QByteArray("\xFF\xFE\x51\x01\x3d\xd8\x00\xde", 8));
    EXPECT_EQ(EncodeFromUtf8(text.toUtf8(), teUtf16BE).Bytes, QByteArray("\xFE\xFF\x01\x51\xd8\x3d\xde\x00", 8));
}
