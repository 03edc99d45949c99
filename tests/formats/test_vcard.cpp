// The vCard model: cards written back byte for byte (2.1 quoted-printable, 3.0 folded with item
// groups, 4.0 with properties no program here knows), the seven values read from cards of
// several programs' styles, and the patch that changes only the properties behind the values
// that changed.
#include "formats/vcard.h"
#include "formats/vcard_contact.h"

#include <QTest>

namespace {

// Golden cards. Every line ends in CR LF unless said otherwise.
const QByteArray kSamsung21 =
    "BEGIN:VCARD\r\n"
    "VERSION:2.1\r\n"
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EA=B9=80;=EC=B2=A0=EC=88=98;;;\r\n"
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EA=B9=80=EC=B2=A0=EC=88=98\r\n"
    "TEL;CELL;PREF:010-1234-5678\r\n"
    "TEL;HOME:02-123-4567\r\n"
    "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;101=ED=98=B8;=ED=85=8C=ED=97=A4=EB=9E=80=EB=A1=9C 1=\r\n"
    "23;=EA=B0=95=EB=82=A8=EA=B5=AC;=EC=84=9C=EC=9A=B8;06236;\r\n"
    "EMAIL;HOME:kim@example.com\r\n"
    "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EB=A9=94=EB=AA=A8=0A=EB=91=98=EC=A7=B8 =EC=A4=84\r\n"
    "X-GROUP-MEMBERSHIP;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EC=B9=9C=EA=B5=AC\r\n"
    "PHOTO;ENCODING=BASE64;JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsL\r\n"
    " DBkSEx8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/\r\n"
    "\r\n"
    "END:VCARD\r\n";

// A version 3.0 card. ADR and URL are folded, with continuation lines starting with a blank, and
// item groups tie labels to properties. It also has an escaped comma, semicolon and line break,
// repeated type parameters and two categories.
const QByteArray kIphone30 =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Apple Inc.//iPhone OS 17.2//EN\r\n"
    "N:이;영희;;;\r\n"
    "FN:이영희\r\n"
    "ORG:한빛상사;영업부\r\n"
    "EMAIL;type=INTERNET;type=WORK;type=pref:younghee.lee@hanbit.example.com\r\n"
    "item1.ADR;type=HOME;type=pref:;;팔달로 1\\, 2층;수원시 팔\r\n"
    " 달구;경기도;16455;대한민국\r\n"
    "item1.X-ABADR:kr\r\n"
    "TEL;type=HOME;type=VOICE;type=pref:031-222-3333\r\n"
    "item2.TEL:010-2222-3333\r\n"
    "item2.X-ABLabel:_$!<Mobile>!$_\r\n"
    "item3.URL;type=pref:https://hanbit.example.com/사람들/이영희/소개/아주/긴/주소가/여러/줄로/접\r\n"
    " 혀/있습니다\r\n"
    "item3.X-ABLabel:_$!<HomePage>!$_\r\n"
    "BDAY;value=date:1985-03-14\r\n"
    "NOTE:첫 줄\\n둘째 줄\\; 끝\r\n"
    "CATEGORIES:동창,친구\r\n"
    "X-SOCIALPROFILE;type=kakao:x-apple:younghee\r\n"
    "END:VCARD\r\n";

// A version 4.0 card. Its TEL values are tel: URIs, one with ;ext=, and it has a quoted TYPE list
// and a LABEL parameter. It also has an X- property whose quoted parameter holds ';' and ':', plus
// properties that the seven values do not use.
const QByteArray kRfc40 =
    "BEGIN:VCARD\r\n"
    "VERSION:4.0\r\n"
    "UID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\n"
    "FN;PID=1.1:최민호\r\n"
    "N:최;민호;;;\r\n"
    "KIND:individual\r\n"
    "GENDER:M\r\n"
    "LANG;PREF=1:ko\r\n"
    "TEL;VALUE=uri;TYPE=work:tel:+82-2-555-6666;ext=102\r\n"
    "TEL;VALUE=uri;TYPE=\"cell,voice\";PREF=1:tel:010-4444-5555\r\n"
    "ADR;TYPE=work;LABEL=\"서울특별시 중구 세종대로 110\":;5층;세종대로 110;중구;서울특별시;04524;대한민국\r\n"
    "EMAIL;TYPE=work:minho@example.org\r\n"
    "GEO:geo:37.5665,126.9780\r\n"
    "X-UNKNOWN-THING;X-PARAM=\"a;b:c\":값;그대로\\,유지\r\n"
    "CLIENTPIDMAP:1;urn:uuid:53e374d9-337e-4727-8803-a1e9c14e0556\r\n"
    "REV:20240101T120000Z\r\n"
    "END:VCARD\r\n";

// Reads bytes that must hold exactly one card and returns a copy of that card. Otherwise qFatal
// aborts the whole test run, not just the current test.
VCard::Card OnlyCard(const QByteArray& bytes)
{
    const std::optional<VCard::Document> doc = VCard::Read(bytes);
    if (!doc || doc->cards.size() != 1)
        qFatal("expected one card");
    return doc->cards.front();
}

// The seven values in the order of the values column in values_data, so that a mapped card
// compares as one list.
QStringList ValuesList(const ContactValues& v)
{
    return {v.unit, v.name, v.tel, v.cell, v.zip, v.address1, v.address2};
}

// The card's content lines, each with its line end.
QList<QByteArray> LinesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        // Each piece ends just after a CR LF and keeps it, and a last piece without CR LF is kept
        // whole, so "A\r\nB" gives "A\r\n" and "B". A lone LF or CR does not split.
        qsizetype end = bytes.indexOf("\r\n", from);
        end = end < 0 ? bytes.size() : end + 2;
        lines << bytes.mid(from, end - from);
        from = end;
    }
    return lines;
}

}  // namespace

Q_DECLARE_METATYPE(ContactValues)

class TestVCard : public QObject {
    Q_OBJECT

private slots:
    // Write must reproduce each input's own line ends, whether CR LF, LF, CR CR LF or lone CR.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("2.1 quoted-printable with soft breaks, base64 photo, blank line") << kSamsung21;
        QTest::newRow("3.0 folded, item groups, Apple labels") << kIphone30;
        QTest::newRow("4.0 with properties no program here knows") << kRfc40;
        // Two cards in one input with LF line ends; written card by card, they must join back to
        // the same bytes.
        QTest::newRow("several cards, LF line ends") << QByteArray(kIphone30 + kRfc40).replace("\r\n", "\n");
        QTest::newRow("CR CR LF line ends") << QByteArray(kIphone30).replace("\r\n", "\r\r\n");
        QTest::newRow("lone CR line ends") << QByteArray(kRfc40).replace("\r\n", "\r");
    }

    // Read and written back unchanged: the same bytes, every property (used or not) included.
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        const std::optional<VCard::Document> doc = VCard::Read(bytes);
        QVERIFY(doc);
        // These inputs must read with no issue at all.
        QVERIFY(doc->issues.empty());
        QByteArray written;
        for (const VCard::Card& card : doc->cards)
            written += VCard::Write(card);
        // Each card's Write must give back every byte of that card, line ends included, so the
        // joined output equals the input.
        QCOMPARE(written, bytes);
    }

    // What the model holds of a card: groups, names and parameters as written, values unfolded
    // on bytes and decoded per property.
    void model()
    {
        const VCard::Card iphone = OnlyCard(kIphone30);
        QCOMPARE(iphone.Version(), QByteArray("3.0"));
        // Line numbers are 1-based; a card's line is the line of its BEGIN.
        QCOMPARE(iphone.line, 1);
        // VERSION is property 0 and BEGIN is not in the list, so PRODID, N, FN, ORG and EMAIL fill
        // 1 to 5 and the ADR is at index 6.
        const VCard::Property& adr = iphone.properties[6];
        QCOMPARE(adr.Group().toByteArray(), QByteArray("item1"));
        QCOMPARE(adr.Name().toByteArray(), QByteArray("ADR"));
        // Repeated type parameters are collected and lowercased.
        QCOMPARE(adr.Types(), QStringList({"home", "pref"}));
        // Text joins the fold on bytes but keeps the escapes. SplitEscaped removes them, turning
        // "\," into a comma in part 2.
        QCOMPARE(adr.Text().value(), QStringLiteral(";;팔달로 1\\, 2층;수원시 팔달구;경기도;16455;대한민국"));
        // A property's line is the line of its first physical line, 8 here.
        QCOMPARE(adr.line, 8);
        QCOMPARE(VCard::SplitEscaped(adr.Text().value(), u';').value(2), QStringLiteral("팔달로 1, 2층"));

        const VCard::Card samsung = OnlyCard(kSamsung21);
        const VCard::Property* adr21 = samsung.Find("ADR");
        QVERIFY(adr21);
        // Encoding and charset come from parameters as written, and 2.1's bare HOME parameter
        // counts as a type.
        QCOMPARE(adr21->Encoding(), QByteArray("QUOTED-PRINTABLE"));
        QCOMPARE(adr21->Charset(), QByteArray("UTF-8"));
        QCOMPARE(adr21->Types(), QStringList({"home"}));
        // Text joins the soft break at the end of the first ADR line and then decodes the
        // quoted-printable value.
        QCOMPARE(adr21->Text().value(), QStringLiteral(";101호;테헤란로 123;강남구;서울;06236;"));
        // The decoded NOTE holds a real line break.
        QCOMPARE(samsung.Find("NOTE")->Text().value(), QStringLiteral("메모\n둘째 줄"));

        const VCard::Card rfc = OnlyCard(kRfc40);
        // Find matches property names regardless of case.
        const VCard::Property* unknown = rfc.Find("x-unknown-thing");
        QVERIFY(unknown);
        // Param drops the quotes around a parameter value, so the ';' and ':' inside stay part of
        // it.
        QCOMPARE(unknown->Param("X-PARAM").value(), QByteArray("a;b:c"));
        // Value gives the raw bytes with escapes kept, unlike the parts of a split.
        QCOMPARE(unknown->Value().toByteArray(), QByteArray("값;그대로\\,유지"));
        // IsUri follows the VALUE=uri parameter.
        QVERIFY(rfc.Find("TEL")->IsUri());
    }

    // A UTF-8 character cut by a fold (as an ownCloud server wrote it) is whole again.
    void foldInsideACharacter()
    {
        // The fold falls after 4 of the 9 bytes, inside the second character.
        const QByteArray name = QStringLiteral("홍길동").toUtf8();  // 9 bytes
        const QByteArray bytes = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.left(4) + "\r\n " + name.mid(4) +
                                 "\r\nTEL:010-1\r\nEND:VCARD\r\n";
        const std::optional<VCard::Document> doc = VCard::Read(bytes);
        QVERIFY(doc);
        // Folds are joined before decoding, so the cut character is whole again and the input is
        // still detected as UTF-8.
        QCOMPARE(doc->encoding, QStringLiteral("UTF-8"));
        QCOMPARE(VCard::ValuesOf(doc->cards.at(0)).values.name, QStringLiteral("홍길동"));
        // Writing puts the fold back at the same byte.
        QCOMPARE(VCard::Write(doc->cards.at(0)), bytes);
    }

    // A line that is not NAME:VALUE is a warning; the card is read and the line kept.
    void lineWithoutColon()
    {
        const QByteArray bytes =
            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN\r\nORG:한빛상사\r\nTEL;TYPE=WORK:02-1\r\nEND:VCARD\r\n";
        const std::optional<VCard::Document> doc = VCard::Read(bytes);
        QVERIFY(doc);
        QCOMPARE(doc->issues.size(), size_t(1));
        QCOMPARE(doc->issues[0].kind, VCard::Issue::NotAProperty);
        QCOMPARE(doc->issues[0].line, 3);
        QCOMPARE(doc->cards.size(), size_t(1));
        // With FN unusable and no N, the name comes from ORG.
        QCOMPARE(VCard::ValuesOf(doc->cards[0]).values.name, QStringLiteral("한빛상사"));
        // The line without a colon is written back as it came.
        QCOMPARE(VCard::Write(doc->cards[0]), bytes);
    }

    void values_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("values");  // unit, name, tel, cell, zip, address1, address2
        // unit comes from X-GROUP-MEMBERSHIP, tel from the HOME telephone and cell from CELL.
        // address1 joins the ADR's region, locality and street in that order, address2 takes the
        // extended part, and the postal code goes to zip.
        QTest::newRow("2.1") << kSamsung21 << QStringList{"친구",          "김철수", "02-123-4567",
                                                          "010-1234-5678", "06236",  "서울 강남구 테헤란로 123",
                                                          "101호"};
        // cell comes from item2.TEL, which has no type but has a label in the same group. The
        // country part of ADR is left out, and unit takes the first category.
        QTest::newRow("3.0") << kIphone30 << QStringList{"동창",
                                                         "이영희",
                                                         "031-222-3333",
                                                         "010-2222-3333",
                                                         "16455",
                                                         "경기도 수원시 팔달구 팔달로 1, 2층",
                                                         ""};
        // The tel: URI's ;ext= parameter becomes a readable extension after a blank, and the
        // international form is kept as it is.
        QTest::newRow("4.0 extension kept readable")
            << kRfc40
            << QStringList{
                   "",   "최민호", "+82-2-555-6666 내선 102", "010-4444-5555", "04524", "서울특별시 중구 세종대로 110",
                   "5층"};
        // With N and FN empty, ORG's parts joined by a blank give the name.
        QTest::newRow("company card: ORG as the name")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nORG:(주)한빛상사;영업부\r\n"
                          "ADR;TYPE=WORK:;;세종대로 1;중구;서울특별시;04500;\r\nEND:VCARD\r\n")
            << QStringList{"", "(주)한빛상사 영업부", "", "", "04500", "서울특별시 중구 세종대로 1", ""};
        // Bytes that are neither UTF-8 nor CP949 are decoded as Windows-1252. N's family and given
        // parts give the name, and the empty region is left out of address1.
        QTest::newRow("8-bit, neither UTF-8 nor CP949: Windows-1252 (Outlook)")
            << QByteArray(
                   "BEGIN:VCARD\r\nVERSION:2.1\r\nN;LANGUAGE=de:M\xfcller;J\xfcrgen\r\nTEL;WORK;VOICE:+49 30 1\r\n"
                   "ADR;WORK:;;Hauptstra\xdf"
                   "e 1;Berlin;;10115;\r\nEND:VCARD\r\n")
            << QStringList{"", "Müller Jürgen", "+49 30 1", "", "10115", "Berlin Hauptstraße 1", ""};
        // The first membership value is skipped, and the next one becomes unit.
        QTest::newRow("Google's own group skipped in X-GROUP-MEMBERSHIP")
            << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:나\r\nX-GROUP-MEMBERSHIP:* myContacts\r\n"
                          "X-GROUP-MEMBERSHIP:가족\r\nEND:VCARD\r\n")
            << QStringList{"가족", "나", "", "", "", "", ""};
    }

    void values()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, values);
        const VCard::Mapped m = VCard::ValuesOf(OnlyCard(bytes));
        // undecodable must stay false, so every row's text was decoded.
        QVERIFY(!m.undecodable);
        QCOMPARE(ValuesList(m.values), values);
    }

    // Patching with the values the card already gives changes no byte.
    void patchWithSameValuesChangesNothing_data() { roundTrip_data(); }
    void patchWithSameValuesChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        const std::optional<VCard::Document> doc = VCard::Read(bytes);
        QVERIFY(doc);
        // Each card is taken by value so that Patch can change the copy.
        for (VCard::Card card : doc->cards) {
            const QByteArray before = VCard::Write(card);
            VCard::Patch(card, VCard::ValuesOf(card).values);
            QCOMPARE(VCard::Write(card), before);
        }
    }

    // Each value changed alone: only the lines behind it change, every other line stays as it
    // came, and the card reads back with the new values.
    void patchChangesOnlyWhatItShould_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<QByteArray>>("removed");  // lines gone (with their CR LF)
        QTest::addColumn<QList<QByteArray>>("added");    // lines new

        using L = QList<QByteArray>;
        // A new name replaces both N and FN. N gets the whole name as its family part, with the
        // other parts empty.
        QTest::newRow("3.0 name") << kIphone30 << "name"
                                  << "이영수" << L{"N:이;영희;;;\r\n", "FN:이영희\r\n"}
                                  << L{"N:이영수;;;;\r\n", "FN:이영수\r\n"};
        // The item2 label stays untouched; only the number's line changes, and it keeps its group.
        QTest::newRow("3.0 mobile in an item group")
            << kIphone30 << "cell"
            << "010-9999-0000" << L{"item2.TEL:010-2222-3333\r\n"} << L{"item2.TEL:010-9999-0000\r\n"};
        // An empty value removes the property line and adds nothing.
        QTest::newRow("3.0 telephone removed") << kIphone30 << "tel"
                                               << "" << L{"TEL;type=HOME;type=VOICE;type=pref:031-222-3333\r\n"} << L{};
        // Only the postal part changes. The expected lines are given unfolded because the test
        // compares changed lines with folds taken out.
        QTest::newRow("3.0 postal code only")
            << kIphone30 << "zip"
            << "16456" << L{"item1.ADR;type=HOME;type=pref:;;팔달로 1\\, 2층;수원시 팔달구;경기도;16455;대한민국\r\n"}
            << L{"item1.ADR;type=HOME;type=pref:;;팔달로 1\\, 2층;수원시 팔달구;경기도;16456;대한민국\r\n"};
        // Only the first category is replaced, and the others stay in order.
        QTest::newRow("3.0 category among others")
            << kIphone30 << "unit"
            << "회사" << L{"CATEGORIES:동창,친구\r\n"} << L{"CATEGORIES:회사,친구\r\n"};
        // The new street replaces the street, locality and region parts. The extended part and the
        // postal code are kept, and the value stays quoted-printable.
        QTest::newRow("2.1 address line stays quoted-printable")
            << kSamsung21 << "address1"
            << "강남대로 1"
            << L{"ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;101=ED=98=B8;=ED=85=8C=ED=97=A4=EB=9E=80=EB=A1=9C "
                 "123;=EA=B0=95=EB=82=A8=EA=B5=AC;=EC=84=9C=EC=9A=B8;06236;\r\n"}
            << L{"ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;101=ED=98=B8;=EA=B0=95=EB=82=A8=EB=8C=80=EB=A1=9C "
                 "1;;;06236;\r\n"};
        QTest::newRow("2.1 group of the phone")
            << kSamsung21 << "unit"
            << "가족" << L{"X-GROUP-MEMBERSHIP;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EC=B9=9C=EA=B5=AC\r\n"}
            << L{"X-GROUP-MEMBERSHIP;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=EA=B0=80=EC=A1=B1\r\n"};
        // The extension given as text goes back into the URI as ;ext=103.
        QTest::newRow("4.0 telephone stays a URI with its extension")
            << kRfc40 << "tel"
            << "+82-2-555-7777 내선 103" << L{"TEL;VALUE=uri;TYPE=work:tel:+82-2-555-6666;ext=102\r\n"}
            << L{"TEL;VALUE=uri;TYPE=work:tel:+82-2-555-7777;ext=103\r\n"};
        // A card without CATEGORIES gets a new line, and no line is removed.
        QTest::newRow("4.0 category added") << kRfc40 << "unit"
                                            << "거래처" << L{} << L{"CATEGORIES:거래처\r\n"};
        // A card with only ORG gains N and FN, and ORG stays.
        QTest::newRow("company card gets a person's name")
            << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nORG:한빛상사\r\nTEL:02-1\r\nEND:VCARD\r\n") << "name"
            << "김대리" << L{} << L{"N:김대리;;;;\r\n", "FN:김대리\r\n"};
    }

    void patchChangesOnlyWhatItShould()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QList<QByteArray>, removed);
        QFETCH(QList<QByteArray>, added);

        VCard::Card card = OnlyCard(bytes);
        ContactValues values = VCard::ValuesOf(card).values;
        ContactValues expected = values;
        // Picks the field to change by its name; any name not listed selects address2.
        QString* slot = field == "unit"       ? &expected.unit
                        : field == "name"     ? &expected.name
                        : field == "tel"      ? &expected.tel
                        : field == "cell"     ? &expected.cell
                        : field == "zip"      ? &expected.zip
                        : field == "address1" ? &expected.address1
                                              : &expected.address2;
        *slot = value;
        VCard::Patch(card, expected);
        const QByteArray written = VCard::Write(card);

        // The logical lines before and after (a fold or soft break joins a line to the one
        // before); the changed ones compared with folds and soft breaks taken out.
        auto logicalLines = [](const QByteArray& bytes) {
            QList<QByteArray> joined;
            for (const QByteArray& l : LinesOf(bytes)) {
                // A line starting with a blank is a fold, and a line after one ending "=\r\n"
                // continues a quoted-printable soft break. Either is joined to the previous
                // logical line.
                if (!joined.isEmpty() && (l.startsWith(' ') || joined.back().endsWith("=\r\n")))
                    joined.back() += l;
                else
                    joined << l;
            }
            return joined;
        };
        auto unfolded = [](QList<QByteArray> lines) {
            for (QByteArray& l : lines) {
                // The final CR LF is chopped first so that only inner breaks are removed, then put
                // back to match the expected lines.
                l.chop(2);
                l.replace("=\r\n", "").replace("\r\n ", "");
                l += "\r\n";
            }
            return lines;
        };
        const QList<QByteArray> before = logicalLines(bytes), after = logicalLines(written);
        QList<QByteArray> gone, fresh;
        // Lines present before but missing after count as removed, and the reverse as added. The
        // comparison is on whole logical lines, so an unchanged value that was refolded would
        // count as changed.
        for (const QByteArray& l : before)
            if (!after.contains(l))
                gone << l;
        for (const QByteArray& l : after)
            if (!before.contains(l))
                fresh << l;
        QCOMPARE(unfolded(gone), removed);
        QCOMPARE(unfolded(fresh), added);
        // Every other line stays byte for byte, in the same order.
        QList<QByteArray> keptBefore = before, keptAfter = after;
        // Once the changed lines are taken out, the rest must match in the same order; removeOne
        // drops one occurrence for each changed line.
        for (const QByteArray& l : gone)
            keptBefore.removeOne(l);
        for (const QByteArray& l : fresh)
            keptAfter.removeOne(l);
        QCOMPARE(keptAfter, keptBefore);

        // The written card must read back to the expected values, not just have the expected
        // bytes.
        const std::optional<VCard::Document> again = VCard::Read(written);
        QVERIFY(again && again->cards.size() == 1);
        QCOMPARE(ValuesList(VCard::ValuesOf(again->cards[0]).values), ValuesList(expected));
    }

    // A new card is what the export has always written.
    void newCard()
    {
        // The name holds a comma and address2 a semicolon, which the writer must escape.
        const ContactValues v{"거래처", "한빛상사, 본사",    "02-123-4567", "010-1111-2222",
                              "04524",  "중구 세종대로 110", "5층; 안쪽"};
        // N gets the whole name as its family part, and TEL CELL is written before TEL VOICE. ADR
        // HOME puts address2 in the extended part and address1 whole in street, and unit becomes
        // CATEGORIES.
        QCOMPARE(VCard::Write(VCard::NewCard(v)),
                 QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:한빛상사\\, 본사;;;;\r\nFN:한빛상사\\, 본사\r\n"
                            "TEL;TYPE=CELL:010-1111-2222\r\nTEL;TYPE=VOICE:02-123-4567\r\n"
                            "ADR;TYPE=HOME:;5층\\; 안쪽;중구 세종대로 110;;;04524;\r\n"
                            "CATEGORIES:거래처\r\nEND:VCARD\r\n"));
        // Empty values still give empty N and FN, but no TEL, ADR or CATEGORIES.
        QCOMPARE(VCard::Write(VCard::NewCard({})),
                 QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nEND:VCARD\r\n"));
    }

    // Card by card, as the import reads a file, gives what the whole document gives: the same
    // cards, values, issues and encoding, whether the cards go out as they are read (UTF-8) or
    // wait until the file's character set is known.
    void readEachAsRead_data()
    {
        // Starts from the round-trip rows and adds cases where card-by-card reading could differ
        // from reading the whole input.
        roundTrip_data();
        const QByteArray name = QStringLiteral("홍길동").toUtf8();
        QTest::newRow("fold inside a character")
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + name.left(4) + "\r\n " + name.mid(4) + "\r\nEND:VCARD\r\n";
        // A CP949 card followed by the UTF-8 3.0 card, so the first card alone does not settle the
        // encoding.
        QTest::newRow("CP949") << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:\xB1\xE8\xC3\xB6\xBC\xF6\r\n"
                                             "ADR;HOME:;;\xBC\xAD\xBF\xEF;;;;\r\nEND:VCARD\r\n") +
                                      kIphone30;
        // Text before the first card, a line without a colon, a card that a new BEGIN interrupts
        // before END, and a last card never ended.
        QTest::newRow("stray text, a line without colon, a card not ended")
            << "stray\r\n" + kRfc40 + "BEGIN:VCARD\r\nFN\r\nFN:김\r\n" + kIphone30 + "BEGIN:VCARD\r\nFN:끝\r\n";
        // Even an empty input must give a document.
        QTest::newRow("empty") << QByteArray();
        // A BOM followed by the 3.0 card's UTF-16 code units, two bytes each.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE") +
                                       QByteArray(reinterpret_cast<const char*>(QString::fromUtf8(kIphone30).utf16()),
                                                  QString::fromUtf8(kIphone30).size() * 2);
    }
    void readEachAsRead()
    {
        QFETCH(QByteArray, bytes);
        const std::optional<VCard::Document> doc = VCard::Read(bytes);
        QVERIFY(doc);
        QList<QByteArray> written;
        QList<QStringList> values;
        std::vector<VCard::Issue> issues;
        // ReadEach hands each card to the callback as it is read, fills issues and returns the
        // encoding. All of these must match what Read gives for the whole input.
        const std::optional<QString> encoding = VCard::ReadEach(
            bytes,
            [&](const VCard::Card& card) {
                written << VCard::Write(card);
                values << ValuesList(VCard::ValuesOf(card).values);
            },
            issues);
        QCOMPARE(encoding, doc->encoding);
        QCOMPARE(written.size(), qsizetype(doc->cards.size()));
        for (qsizetype i = 0; i < written.size(); ++i) {
            QCOMPARE(written[i], VCard::Write(doc->cards[size_t(i)]));
            QCOMPARE(values[i], ValuesList(VCard::ValuesOf(doc->cards[size_t(i)]).values));
        }
        QCOMPARE(issues.size(), doc->issues.size());
        for (size_t i = 0; i < issues.size(); ++i) {
            QCOMPARE(issues[i].kind, doc->issues[i].kind);
            QCOMPARE(issues[i].line, doc->issues[i].line);
        }
    }

    // The views of a split value give what the split gives.
    void escapedParts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("parts");  // split at ';'
        QTest::newRow("plain") << "김;철수;;;" << QStringList{"김", "철수", "", "", ""};
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("escaped separators") << "팔달로 1\\, 2층;a\\;b" << QStringList{"팔달로 1, 2층", "a;b"};
        // Both \n and \N become a line break.
        QTest::newRow("line breaks") << "첫\\n둘\\N셋" << QStringList{"첫\n둘\n셋"};
        // A doubled backslash is one backslash and does not escape the ';' after it.
        QTest::newRow("escaped backslash before a separator") << "a\\\\;b" << QStringList{"a\\", "b"};
        // A backslash before any other character, or at the end, stays as written.
        QTest::newRow("backslash escaping nothing") << "a\\x;b\\" << QStringList{"a\\x", "b\\"};
    }
    void escapedParts()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, parts);
        QCOMPARE(VCard::SplitEscaped(value, u';'), parts);
        QStringList viewed;
        // EscapedParts yields views that are still escaped; PartText unescapes each one, and the
        // results must equal SplitEscaped's parts.
        for (const QStringView part : VCard::EscapedParts(value, u';'))
            viewed << VCard::PartText(part);
        QCOMPARE(viewed, parts);
    }

    // Lines longer than 75 octets are folded without cutting a character.
    void folding()
    {
        ContactValues v;
        // Each U+AC00 takes three bytes in UTF-8, so the FN line is far longer than one line may
        // be.
        v.name = QString(40, QChar(0xAC00));  // 120 octets
        const QByteArray bytes = VCard::Write(VCard::NewCard(v));
        for (const QByteArray& line : LinesOf(bytes))
            QVERIFY2(line.size() <= 77, line.constData());
        // Reading the whole name back shows that no fold cut a character.
        QCOMPARE(VCard::ValuesOf(OnlyCard(bytes)).values.name, v.name);
    }
};

// Runs the tests without a GUI application object; the moc include is needed for the Q_OBJECT
// class in this .cpp file.
QTEST_GUILESS_MAIN(TestVCard)
#include "test_vcard.moc"
