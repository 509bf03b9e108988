/*
 * Checks the functions that find a URL in running text and prepare it for use: measuring its
 * length, adding a missing scheme, decoding escapes, joining broken lines, building an archive
 * link from a Message-ID and turning a mailto URL into message text. A method ending in _data
 * fills a table, and Qt Test then runs the method of the same name without the suffix once for
 * each row. That method fetches the columns by name and compares one result with the expected one.
 * The last case has no table because it also watches a list handed over by pointer. The rows share
 * no state, so they can be added or reordered freely.
 */
#include "app/mailtomessage.h"
#include "app/urls.h"

#include <QtTest>

class TestURLs : public QObject
{
    Q_OBJECT

private slots:
    void urlChar_data();
    void urlChar();
    void length_data();
    void length();
    void schemePrefix_data();
    void schemePrefix();
    void unescape_data();
    void unescape();
    void messageArchive_data();
    void messageArchive();
    void lineBreaksRemoved_data();
    void lineBreaksRemoved();
    void mailto_data();
    void mailto();
    void mailtoNeverAttaches();
};

void TestURLs::urlChar_data()
{
    // QFETCH in urlChar() finds these columns by name and type at run time, so a renamed or
    // retyped column is not noticed by the compiler.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("bracketed");
    QTest::addColumn<bool>("expected");

    QTest::newRow("letter") << "a" << 0 << false << true;
    // Beyond ASCII the rows separate letters from other characters: U+00E9 and U+0416 belong to a
    // URL, the euro sign U+20AC and the no-break space U+00A0 do not.
    QTest::newRow("Latin-1 letter") << QString::fromUtf8("\xc3\xa9") << 0 << false << true;
    QTest::newRow("Cyrillic letter") << QString::fromUtf8("\xd0\x96") << 0 << false << true;
    QTest::newRow("euro sign") << QString::fromUtf8("\xe2\x82\xac") << 0 << false << false;
    QTest::newRow("no-break space") << QString::fromUtf8("\xc2\xa0") << 0 << false << false;
    // Punctuation is judged by the character after it. In "a.b" the full stop at 1 is followed by
    // a letter and counts, in "a. b" it is followed by a blank and ends the URL, and at the very
    // end of the text it counts again.
    QTest::newRow("full stop before a letter") << "a.b" << 1 << false << true;
    QTest::newRow("full stop before a blank") << "a. b" << 1 << false << false;
    QTest::newRow("full stop ending the text") << "a." << 1 << false << true;
    QTest::newRow("colon before a slash") << "a:/" << 1 << false << true;
    QTest::newRow("semicolon before LF") << "a;\n" << 1 << false << false;
    // The look at the next character is narrower than the test of a character itself: U+00E9 is
    // accepted on its own, yet it does not carry the full stop before it.
    QTest::newRow("full stop before a non-ASCII letter") << QString::fromUtf8("a.\xc3\xa9") << 1 << false << false;
    QTest::newRow("question mark before a letter") << "a?b" << 1 << false << true;
    QTest::newRow("question mark before a blank") << "a? b" << 1 << false << false;
    QTest::newRow("question mark ending the text") << "a?" << 1 << false << true;
    QTest::newRow("comma ending the text") << "a," << 1 << false << true;
    // The next character may itself be punctuation: the comma at 1 is followed by another comma
    // and still counts.
    QTest::newRow("comma then comma then letter") << "a,,b" << 1 << false << true;
    // The bracketed flag lets LF and parentheses through, but a blank and an angle bracket still
    // end the URL.
    QTest::newRow("LF bracketed") << "a\nb" << 1 << true << true;
    QTest::newRow("LF plain") << "a\nb" << 1 << false << false;
    QTest::newRow("blank bracketed") << "a b" << 1 << true << false;
    QTest::newRow("parenthesis bracketed") << "a(b" << 1 << true << true;
    QTest::newRow("parenthesis plain") << "a)b" << 1 << false << false;
    QTest::newRow("double quote") << "\"" << 0 << false << false;
    QTest::newRow("apostrophe") << "'" << 0 << false << false;
    QTest::newRow("angle bracket") << ">" << 0 << true << false;
    QTest::newRow("backslash") << "\\" << 0 << false << false;
    QTest::newRow("brace") << "{" << 0 << false << false;
    QTest::newRow("tilde") << "~" << 0 << false << true;
    QTest::newRow("percent") << "%" << 0 << false << true;
    QTest::newRow("DEL") << QString(QChar(0x7f)) << 0 << false << false;
    QTest::newRow("TAB") << "\t" << 0 << false << false;
    // The text has one character, so position 1 lies just past it; the answer has to be false and
    // not a read outside the string.
    QTest::newRow("outside the text") << "a" << 1 << false << false;
}

void TestURLs::urlChar()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(bool, bracketed);
    QFETCH(bool, expected);
    QCOMPARE(isURLChar(text, pos, bracketed), expected);
}

void TestURLs::length_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    // The expected column holds the URL text and not its length, so a failing row shows which
    // characters were taken.
    QTest::addColumn<QString>("url");

    QTest::newRow("full stop ending the text") << "see http://example.org/a." << 4 << "http://example.org/a.";
    QTest::newRow("full stop ending a sentence") << "see http://example.org/a. Then" << 4 << "http://example.org/a";
    QTest::newRow("comma before a blank") << "http://x.org/a, and" << 0 << "http://x.org/a";
    QTest::newRow("question mark before a blank") << "http://x.org/? yes" << 0 << "http://x.org/";
    QTest::newRow("question mark in a query") << "http://x.org/?q=1&r=2 x" << 0 << "http://x.org/?q=1&r=2";
    QTest::newRow("in parentheses") << "(http://x.org/a) x" << 1 << "http://x.org/a";
    QTest::newRow("in quotes") << "\"http://x.org/a\"" << 1 << "http://x.org/a";
    // The URL starts at 5, after "<URL:". Inside angle brackets it runs on over the LF and keeps
    // it in the length, then stops at the blank before "d".
    QTest::newRow("URL: angle form over a line break") << "<URL:http://x.org/a(b)\nc d>" << 5 << "http://x.org/a(b)\nc";
    QTest::newRow("angle form over a line break") << "<http://x.org/a\nb>" << 1 << "http://x.org/a\nb";
    // Without the closing bracket the angle form does not apply, and the LF ends the URL as in
    // plain text.
    QTest::newRow("angle form without closing bracket") << "<http://x.org/a\nb" << 1 << "http://x.org/a";
    QTest::newRow("square brackets") << "[http://x.org/]" << 1 << "http://x.org/";
    QTest::newRow("stops at TAB") << "http://a.org\tb" << 0 << "http://a.org";
    QTest::newRow("upper case scheme") << "HTTP://X.ORG" << 0 << "HTTP://X.ORG";
    QTest::newRow("https") << "https://x.org/p" << 0 << "https://x.org/p";
    QTest::newRow("scheme alone") << "http:// x" << 0 << "";
    QTest::newRow("ftp host") << "ftp.example.org" << 0 << "ftp.example.org";
    QTest::newRow("ftp scheme") << "ftp://example.org/f" << 0 << "ftp://example.org/f";
    QTest::newRow("file") << "file:/tmp/a" << 0 << "file:/tmp/a";
    QTest::newRow("gopher") << "gopher://g.org" << 0 << "gopher://g.org";
    QTest::newRow("telnet") << "telnet://t.org" << 0 << "telnet://t.org";
    QTest::newRow("rlogin") << "rlogin://r.org" << 0 << "rlogin://r.org";
    QTest::newRow("mailto") << "mailto:bob@x.org?subject=Hi" << 0 << "mailto:bob@x.org?subject=Hi";
    // All three full stops are dropped here, whereas the http URL in the first row keeps the one
    // that ends the text.
    QTest::newRow("news with trailing full stops") << "news:abc@def.org..." << 0 << "news:abc@def.org";
    QTest::newRow("nntp") << "nntp://n.org/g" << 0 << "nntp://n.org/g";
    QTest::newRow("www alone") << "www." << 0 << "";
    QTest::newRow("www and one more") << "www.x" << 0 << "www.x";
    QTest::newRow("bare address") << "mail bob@example.org now" << 5 << "bob@example.org";
    QTest::newRow("address with Latin-1 local part")
        << QString::fromUtf8("ren\xc3\xa9@example.org") << 0 << QString::fromUtf8("ren\xc3\xa9@example.org");
    QTest::newRow("address literal") << "x@[192.168.0.1]" << 0 << "x@[192.168.0.1]";
    QTest::newRow("bracketed Message-ID") << "<abc.123@news.example.org>" << 1 << "abc.123@news.example.org";
    // An address needs a dot in its domain or an address literal in square brackets;
    // "root@localhost" has neither and gives 0.
    QTest::newRow("one-label domain") << "root@localhost" << 0 << "";
    QTest::newRow("plain word") << "hello" << 0 << "";
    QTest::newRow("non-ASCII host") << QString::fromUtf8("http://\xe4\xbe\x8b.jp/ x")
                                    << 0 << QString::fromUtf8("http://\xe4\xbe\x8b.jp/");
    QTest::newRow("at most 512") << QStringLiteral("http://") + QString(600, QLatin1Char('a')) << 0
                                 << QStringLiteral("http://") + QString(505, QLatin1Char('a'));
    // The limit holds in the angle form too, although the closing bracket stands further off than
    // 512 characters.
    QTest::newRow("bracketed at most 512") << QStringLiteral("<http://") + QString(600, QLatin1Char('a')) + u'>'
                                           << 1 << QStringLiteral("http://") + QString(505, QLatin1Char('a'));
    QTest::newRow("full stop before the closing bracket") << "<http://x.org/a.>" << 1 << "http://x.org/a.";
    QTest::newRow("position past the end") << "http://x.org" << 12 << "";
}

void TestURLs::length()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(QString, url);
    QCOMPARE(text.mid(pos, urlLength(text, pos)), url);
    // mid() clips a length that is too large and takes a negative one as "to the end", so the text
    // comparison alone would let a wrong number pass. With the position at the end of the text,
    // mid() is empty whatever the length.
    QCOMPARE(urlLength(text, pos), int(url.size()));
}

void TestURLs::schemePrefix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    // An empty prefix has two meanings: the text has its scheme already, in either case of
    // letters, or it is no URL at all, as "hello" in the last row.
    QTest::newRow("http") << "http://x" << "";
    QTest::newRow("https upper case") << "HTTPS://x" << "";
    QTest::newRow("ftp scheme") << "ftp://x" << "";
    QTest::newRow("news") << "news:a@b" << "";
    QTest::newRow("nntp") << "nntp:x" << "";
    QTest::newRow("mailto") << "mailto:a@b.c" << "";
    QTest::newRow("telnet") << "telnet:x" << "";
    QTest::newRow("www") << "www.example.org" << "http://";
    QTest::newRow("ftp host") << "ftp.example.org" << "ftp://";
    QTest::newRow("bare address") << "bob@example.org" << "orvane:";
    QTest::newRow("word") << "hello" << "";
}

void TestURLs::schemePrefix()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QCOMPARE(urlSchemePrefix(text), prefix);
}

void TestURLs::unescape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two escapes") << "%41%62" << "Ab";
    // Decoding is a single pass: "%25" becomes "%" and the "41" after it stays. A second pass
    // would wrongly give "A".
    QTest::newRow("escaped percent decoded once") << "%2541" << "%41";
    QTest::newRow("code above 127 is one Latin-1 character") << "%e9" << QString::fromUtf8("\xc3\xa9");
    // Each escape becomes one character with that code, so C3 and A9 stay U+00C3 and U+00A9.
    // mailtoToMessage() differs: it reads the same two escapes as one UTF-8 character.
    QTest::newRow("UTF-8 bytes stay two characters") << "%C3%A9" << QString::fromUtf8("\xc3\x83\xc2\xa9");
    // An escape without two hexadecimal digits is left as it stands, percent sign included.
    QTest::newRow("one digit") << "%4" << "%4";
    QTest::newRow("not hexadecimal") << "%zz1" << "%zz1";
    QTest::newRow("percent at the end") << "100%" << "100%";
    // The length 3 is needed because the text holds a NUL; without it the expected string would
    // end after "a".
    QTest::newRow("NUL") << "a%00b" << QString::fromLatin1("a\0b", 3);
}

void TestURLs::unescape()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(unescapeURL(text), expected);
}

void TestURLs::messageArchive_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("url");
    // The angle brackets go, and "+", "?" and "=" are escaped in lower-case hexadecimal, since
    // they would otherwise have a meaning in the query. "@" and "." stay.
    QTest::newRow("brackets and escapes") << "<a+b?c=d@x.org>"
                                         << "https://groups.google.com/groups?q=msgid:a%2bb%3fc%3dd@x.org&ic=1";
    QTest::newRow("no brackets") << "abc@x.org" << "https://groups.google.com/groups?q=msgid:abc@x.org&ic=1";
    // Brackets are removed only as a pair; a single one remains part of the id.
    QTest::newRow("opening bracket only") << "<abc@x.org" << "https://groups.google.com/groups?q=msgid:<abc@x.org&ic=1";
}

void TestURLs::messageArchive()
{
    QFETCH(QString, id);
    QFETCH(QString, url);
    QCOMPARE(googleMessageURL(id), url);
}

void TestURLs::lineBreaksRemoved_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("clean");
    QTest::newRow("LF and indent") << "http://x.org/a\n    b" << "http://x.org/ab";
    // The blanks and TABs on both sides of a line break go with it, and CR LF counts as one break.
    QTest::newRow("CR LF with blanks both sides") << "http://x.org/a \t\r\n\tb" << "http://x.org/ab";
    QTest::newRow("two line breaks") << "http://x.org/\na\nb" << "http://x.org/ab";
    // A blank is removed only next to a line break, so one inside a line survives.
    QTest::newRow("blank without a line break stays") << "a b" << "a b";
    QTest::newRow("unchanged") << "http://x.org/" << "http://x.org/";
}

void TestURLs::lineBreaksRemoved()
{
    QFETCH(QString, url);
    QFETCH(QString, clean);
    QCOMPARE(cleanURL(url), clean);
}

void TestURLs::mailto_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");

    // The result has a fixed shape: To, Cc, Bcc and Subject in this order even when empty, then an
    // empty line, then the body.
    QTest::newRow("address only") << "mailto:bob@x.org" << "To: bob@x.org\nCc: \nBcc: \nSubject: \n\n";
    QTest::newRow("empty") << "mailto:" << "To: \nCc: \nBcc: \nSubject: \n\n";
    QTest::newRow("scheme in capitals") << "MAILTO:bob@x.org" << "To: bob@x.org\nCc: \nBcc: \nSubject: \n\n";
    // Repeated body fields are collected, each ended by LF. The cc field comes last in the URL but
    // still lands in its fixed place above the subject.
    QTest::newRow("subject, two bodies and cc")
        << "mailto:bob@x.org?subject=Hello&body=line1&body=line2&cc=carol@x.org"
        << "To: bob@x.org\nCc: carol@x.org\nBcc: \nSubject: Hello\n\nline1\nline2\n";
    // A header value has to stay on one line, or the text after the break would count as a header
    // of its own. The decoded LF therefore becomes a blank: "Hi%0ABcc:" gives "Hi Bcc:".
    QTest::newRow("escaped LF cannot add a header")
        << "mailto:bob@x.org?subject=Hi%0ABcc:%20x@evil.example"
        << "To: bob@x.org\nCc: \nBcc: \nSubject: Hi Bcc: x@evil.example\n\n";
    // CR LF becomes one blank, not two.
    QTest::newRow("escaped CR LF in a subject")
        << "mailto:bob@x.org?subject=Hi%0D%0ABcc:%20x@evil.example"
        << "To: bob@x.org\nCc: \nBcc: \nSubject: Hi Bcc: x@evil.example\n\n";
    QTest::newRow("escaped LF in the address part")
        << "mailto:bob@x.org%0ABcc:%20x@evil.example"
        << "To: bob@x.org Bcc: x@evil.example\nCc: \nBcc: \nSubject: \n\n";
    QTest::newRow("escaped LF in cc and bcc")
        << "mailto:?cc=a@x.org%0AX:%201&bcc=b@x.org%0D%0AY:%202"
        << "To: \nCc: a@x.org X: 1\nBcc: b@x.org Y: 2\nSubject: \n\n";
    // The URL is split at "&" and "=" before it is decoded. In the other order "%26" would end the
    // subject after "Fish ".
    QTest::newRow("escaped ampersand and equals stay in the value")
        << "mailto:bob@x.org?subject=Fish%20%26%20Chips&body=a%3Db%26c"
        << "To: bob@x.org\nCc: \nBcc: \nSubject: Fish & Chips\n\na=b&c\n";
    QTest::newRow("UTF-8 escapes")
        << "mailto:ren%C3%A9@x.org?subject=Caf%C3%A9"
        << QString::fromUtf8("To: ren\xc3\xa9@x.org\nCc: \nBcc: \nSubject: Caf\xc3\xa9\n\n");
    // The byte E9 would open a longer UTF-8 sequence, but "t" cannot continue one, so the value is
    // read as Latin-1 and gives U+00E9 twice.
    QTest::newRow("invalid UTF-8 read as Latin-1")
        << "mailto:bob@x.org?subject=%E9t%E9"
        << QString::fromUtf8("To: bob@x.org\nCc: \nBcc: \nSubject: \xc3\xa9t\xc3\xa9\n\n");
    // Only the body keeps its line breaks; CR LF and LF both come out as LF, and a final LF is
    // added.
    QTest::newRow("body line breaks")
        << "mailto:bob@x.org?body=one%0D%0Atwo%0Athree"
        << "To: bob@x.org\nCc: \nBcc: \nSubject: \n\none\ntwo\nthree\n";
    // The to values are appended to the address part with a comma and a blank, and field names
    // match in either case. With no address part, as in the next row, no comma is put in front.
    QTest::newRow("to values after the address part")
        << "mailto:a@x.org?to=b@x.org&TO=c@x.org"
        << "To: a@x.org, b@x.org, c@x.org\nCc: \nBcc: \nSubject: \n\n";
    QTest::newRow("to without address part") << "mailto:?to=b@x.org" << "To: b@x.org\nCc: \nBcc: \nSubject: \n\n";
    QTest::newRow("ampersand instead of question mark")
        << "mailto:a@x.org&subject=S" << "To: a@x.org\nCc: \nBcc: \nSubject: S\n\n";
    // A second subject replaces the first, unlike repeated to and body fields, which add up.
    QTest::newRow("later subject wins")
        << "mailto:a@x.org?subject=A&subject=B" << "To: a@x.org\nCc: \nBcc: \nSubject: B\n\n";
    // Four parts are skipped without harm to the rest: an unknown name, a part without "=", an
    // empty part between two "&", and a value with an empty name.
    QTest::newRow("unknown names and bare parts ignored")
        << "mailto:a@x.org?foo=bar&junk&&Subject=X&=y"
        << "To: a@x.org\nCc: \nBcc: \nSubject: X\n\n";
    // Names are decoded like values: "%73" is "s".
    QTest::newRow("escaped name") << "mailto:a@x.org?%73ubject=X" << "To: a@x.org\nCc: \nBcc: \nSubject: X\n\n";
    QTest::newRow("plus stays a plus")
        << "mailto:a+b@x.org?subject=1+1" << "To: a+b@x.org\nCc: \nBcc: \nSubject: 1+1\n\n";
}

void TestURLs::mailto()
{
    QFETCH(QString, url);
    QFETCH(QString, message);
    QCOMPARE(mailtoToMessage(url), message);
}

void TestURLs::mailtoNeverAttaches()
{
    // The list starts with an entry, so finding it empty afterwards proves that the call clears
    // it, and not merely that it adds nothing. The attach field leaves no trace in the message
    // either.
    QStringList files{QStringLiteral("/etc/passwd")};
    QCOMPARE(mailtoToMessage(QStringLiteral("mailto:a@x.org?attach=/etc/passwd"), &files),
             QStringLiteral("To: a@x.org\nCc: \nBcc: \nSubject: \n\n"));
    QVERIFY(files.isEmpty());
}

// This main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestURLs)
#include "tst_urls.moc"
