#include "editor/TextEncoding.h"

#include "editor/Utf8.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>

namespace {

// Windows-1252 from 0x80 to 0x9F; the other bytes are the Latin-1 code points of the same value.
// Written out by hand: Qt 6's QStringConverter knows Windows-1252 only through ICU, which not
// every Qt build links, and ICU's encoder puts 0x1A in place of a character that the code page
// lacks without saying where. The five bytes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for the C1 control characters of the same value, as they do in
// Windows itself, so that they survive the round trip.
constexpr std::array<char16_t, 32> KHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t From1252(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? KHigh1252[byte - 0x80] : char32_t(byte);
}

// The byte of cp in Windows-1252, or -1.
int To1252(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    const auto* found = std::find(KHigh1252.begin(), KHigh1252.end(), cp);
    return found == KHigh1252.end() ? -1 : static_cast<int>(0x80 + (found - KHigh1252.begin()));
}

const char KUtf8Bom[] = "\xEF\xBB\xBF";

bool IsAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Runs of ASCII, the bulk of a results file, skip the decoder.
        if (*p < 0x80) {
            ++p;
            continue;
        }
        char32_t cp;
        p += Utf8::Decode(p, end, cp);
        if (cp == Utf8::Invalid)
            return false;
    }
    return true;
}

char16_t Unit16(const char* p, bool bigEndian)
{
    const auto lo = static_cast<unsigned char>(p[bigEndian ? 1 : 0]);
    const auto hi = static_cast<unsigned char>(p[bigEndian ? 0 : 1]);
    return static_cast<char16_t>((hi << 8) | lo);
}

// Whole code units and every surrogate in a pair: what converts to UTF-8 and back unchanged.
bool IsValidUtf16(QByteArrayView bytes, bool bigEndian)
{
    if (bytes.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const char16_t unit = Unit16(bytes.data() + i, bigEndian);
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 3 >= bytes.size())
                return false;
            const char16_t low = Unit16(bytes.data() + i + 2, bigEndian);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            i += 2;
        }
    }
    return true;
}

QByteArray Utf16ToUtf8(QByteArrayView bytes, bool bigEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(Unit16(bytes.data() + 2 * i, bigEndian));
    return text.toUtf8();
}

QByteArray Utf8ToUtf16(QByteArrayView utf8, bool bigEndian)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    out.reserve(2 * text.size() + 2);
    auto put = [&](char16_t unit) {
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    };
    put(0xFEFF);
    for (const QChar c : text)
        put(c.unicode());
    return out;
}

} // namespace

QString EncodingName(TTextEncoding encoding)
{
    switch (encoding) {
    case teUtf8: return QStringLiteral("UTF-8");
    case teUtf8Bom: return QCoreApplication::translate("TextEncoding", "UTF-8 with BOM");
    case teUtf16LE: return QStringLiteral("UTF-16 LE");
    case teUtf16BE: return QStringLiteral("UTF-16 BE");
    case teWindows1252: return QStringLiteral("Windows-1252");
    }
    return {};
}

TTextEncoding DetectEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(KUtf8Bom, 3)) && IsValidUtf8(bytes.sliced(3)))
        return teUtf8Bom;
    if (bytes.startsWith("\xFF\xFE") && IsValidUtf16(bytes.sliced(2), false))
        return teUtf16LE;
    if (bytes.startsWith("\xFE\xFF") && IsValidUtf16(bytes.sliced(2), true))
        return teUtf16BE;
    if (IsAscii(bytes) || IsValidUtf8(bytes))
        return teUtf8;
    return teWindows1252;
}

QByteArray DecodeToUtf8(QByteArrayView bytes, TTextEncoding encoding)
{
    switch (encoding) {
    case teUtf8:
        return bytes.toByteArray();
    case teUtf8Bom:
        return bytes.sliced(3).toByteArray();
    case teUtf16LE:
        return Utf16ToUtf8(bytes.sliced(2), false);
    case teUtf16BE:
        return Utf16ToUtf8(bytes.sliced(2), true);
    case teWindows1252:
        break;
    }
    QByteArray out(bytes.size() * 3, Qt::Uninitialized);
    char* end = out.data();
    for (const char c : bytes)
        end = Utf8::Encode(From1252(static_cast<unsigned char>(c)), end);
    out.truncate(end - out.data());
    return out;
}

TEncodeResult EncodeFromUtf8(QByteArrayView utf8, TTextEncoding encoding)
{
    TEncodeResult result;
    switch (encoding) {
    case teUtf8:
        result.Bytes = utf8.toByteArray();
        return result;
    case teUtf8Bom:
        result.Bytes = QByteArray(KUtf8Bom).append(utf8);
        return result;
    case teUtf16LE:
        result.Bytes = Utf8ToUtf16(utf8, false);
        return result;
    case teUtf16BE:
        result.Bytes = Utf8ToUtf16(utf8, true);
        return result;
    case teWindows1252:
        break;
    }
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    result.Bytes.reserve(utf8.size());
    for (const unsigned char* p = begin; p < end;) {
        char32_t cp;
        const std::size_t length = Utf8::Decode(p, end, cp);
        const int byte = cp == Utf8::Invalid ? -1 : To1252(cp);
        if (byte < 0) {
            result.Ok = false;
            result.Unencodable = cp == Utf8::Invalid ? char32_t(0xFFFD) : cp;
            result.Offset = p - begin;
            result.Bytes.clear();
            return result;
        }
        result.Bytes.append(static_cast<char>(byte));
        p += length;
    }
    return result;
}
