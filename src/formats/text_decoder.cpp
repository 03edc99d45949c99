/*
 * Turns outside bytes into QString. InvalidUtf8At finds the first malformed UTF-8 byte, and
 * DetectEncoding uses BOMs and that scan, then a CP949 trial run with no output, to choose an
 * encoding without keeping any text. Decode, DecodeText and DecodeCharset then convert by the
 * chosen or named encoding. Legacy encodings go through LegacyDecoder, a wrapper over an iconv
 * descriptor that converts to UTF-8 in 16 KiB pieces; each Decode or DecodeCharset call of a
 * legacy set opens its own descriptor.
 */
#include "formats/text_decoder.h"

#include <QByteArray>
#include <QStringDecoder>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

// iconv_open returns (iconv_t)-1 when it has no converter; Valid compares against that value.
LegacyDecoder::LegacyDecoder(const char* encoding) : cd_(iconv_open("UTF-8", encoding))
{ }

LegacyDecoder::~LegacyDecoder()
{
    if (Valid())
        iconv_close(static_cast<iconv_t>(cd_));
}

bool LegacyDecoder::Valid() const
{
    return cd_ != reinterpret_cast<void*>(-1);
}

qsizetype LegacyDecoder::Convert(QByteArrayView in, const std::function<void(const char*, size_t)>& sink)
{
    if (!Valid())
        return 0;
    const iconv_t cd = static_cast<iconv_t>(cd_);
    // Resets the descriptor's conversion state, so each call starts fresh even when an earlier
    // call stopped at a fault.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16384];
    char* ip = const_cast<char*>(in.data());
    size_t il = size_t(in.size());
    while (il > 0) {
        char* op = buffer;
        size_t ol = sizeof buffer;
        // When the buffer fills, iconv fails with E2BIG; what it wrote is still handed to the sink
        // and the loop goes on with the remaining input.
        const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1);
        if (sink)
            sink(buffer, size_t(op - buffer));
        // Any other failure, such as an invalid byte or a sequence cut off at the end, stops here
        // with ip at the byte iconv could not convert.
        if (!ok && errno != E2BIG)
            return ip - in.data();
    }
    // -1: every byte converted.
    return -1;
}

std::optional<QString> LegacyDecoder::Decode(QByteArrayView in)
{
    QByteArray utf8;
    utf8.reserve(in.size() * 3 / 2 + 8);  // two bytes of Hangul become three
    // An offset of 0 or more means a byte did not convert; the partial output is thrown away.
    if (Convert(in, [&](const char* p, size_t n) { utf8.append(p, qsizetype(n)); }) >= 0)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

namespace Text {

QString EncodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return QStringLiteral("UTF-8");
    case Encoding::Utf8Bom: return QStringLiteral("UTF-8 with BOM");
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: return QStringLiteral("UTF-16");
    case Encoding::Cp949: return QStringLiteral("CP949");
    }
    return {};
}

qsizetype InvalidUtf8At(QByteArrayView data)
{
    const auto* s = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            // runs of ASCII eight bytes at a time
            std::uint64_t word;
            // The mask tests the high bit of each of eight bytes; when all are clear, the word is
            // ASCII and skipped whole. memcpy reads the word without an aligned load.
            while (i + 8 <= n && (std::memcpy(&word, s + i, 8), (word & 0x8080808080808080u) == 0))
                i += 8;
            continue;
        }
        // three bytes led by E1 … EC (most of Hangul) can be neither overlong nor a surrogate
        if (c >= 0xE1 && c <= 0xEC && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
            i += 3;
            continue;
        }
        int len;
        unsigned min;
        // Lead bytes C0 and C1 could only start overlong forms, and F5 to FF lie past U+10FFFF.
        // These, and stray continuation bytes 80 to BF, fall to the else branch.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            min = 0x10000;
        } else {
            return i;
        }
        if (i + len > n)
            return i;
        // The lead byte's payload mask is 0x1F for two bytes, 0x0F for three and 0x07 for four.
        unsigned cp = c & (0x3Fu >> (len - 1));
        for (int k = 1; k < len; ++k) {
            const unsigned t = s[i + k];
            if ((t & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Example: E0 80 80 decodes to 0, below 0x800, and is rejected as overlong; ED A0 80
        // decodes to D800, a surrogate, and is rejected as well.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return -1;
}

Detection DetectEncoding(QByteArrayView data)
{
    Detection d;
    // A UTF-16 BOM decides alone: nothing is scanned and utf8FaultAt stays -1.
    if (data.startsWith("\xFF\xFE")) {
        d.encoding = Encoding::Utf16LE;
        d.bom = 2;
        return d;
    }
    if (data.startsWith("\xFE\xFF")) {
        d.encoding = Encoding::Utf16BE;
        d.bom = 2;
        return d;
    }
    const bool bom = data.startsWith("\xEF\xBB\xBF");
    d.bom = bom ? 3 : 0;
    // The offset is counted from the end of the BOM.
    d.utf8FaultAt = InvalidUtf8At(data.sliced(d.bom));
    if (d.utf8FaultAt < 0) {
        d.encoding = bom ? Encoding::Utf8Bom : Encoding::Utf8;
        return d;
    }
    // With a UTF-8 BOM a fault leaves the encoding empty; CP949 is not tried.
    if (bom)
        return d;
    LegacyDecoder cp949("CP949");
    // With no CP949 converter the fault is put at 0, so no encoding is chosen.
    d.cp949FaultAt = cp949.Valid() ? cp949.Convert(data, {}) : 0;
    if (d.cp949FaultAt < 0)
        d.encoding = Encoding::Cp949;
    return d;
}

std::optional<QString> StrictUtf8(QByteArrayView bytes)
{
    // ConvertInitialBom makes a leading EF BB BF come out as U+FEFF instead of being dropped.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> Decode(QByteArrayView bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Bom: return StrictUtf8(bytes);
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        QStringDecoder decoder(encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    case Encoding::Cp949: {
        LegacyDecoder decoder("CP949");
        if (!decoder.Valid())
            return std::nullopt;
        return decoder.Decode(bytes);
    }
    }
    return std::nullopt;
}

std::optional<DecodedText> DecodeText(QByteArrayView data)
{
    const Detection d = DetectEncoding(data);
    if (!d.encoding)
        return std::nullopt;
    // The BOM bytes are skipped before decoding.
    std::optional<QString> text = Decode(data.sliced(d.bom), *d.encoding);
    if (!text)
        return std::nullopt;
    return DecodedText{std::move(*text), *d.encoding};
}

std::optional<QString> DecodeCharset(QByteArrayView bytes, QByteArrayView charset)
{
    const QByteArray name = charset.toByteArray().toUpper();
    if (name.isEmpty() || name == "UTF-8" || name == "UTF8") {
        if (auto text = StrictUtf8(bytes))
            return text;
        // Only an empty name falls back to CP949; a declared UTF-8 that does not decode gives
        // none.
        return name.isEmpty() ? Decode(bytes, Encoding::Cp949) : std::nullopt;
    }
    if (name == "EUC-KR" || name == "KS_C_5601-1987" || name == "KSC5601" || name == "UHC" || name == "CP949")
        return Decode(bytes, Encoding::Cp949);
    // Any other name goes to iconv as given, without upper-casing; a name iconv does not know
    // makes Valid false.
    LegacyDecoder decoder(charset.toByteArray().constData());
    if (!decoder.Valid())
        return std::nullopt;
    return decoder.Decode(bytes);
}

}  // namespace Text
