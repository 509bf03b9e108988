/*
 * Feeds header values to parseParameterList(), which splits them into a type and a map of
 * parameters, and texts to encodeParameterValue(), which writes one extended value. The data
 * tables hold the inputs with the expected results, and the test functions compare them row by
 * row. The encoder test also sends its output back through the parser, so the two must agree on
 * escapes and charsets. Each test function builds its own MIMEContentType, so rows do not affect
 * one another.
 */
#include "message/parameters.h"

#include <QtTest>

using Parameters = QMap<QString, QString>;

// Qt Test pairs the slots by name: parse_data() fills the table and parse() then runs once for
// each row. A renamed slot needs its partner renamed too.
class TestParameters : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void noType_data();
    void noType();
    void earlierParametersStay();
    void encodeValue_data();
    void encodeValue();
};

void TestParameters::parse_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<Parameters>("parameters");

    // Parameter names come out in lower case, so CHARSET is expected under the key charset. The
    // whole map is compared, so a missing, extra or differently cased key fails a row.
    QTest::newRow("quoted charset") << QStringLiteral("text/plain; CHARSET=\"us-ascii\"") << QStringLiteral("text/plain")
                                    << Parameters{{QStringLiteral("charset"), QStringLiteral("us-ascii")}};
    QTest::newRow("type alone") << QStringLiteral("  text/html  ") << QStringLiteral("text/html") << Parameters{};
    QTest::newRow("type case kept") << QStringLiteral("Text/Plain") << QStringLiteral("Text/Plain") << Parameters{};
    // The field separator counts only outside quotes: the semicolon in a;b.txt stays in the value,
    // while the one after the closing quote starts size.
    QTest::newRow("semicolon inside quotes")
        << QStringLiteral("attachment; filename=\"a;b.txt\"; size=3") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("a;b.txt")}, {QStringLiteral("size"), QStringLiteral("3")}};
    QTest::newRow("empty fields skipped")
        << QStringLiteral("multipart/mixed;; boundary=b;") << QStringLiteral("multipart/mixed")
        << Parameters{{QStringLiteral("boundary"), QStringLiteral("b")}};
    QTest::newRow("field without equals ignored")
        << QStringLiteral("text/plain; flowed; format=flowed") << QStringLiteral("text/plain")
        << Parameters{{QStringLiteral("format"), QStringLiteral("flowed")}};
    // Both names fold to the key a, so the second field overwrites the first and 2 remains.
    QTest::newRow("later field wins") << QStringLiteral("text/plain; a=1; A=2") << QStringLiteral("text/plain")
                                      << Parameters{{QStringLiteral("a"), QStringLiteral("2")}};
    // Only the first equals sign separates name from value; the others belong to the boundary.
    QTest::newRow("value with equals sign")
        << QStringLiteral("multipart/mixed; boundary=\"==abc==\"") << QStringLiteral("multipart/mixed")
        << Parameters{{QStringLiteral("boundary"), QStringLiteral("==abc==")}};
    // After the C++ escapes the parser sees "a\\b \"c\"" in quotes. Each backslash pair gives its
    // second character, which leaves a\b "c".
    QTest::newRow("backslash escapes in quotes")
        << QStringLiteral("attachment; filename=\"a\\\\b \\\"c\\\"\"") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("a\\b \"c\"")}};
    // Charset and language stand only in front of segment 0. Segment 1 is percent-decoded without
    // looking for them, so %2A becomes an asterisk and the two parts join with the blank from %20
    // between them.
    QTest::newRow("continuation with charset and language")
        << QStringLiteral("application/x-stuff; title*0*=us-ascii'en'This%20is%20; title*1*=%2A%2A%2Afun%2A%2A%2A")
        << QStringLiteral("application/x-stuff")
        << Parameters{{QStringLiteral("title"), QStringLiteral("This is ***fun***")}};
    QTest::newRow("single extended value")
        << QStringLiteral("attachment; name*=utf-8''%E2%82%AC") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("name"), QStringLiteral("€")}};
    // FC and DF are single ISO-8859-1 bytes for ü and ß. They are not valid UTF-8 here, so the row
    // fails if the named charset is ignored.
    QTest::newRow("extended value with language")
        << QStringLiteral("attachment; filename*=iso-8859-1'de'Gr%FC%DFe.txt") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("Grüße.txt")}};
    // Joining starts at segment 0. With only segment 1 present nothing is collected, yet the name
    // is still stored with an empty value.
    QTest::newRow("gap drops the rest") << QStringLiteral("text/plain; x*1=a") << QStringLiteral("text/plain")
                                        << Parameters{{QStringLiteral("x"), QString()}};
    QTest::newRow("gap after the first segment")
        << QStringLiteral("text/plain; x*0=a; x*2=c") << QStringLiteral("text/plain")
        << Parameters{{QStringLiteral("x"), QStringLiteral("a")}};
    QTest::newRow("plain segments") << QStringLiteral("message/external-body; url*0=\"ftp://\"; url*1=\"host/f\"")
                                    << QStringLiteral("message/external-body")
                                    << Parameters{{QStringLiteral("url"), QStringLiteral("ftp://host/f")}};
    // C3 and A9 are the two bytes of é. The segments have to be joined as bytes before the charset
    // is applied, since neither half decodes alone. The last segment has no star and is taken
    // literally.
    QTest::newRow("mixed segments, UTF-8 split inside a character")
        << QStringLiteral("attachment; filename*0*=utf-8''caf%C3; filename*1*=%A9; filename*2=.txt")
        << QStringLiteral("attachment") << Parameters{{QStringLiteral("filename"), QStringLiteral("café.txt")}};
    // Both fields claim segment 0 of n; the percent-encoded form is used and the plain one
    // dropped, not appended.
    QTest::newRow("starred segment wins over plain")
        << QStringLiteral("a; n*0=plain; n*0*=utf-8''st%61rred") << QStringLiteral("a")
        << Parameters{{QStringLiteral("n"), QStringLiteral("starred")}};
    QTest::newRow("extended replaces plain parameter")
        << QStringLiteral("attachment; filename=fallback.txt; filename*=utf-8''real.txt") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("real.txt")}};
    QTest::newRow("other parameters copied")
        << QStringLiteral("text/plain; charset=utf-8; t*0=a; t*1=b") << QStringLiteral("text/plain")
        << Parameters{{QStringLiteral("charset"), QStringLiteral("utf-8")}, {QStringLiteral("t"), QStringLiteral("ab")}};
    // Without a codec each byte maps to the Latin-1 character of the same number, so E9 gives é.
    QTest::newRow("unknown charset gives Latin-1")
        << QStringLiteral("a; n*=x-unknown''%E9") << QStringLiteral("a") << Parameters{{QStringLiteral("n"), QStringLiteral("é")}};
    // There are no apostrophes, hence no charset to split off; the whole text is percent-decoded
    // and %41 becomes A.
    QTest::newRow("malformed extended value") << QStringLiteral("a; n*=abc%41") << QStringLiteral("a")
                                              << Parameters{{QStringLiteral("n"), QStringLiteral("abcA")}};
    // %zz has no hex digits and %4 has just one, so both stay in the value as written.
    QTest::newRow("bad percent escape kept") << QStringLiteral("a; n*=utf-8''50%zz%4") << QStringLiteral("a")
                                             << Parameters{{QStringLiteral("n"), QStringLiteral("50%zz%4")}};
    // The doubled backslashes put the four characters \r\n into the value, not a line end. They
    // follow the closing quote and are dropped up to the next semicolon.
    QTest::newRow("junk after the closing quote dropped")
        << QStringLiteral("text/plain; charset=\"UTF-8\"\\r\\n; format=flowed") << QStringLiteral("text/plain")
        << Parameters{{QStringLiteral("charset"), QStringLiteral("UTF-8")}, {QStringLiteral("format"), QStringLiteral("flowed")}};
    QTest::newRow("words after the closing quote dropped")
        << QStringLiteral("attachment; filename=\"a.pdf\" (1).pdf") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("a.pdf")}};
    QTest::newRow("escaped quote does not close")
        << QStringLiteral("attachment; filename=\"a\\\"b\" x") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("a\"b")}};
    // Here the field itself ends with a quote, so that last one closes the value and the inner one
    // is kept as text. In the row with (1).pdf the field does not end with a quote, and the text
    // after the second quote is dropped.
    QTest::newRow("unescaped quote inside a value ending with a quote")
        << QStringLiteral("attachment; filename=\"a\"b.txt\"") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("a\"b.txt")}};
    // The euro sign has no Latin-1 code, so any narrowing to one byte per character would lose it.
    QTest::newRow("raw UTF-8 text beyond Latin-1")
        << QStringLiteral("attachment; filename=\"€uro.txt\"") << QStringLiteral("attachment")
        << Parameters{{QStringLiteral("filename"), QStringLiteral("€uro.txt")}};
}

void TestParameters::parse()
{
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(Parameters, parameters);
    MIMEContentType result;
    QVERIFY(parseParameterList(value, result));
    QCOMPARE(result.type, type);
    QCOMPARE(result.parameters, parameters);
}

void TestParameters::noType_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("starts with a semicolon") << QStringLiteral("; x=y");
    // The type is trimmed before it is tested, so blanks count as no type even when a valid
    // parameter follows.
    QTest::newRow("blank type") << QStringLiteral("  ; charset=utf-8");
}

void TestParameters::noType()
{
    QFETCH(QString, value);
    MIMEContentType result;
    // A preset type makes it visible that a failed parse leaves the result alone; with an empty
    // one, clearing it would go unnoticed.
    result.type = QStringLiteral("text/plain");
    QVERIFY(!parseParameterList(value, result));
    QCOMPARE(result.type, QStringLiteral("text/plain"));
    QVERIFY(result.parameters.isEmpty());
}

void TestParameters::earlierParametersStay()
{
    MIMEContentType result;
    QVERIFY(parseParameterList(QStringLiteral("text/plain; name=a.txt"), result));
    // A second call into the same result replaces the type but adds to the map, so name from the
    // first call must survive.
    QVERIFY(parseParameterList(QStringLiteral("attachment; size=3"), result));
    QCOMPARE(result.type, QStringLiteral("attachment"));
    // The lookup folds case like the parser does, and an absent name gives an empty string.
    QCOMPARE(result.parameter(QStringLiteral("NAME")), QStringLiteral("a.txt"));
    QCOMPARE(result.parameter(QStringLiteral("size")), QStringLiteral("3"));
    QCOMPARE(result.parameter(QStringLiteral("absent")), QString());
}

void TestParameters::encodeValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("blank") << QStringLiteral("a b.txt") << QStringLiteral("utf-8") << QByteArray("utf-8''a%20b.txt");
    QTest::newRow("euro") << QStringLiteral("€.txt") << QStringLiteral("utf-8") << QByteArray("utf-8''%E2%82%AC.txt");
    // Apostrophe, asterisk and percent have a meaning in the extended syntax itself, so they must
    // be escaped along with the separators; a literal percent becomes %25.
    QTest::newRow("specials") << QStringLiteral("a*'%()<>@,;:\\\"/[]?=b") << QStringLiteral("us-ascii")
                              << QByteArray("us-ascii''a%2A%27%25%28%29%3C%3E%40%2C%3B%3A%5C%22%2F%5B%5D%3F%3Db");
    QTest::newRow("kept characters") << QStringLiteral("a-b_c.d~e!#$&+^`{|}") << QStringLiteral("utf-8")
                                     << QByteArray("utf-8''a-b_c.d~e!#$&+^`{|}");
    // The unknown charset name is still written, with Latin-1 bytes behind it. The parser falls
    // back to Latin-1 in the same case, which is why this row also survives the way back.
    QTest::newRow("no codec gives Latin-1") << QStringLiteral("é") << QStringLiteral("x-none")
                                            << QByteArray("x-none''%E9");
}

void TestParameters::encodeValue()
{
    QFETCH(QString, text);
    QFETCH(QString, charset);
    QFETCH(QByteArray, expected);
    const QByteArray encoded = encodeParameterValue(text, charset);
    QCOMPARE(encoded, expected);
    // What we write, we read back.
    MIMEContentType parsed;
    QVERIFY(parseParameterList(QStringLiteral("attachment; filename*=") + QString::fromLatin1(encoded), parsed));
    QCOMPARE(parsed.parameter(QStringLiteral("filename")), text);
}

QTEST_GUILESS_MAIN(TestParameters)
#include "tst_parameters.moc"
