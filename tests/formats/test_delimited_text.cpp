// The one text decoder and the one delimited-text reader: byte-order marks, UTF-8, UTF-16 and
// CP949 told apart; quotes, doubled quotes, line breaks inside quotes and the three separators,
// in both dialects (contacts sheets and directory files).
#include "formats/delimited.h"
#include "formats/text_decoder.h"
#include "testsupport.h"

#include <QTest>

// Needed so QList<QStringList> can be a test-data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {

// Fields are views into the reader's text and are copied into strings. After each record a fault
// is written as "record line: fault text (quote on line N)", where N is the line on which the
// offending quote opened.
QList<QStringList> Records(const QString& text, Delimited::Dialect dialect, QStringList* faults = nullptr)
{
    QList<QStringList> records;
    Delimited::Reader reader(text, dialect);
    while (reader.Next()) {
        QStringList fields;
        for (const QStringView f : reader.Fields())
            fields << f.toString();
        records << fields;
        if (faults && reader.Error() != Delimited::Fault::None)
            *faults << QStringLiteral("%1: %2 (quote on line %3)")
                           .arg(reader.Line())
                           .arg(QString::fromLatin1(Delimited::FaultText(reader.Error())))
                           .arg(reader.ErrorLine());
    }
    return records;
}

}  // namespace

class TestDelimitedText : public QObject {
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");  // empty: not text
        QTest::addColumn<QString>("text");

        const QString hangul = QStringLiteral("이름,전화\r\n홍길동,02-1\r\n");
        QTest::newRow("UTF-8") << hangul.toUtf8() << "UTF-8" << hangul;
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + hangul.toUtf8() << "UTF-8 with BOM" << hangul;
        // Only the leading mark is stripped; the one inside the text stays as U+FEFF.
        QTest::newRow("BOM kept inside the text") << QByteArray("\xEF\xBB\xBF"
                                                                "a\xEF\xBB\xBF"
                                                                "b")
                                                  << "UTF-8 with BOM" << QStringLiteral("a\uFEFFb");
        // The little-endian bytes are taken straight from QString's UTF-16 storage behind an FF FE
        // mark.
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE") +
                                          QByteArray(reinterpret_cast<const char*>(hangul.utf16()), hangul.size() * 2)
                                   << "UTF-16" << hangul;
        // Big-endian bytes are built by hand, high byte first, behind an FE FF mark.
        QByteArray be;
        for (const QChar c : hangul)
            be += char(c.unicode() >> 8), be += char(c.unicode() & 0xFF);
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF") + be << "UTF-16" << hangul;
        QTest::newRow("CP949") << testsupport::EncodeCp949(hangul) << "CP949" << hangul;
        // These syllables exist only in CP949's additions, so a decoder limited to EUC-KR would
        // reject them.
        QTest::newRow("CP949 beyond EUC-KR")
            << testsupport::EncodeCp949(QStringLiteral("똠방각하")) << "CP949" << QStringLiteral("똠방각하");
        // After a UTF-8 mark, bytes that are not UTF-8 give no text at all instead of a fallback
        // to another encoding.
        QTest::newRow("UTF-8 BOM, then not UTF-8") << QByteArray("\xEF\xBB\xBF\xB1\xE8") << ""
                                                   << "";
        QTest::newRow("neither") << QByteArray("\xFF\xFF\xFF") << ""
                                 << "";
        // No bytes at all still decode, as empty UTF-8 text.
        QTest::newRow("empty") << QByteArray() << "UTF-8"
                               << "";
    }

    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, text);
        const std::optional<Text::DecodedText> decoded = Text::DecodeText(bytes);
        // An empty expected encoding means DecodeText must return nothing.
        QCOMPARE(decoded.has_value(), !encoding.isEmpty());
        if (!decoded)
            return;
        QCOMPARE(Text::EncodingName(decoded->encoding), encoding);
        QCOMPARE(decoded->text, text);
    }

    void charsets()
    {
        const QByteArray cp949 = testsupport::EncodeCp949(QStringLiteral("홍길동"));
        QCOMPARE(Text::DecodeCharset(cp949, "EUC-KR").value(), QStringLiteral("홍길동"));
        QCOMPARE(Text::DecodeCharset(cp949, "ks_c_5601-1987").value(), QStringLiteral("홍길동"));
        QCOMPARE(Text::DecodeCharset(cp949, "").value(), QStringLiteral("홍길동"));  // not UTF-8: CP949
        // Naming UTF-8 explicitly gives no fallback to CP949 for these bytes.
        QVERIFY(!Text::DecodeCharset(cp949, "UTF-8"));
        QCOMPARE(Text::DecodeCharset("caf\xE9", "ISO-8859-1").value(), QStringLiteral("café"));
        // An unknown charset name yields nothing rather than a guess.
        QVERIFY(!Text::DecodeCharset("x", "NO-SUCH-CHARSET"));
    }

    // Where detection finds the first faults, for the directory reader's messages.
    void detectionFaults()
    {
        // Byte 0xFF at offset 2 is invalid in both encodings, so no encoding is chosen and both
        // fault offsets point at it.
        const Text::Detection d = Text::DetectEncoding(QByteArray("ab\xFF"));
        QVERIFY(!d.encoding);
        QCOMPARE(d.utf8FaultAt, 2);
        QCOMPARE(d.cp949FaultAt, 2);
    }

    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<QStringList>("faults");

        using R = QList<QStringList>;
        QTest::newRow("plain, CRLF") << "a,b,c\r\nd,e,f\r\n"
                                     << QChar(u',') << false << R{{"a", "b", "c"}, {"d", "e", "f"}} << QStringList{};
        QTest::newRow("LF, no final line end")
            << "a,b\nc,d" << QChar(u',') << false << R{{"a", "b"}, {"c", "d"}} << QStringList{};
        QTest::newRow("lone CR") << "a,b\rc,d\r" << QChar(u',') << false << R{{"a", "b"}, {"c", "d"}} << QStringList{};
        QTest::newRow("empty fields") << ",,\n" << QChar(u',') << false << R{{"", "", ""}} << QStringList{};
        QTest::newRow("quotes, doubled quotes, separator inside")
            << "\"a,b\",\"say \"\"hi\"\"\",c\n"
            << QChar(u',') << false << R{{"a,b", "say \"hi\"", "c"}} << QStringList{};
        QTest::newRow("line breaks inside quotes")
            << "\"서울\r\n종로\",x\r\n\"a\nb\",y\n"
            << QChar(u',') << false << R{{"서울\r\n종로", "x"}, {"a\nb", "y"}} << QStringList{};
        // The sheets dialect appends text after a closing quote, so "a" followed by b becomes ab.
        QTest::newRow("text after a closing quote kept in sheets")
            << "\"a\"b,c\n"
            << QChar(u',') << false << R{{"ab", "c"}} << QStringList{};
        QTest::newRow("unclosed quote takes the rest") << "a,\"open\nb,c\n"
                                                       << QChar(u',') << false << R{{"a", "open\nb,c\n"}}
                                                       << QStringList{"1: unterminated quoted field (quote on line 1)"};
        QTest::newRow("tab") << "이름\t전화\n\"홍, 길동\"\t02\n"
                             << QChar(u'\t') << false << R{{"이름", "전화"}, {"홍, 길동", "02"}} << QStringList{};
        QTest::newRow("pipe") << "01000|서울특별시|Seoul||\n"
                              << QChar(u'|') << true << R{{"01000", "서울특별시", "Seoul", "", ""}} << QStringList{};
        QTest::newRow("strict: blanks around a quoted field")
            << "  \"a|b\"  |c\n"
            << QChar(u'|') << true << R{{"a|b", "c"}} << QStringList{};
        QTest::newRow("strict: blanks kept without quotes") << "  a |c\n"
                                                            << QChar(u'|') << true << R{{"  a ", "c"}} << QStringList{};
        // The strict dialect drops b, reports it, and goes on to read the next line normally.
        QTest::newRow("strict: text after a closing quote")
            << "\"a\"b|c\nd|e\n"
            << QChar(u'|') << true << R{{"a", "c"}, {"d", "e"}}
            << QStringList{"1: text after a closing quote (quote on line 1)"};
        // In strict mode the quoted field ends at the line end, giving a one-field record; "c|d"
        // is read as its own record.
        QTest::newRow("strict: a quote stays within its line")
            << "\"a|b\nc|d\n"
            << QChar(u'|') << true << R{{"a|b"}, {"c", "d"}}
            << QStringList{"1: unterminated quoted field (quote on line 1)"};
    }

    void records()
    {
        QFETCH(QString, text);
        QFETCH(QChar, separator);
        QFETCH(bool, strict);
        QFETCH(QList<QStringList>, records);
        QFETCH(QStringList, faults);
        QStringList met;
        // The strict column selects the dialect, each built around the row's separator.
        QCOMPARE(Records(text, strict ? Delimited::Dialect::Strict(separator) : Delimited::Dialect::Contacts(separator),
                         &met),
                 records);
        QCOMPARE(met, faults);
    }

    void recordLines()
    {
        Delimited::Reader reader(u"h\n\"a\r\nb\",c\nd\n", Delimited::Dialect::Contacts(u','));
        QList<int> lines;
        while (reader.Next())
            lines << reader.Line();
        QCOMPARE(lines, QList<int>({1, 2, 4}));
    }

    void separators_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("candidates");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("comma") << "a,b,c"
                               << ",\t" << QChar(u',');
        // Two tabs beat one comma.
        QTest::newRow("tab") << "a\tb\tc,d"
                             << ",\t" << QChar(u'\t');
        // One comma and one tab tie, so the candidate listed first wins.
        QTest::newRow("tie: the first") << "a,b\tc"
                                        << ",\t" << QChar(u',');
        QTest::newRow("quoted commas do not count") << "\"a,b,c\"\td\te"
                                                    << ",\t" << QChar(u'\t');
        QTest::newRow("pipe") << "a|b|c"
                              << "|\t," << QChar(u'|');
        // Only the first line is counted, so the five commas below do not count.
        QTest::newRow("only the first line") << "a\tb\n,,,,,"
                                             << ",\t" << QChar(u'\t');
    }

    void separators()
    {
        QFETCH(QString, line);
        QFETCH(QString, candidates);
        QFETCH(QChar, separator);
        QCOMPARE(Delimited::SeparatorOf(line, candidates), separator);
    }
};

// Runs the tests without creating a GUI application; the moc include below is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDelimitedText)
#include "test_delimited_text.moc"
