#pragma once
// The encodings the editor reads and writes. The editor always holds its text as UTF-8; a file
// is decoded into that on load and encoded back on save, so that an unedited file is written
// back byte for byte as it was read.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

enum TTextEncoding { teUtf8, teUtf8Bom, teUtf16LE, teUtf16BE, teWindows1252 };

// The name the status bar shows.
QString EncodingName(TTextEncoding encoding);

// UTF-8 with or without a byte order mark, UTF-16 by its byte order mark, and everything else
// Windows-1252, which can hold any bytes at all. Text that claims an encoding by its mark but
// breaks its rules is read as Windows-1252 too, so that no byte is lost.
TTextEncoding DetectEncoding(QByteArrayView bytes);

// The text as UTF-8 without the byte order mark. bytes must be of the encoding DetectEncoding
// gave for them.
QByteArray DecodeToUtf8(QByteArrayView bytes, TTextEncoding encoding);

struct TEncodeResult {
    QByteArray Bytes;
    bool Ok = true;
    // When not Ok: the first character the encoding cannot hold, and its byte offset in the
    // UTF-8 text.
    char32_t Unencodable = 0;
    qsizetype Offset = -1;
};

// Encodes UTF-8 text, adding the byte order mark where the encoding has one. Never replaces a
// character: one the encoding cannot hold makes the result not Ok.
TEncodeResult EncodeFromUtf8(QByteArrayView utf8, TTextEncoding encoding);
