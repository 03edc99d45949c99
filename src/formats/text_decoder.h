#pragma once
// The one place where bytes from outside become text: byte-order marks, UTF-8, UTF-16 and the
// legacy encodings Korean files still come in (CP949, which also reads EUC-KR). Every reader of
// an outside file goes through here.
//
// DetectEncoding only looks (it is cheap enough for a file of a gigabyte and decodes nothing);
// DecodeText decodes a whole file; DecodeCharset decodes the bytes of one value whose character
// set a format declares. CP949 goes through the C library's converters: Qt's own decoder may
// lack it here.
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

namespace Text {

enum class Encoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Cp949 };
// "UTF-8", "UTF-8 with BOM", "UTF-16", "CP949": the names the tools and summaries show.
QString EncodingName(Encoding encoding);

struct Detection {
    std::optional<Encoding> encoding;  // none: neither UTF-8 (nor UTF-16 by its BOM) nor CP949
    qsizetype bom = 0;                 // bytes of the byte-order mark
    qsizetype utf8FaultAt = -1;        // offset of the first byte that is not UTF-8 (after the BOM)
    qsizetype cp949FaultAt = -1;       // the same for CP949, when it was tried
};
// A UTF-16 BOM decides UTF-16; a UTF-8 BOM decides UTF-8 (and faults are faults); otherwise
// UTF-8 when every byte fits, else CP949 when every byte fits that.
Detection DetectEncoding(QByteArrayView data);

// Bytes after the BOM as text in the encoding; none when a byte does not fit.
std::optional<QString> Decode(QByteArrayView bytes, Encoding encoding);

struct DecodedText {
    QString text;
    Encoding encoding;
};
// A whole file: detection, then decoding. None when it is not text in any of the encodings.
std::optional<DecodedText> DecodeText(QByteArrayView data);

// Strict UTF-8; a U+FEFF inside the text is kept (QString::fromUtf8 would take it for a BOM).
std::optional<QString> StrictUtf8(QByteArrayView bytes);
// Offset of the first byte that does not belong to well-formed UTF-8, or -1.
qsizetype InvalidUtf8At(QByteArrayView data);
// Bytes in a named character set ("UTF-8", "EUC-KR", "KS_C_5601-1987", "ISO-8859-1", ...).
// An empty name means UTF-8, and CP949 when the bytes are not UTF-8. None when a byte does
// not fit or the set is unknown.
std::optional<QString> DecodeCharset(QByteArrayView bytes, QByteArrayView charset);

}  // namespace Text

// A converter from a legacy encoding to UTF-8, for readers that decode piece by piece.
class LegacyDecoder {
public:
    // Valid() is false when the C library has no converter for the encoding.
    explicit LegacyDecoder(const char* encoding);
    ~LegacyDecoder();
    LegacyDecoder(const LegacyDecoder&) = delete;
    LegacyDecoder& operator=(const LegacyDecoder&) = delete;

    bool Valid() const;
    // Converts `in` piece by piece; `sink`, when given, receives each piece of UTF-8.
    // Returns -1, or the offset of the first byte that is not text in the encoding.
    qsizetype Convert(QByteArrayView in, const std::function<void(const char*, size_t)>& sink);
    // All of `in` as text; none when a byte is not text in the encoding.
    std::optional<QString> Decode(QByteArrayView in);

private:
    void* cd_;
};
