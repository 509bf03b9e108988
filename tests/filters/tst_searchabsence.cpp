// The test that rules a message out by its body words before its text is built: wherever it
// says a word is absent, the full matching of the body clause finds nothing either.
#include "filters/collapsedtext_p.h"
#include "filters/filter.h"
#include "filters/searchabsence.h"
#include "message/charsets.h"
#include "message/message.h"

#include <QRandomGenerator>
#include <QTest>

// Holds the proof of absence against the full matching. Tables and random messages hand the same
// raw bytes and body value to both sides: fullMatch() runs the real filter, proofFor() asks
// BodyWordAbsence about the bytes first and about the parsed message second. A proof that fails to
// come only costs the full matching, but one that comes where the filter matches would lose a
// result. The other tests check the facts the proof is built on: how listed charsets treat ASCII
// bytes, and which characters fold into ASCII letters. The tests share no state; each builds its
// messages anew.
class TestSearchAbsence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest pairs a test with its rows by name alone: the slot with "_data" added runs first and
    // fills the table. Rename both together, or the test runs without its columns and QFETCH
    // fails.
    void craftedMessages_data();
    void craftedMessages();
    void generatedMessages();
    void transparentCharsetsKeepAsciiBytes_data();
    void transparentCharsetsKeepAsciiBytes();
    void noSupplementaryCharacterFoldsIntoAscii();
};

namespace {

// Stops short of the blank line that ends a header, so each body in the table goes on with header
// fields and brings the blank line itself. It holds none of the words looked for, since the bytes
// test reads the header as well and would then give no proof.
const QByteArray head = "From: a@example.org\nSubject: a note\nMIME-Version: 1.0\n";

// What the search finds today: the form's body value through the filter's own matching,
// the message's whole text built.
bool fullMatch(const QByteArray &raw, const QString &value)
{
    // The form sets nothing but the body, so the verdict rests on the body clauses alone.
    SearchForm form;
    form.body = value;
    Filter filter(form);
    Message message(raw, nullptr, 0);
    return filter.consider(message, nullptr);
}

BodyWordAbsence absenceFor(const QString &value)
{
    // As the filter builds it: one word of each clause the form's value gives.
    BodyWordAbsence absence;
    // "quarterly figures" gives two finders and so two words. The filter wants every clause to
    // match, so one missing word is enough to prove the message out. The split knows nothing of
    // quotes, so this helper fits values without quoted phrases, as those in this file are.
    for (const QString &word : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        absence.addWord(CollapsedTextFinder(word).requiredWord());
    return absence;
}

// Ordered by cost: Bytes needs only the raw message, Parts needs it parsed, None leaves the
// question to the full matching. None does not mean that the word is there; the row "unknown
// charset" has no match and still expects None.
enum Proof { Bytes, Parts, None };

Proof proofFor(const QByteArray &raw, const QString &value)
{
    // The bytes are asked before a Message is made, so a result of Parts also says that the raw
    // bytes were not enough. The table uses this to pin which of the two tests settles a message.
    const BodyWordAbsence absence = absenceFor(value);
    if (absence.absentFromBytes(raw))
        return Bytes;
    Message message(raw, nullptr, 0);
    return absence.absentFromParts(message) ? Parts : None;
}

} // namespace

void TestSearchAbsence::initTestCase()
{
}

void TestSearchAbsence::craftedMessages_data()
{
    // "found" is the filter's verdict and "proof" the first test that rules the message out. The
    // two columns bind each other: a row with found true has to expect None, since any proof there
    // would drop a message the search should show.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("proof");

    // Ends with the blank line, so whatever is added after it is body text. Header fields for a
    // row go in front of it, as in "word only in the header".
    const QByteArray utf8 = "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n";
    QTest::newRow("plain text without the word") << utf8 + "the figures are in\n" << "quarterly" << false << int(Bytes);
    QTest::newRow("plain text with the word") << utf8 + "the Quarterly figures\n" << "quarterly" << true << int(None);
    QTest::newRow("upper-case value") << utf8 + "the quarterly figures\n" << "QUARTERLY" << true << int(None);
    QTest::newRow("no content header at all") << QByteArray("\nthe figures\n") << "quarterly" << false << int(Bytes);
    // The line end stays in the decoded text and keeps "quar" and "terly" apart. The soft break of
    // quoted-printable two rows on looks much the same in the bytes, but decoding removes it and
    // the word appears.
    QTest::newRow("word across a line end") << utf8 + "quar\nterly\n" << "quarterly" << false << int(Bytes);
    // The bytes test cannot tell a header from a body, so the X-Note field stops it. The parts
    // test looks at the body alone and gives the proof.
    QTest::newRow("word only in the header") << "X-Note: quarterly\n" + utf8 + "figures\n" << "quarterly" << false
                                             << int(Parts);
    QTest::newRow("soft line break of quoted-printable")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nquar=\nterly\n")
        << "quarterly" << true << int(None);
    // The escape leaves only "uarterly" readable in the bytes, so a plain search for the word
    // would wrongly call it absent. The encoding's name is also written in mixed case here.
    QTest::newRow("escaped letter of quoted-printable")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: Quoted-Printable\n\n=71uarterly\n")
        << "quarterly" << true << int(None);
    // Quoted-printable alone does not rule out a proof from the bytes: with the soft break taken
    // out the text reads "figures", which is still not the word.
    QTest::newRow("quoted-printable without the word")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\nfig=\nures\n")
        << "quarterly" << false << int(Bytes);
    // Only the second part is quoted-printable. Taking its soft break out joins "terly" to the
    // blank line before it, not to the "quar" of the first part, since a boundary and a header lie
    // between them.
    QTest::newRow("quoted-printable in one part, plain in another")
        << QByteArray("Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nquar\n"
                      "--m\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\n=\nterly\n--m--\n")
        << "quarterly" << false << int(Bytes);
    // Taking "=\n" out of the whole message joins the end of the first part to the boundary line
    // and gives "quar--m", the very value looked for. The bytes test therefore gives no proof;
    // within the parts the boundary is no text, and the absence shows.
    QTest::newRow("quoted-printable ending a part with a soft break")
        << QByteArray("Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n"
                      "Content-Transfer-Encoding: quoted-printable\n\nquar=\n--m\nContent-Type: text/plain\n\nterly\n--m--\n")
        << "quar--m" << false << int(Parts);
    // The word shows in no readable byte, yet decoding brings it out. Base64 text anywhere in a
    // message has to stop the bytes test.
    QTest::newRow("base64 text") << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\n"
                                               "cXVhcnRlcmx5\n")
                                 << "quarterly" << true << int(None);
    // The field's value stands on its continuation line. A look for the name and "base64" on one
    // line would miss it and prove a word absent that the decoded text holds.
    QTest::newRow("encoding folded onto a second line")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-Encoding:\n base64\n\ncXVhcnRlcmx5\n")
        << "quarterly" << true << int(None);
    QTest::newRow("encoding in mixed case")
        << QByteArray("cOnTeNt-TrAnSfEr-EnCoDiNg: BASE64\ncontent-type: TEXT/PLAIN\n\ncXVhcnRlcmx5\n")
        << "quarterly" << true << int(None);
    // Full matching still decodes this part, so the stray CR does not keep the parser from knowing
    // the field. The proof has to be as lenient as the parser in what it takes for an encoding
    // header.
    QTest::newRow("a CR inside the header name")
        << QByteArray("Content-Type: text/plain\nContent-Transfer-\rEncoding: base64\n\ncXVhcnRlcmx5\n")
        << "quarterly" << true << int(None);
    QTest::newRow("CR LF line ends")
        << QByteArray("Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\ncXVhcnRlcmx5\r\n")
        << "quarterly" << true << int(None);
    // The base64 stops the bytes test, but the part is no text and the body clause does not search
    // it. Knowing the type of each part is what makes the proof possible.
    QTest::newRow("base64 attachment holding the word")
        << QByteArray("Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nsee file\n"
                      "--m\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n"
                      "cXVhcnRlcmx5\n--m--\n")
        << "quarterly" << false << int(Parts);
    // The word stands in clear in the bytes, only in a part the body clause leaves out, so again
    // the parts have to decide.
    QTest::newRow("plain attachment of another kind holding the word")
        << QByteArray("Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nsee file\n"
                      "--m\nContent-Type: application/octet-stream\n\nquarterly\n--m--\n")
        << "quarterly" << false << int(Parts);
    QTest::newRow("attached message in base64")
        << QByteArray("Content-Type: multipart/mixed; boundary=m\n\n--m\nContent-Type: text/plain\n\nsee\n"
                      "--m\nContent-Type: message/rfc822\nContent-Transfer-Encoding: base64\n\n"
                      "U3ViamVjdDogeAoKcXVhcnRlcmx5Cg==\n--m--\n")
        << "quarterly" << true << int(None);
    // U+212A folds to "k" and U+017F to "s", so the text matches though the bytes hold no "kilo"
    // or "sun". For a word with one of these letters the bytes of the foreign character count as a
    // possible match.
    QTest::newRow("Kelvin sign for k") << utf8 + "\xe2\x84\xaailo\n" << "kilo" << true << int(None);
    QTest::newRow("Kelvin sign for K of the value") << utf8 + "\xe2\x84\xaailo\n" << "KILO" << true << int(None);
    QTest::newRow("long s for s") << utf8 + "\xc5\xbfun\n" << "sun" << true << int(None);
    // "sun" has no "k", so the Kelvin sign cannot stand for any of its letters and the bytes still
    // prove it absent.
    QTest::newRow("a Kelvin sign where the value has no k") << utf8 + "\xe2\x84\xaa figures\n" << "sun" << false
                                                             << int(Bytes);
    // In Latin-1 these two bytes are two separate characters and nothing matches. The test takes
    // them for a possible long s all the same and gives no proof, which costs a full matching but
    // loses nothing.
    QTest::newRow("the bytes of a long s in Latin-1")
        << QByteArray("Content-Type: text/plain; charset=iso-8859-1\n\n\xc5\xbfun\n") << "sun" << false << int(None);
    // Each letter has a zero byte before it, so the word is never a run of bytes. The charset has
    // to stop the proof, whatever the bytes seem to say.
    QTest::newRow("UTF-16 text") << QByteArray("Content-Type: text/plain; charset=utf-16\n\n")
                                        + QByteArray::fromHex("feff0071007500610072007400650072006c0079")
                                 << "quarterly" << true << int(None);
    // UTF-7 writes characters as runs of plain ASCII, so readable bytes may mean other text.
    // "found" comes from fullMatch() on the same message, so the row holds however the decoder
    // treats this charset, and what it pins is the missing proof.
    QTest::newRow("UTF-7 text") << QByteArray("Content-Type: text/plain; charset=utf-7\n\n+AHE-uarterly\n")
                                << "quarterly"
                                << fullMatch(head + "Content-Type: text/plain; charset=utf-7\n\n+AHE-uarterly\n",
                                             "quarterly")
                                << int(None);
    // This row and the ones after it, down to the second charset parameter, hide the charset from
    // a simple look at the header: behind a comment, in an encoded word, in an extended parameter,
    // across a fold, or after another charset. Where the proof cannot be sure which one the parser
    // takes, it must stand back.
    QTest::newRow("charset behind a comment")
        << QByteArray("Content-Type: text/plain; charset=(old)utf-7\n\n+AHE-uarterly\n") << "quarterly"
        << fullMatch(head + "Content-Type: text/plain; charset=(old)utf-7\n\n+AHE-uarterly\n", "quarterly")
        << int(None);
    QTest::newRow("charset in an encoded word")
        << QByteArray("Content-Type: =?us-ascii?q?text/plain=3B_charset=3Dutf-7?=\n\n+AHE-uarterly\n")
        << "quarterly"
        << fullMatch(head + "Content-Type: =?us-ascii?q?text/plain=3B_charset=3Dutf-7?=\n\n+AHE-uarterly\n",
                     "quarterly")
        << int(None);
    // The bytes test stops at the unusual spelling, while the parts test gets its charset from the
    // parsed message and can still decide.
    QTest::newRow("charset as an extended parameter")
        << QByteArray("Content-Type: text/plain; charset*=utf-7''\n\n+AHE-uarterly\n") << "quarterly"
        << fullMatch(head + "Content-Type: text/plain; charset*=utf-7''\n\n+AHE-uarterly\n", "quarterly")
        << int(Parts);
    QTest::newRow("charset folded inside quotes")
        << QByteArray("Content-Type: text/plain; charset=\"utf-\n 7\"\n\n+AHE-uarterly\n") << "quarterly"
        << fullMatch(head + "Content-Type: text/plain; charset=\"utf-\n 7\"\n\n+AHE-uarterly\n", "quarterly")
        << int(None);
    QTest::newRow("second charset parameter")
        << QByteArray("Content-Type: text/plain; charset=utf-8; charset=utf-7\n\n+AHE-uarterly\n") << "quarterly"
        << fullMatch(head + "Content-Type: text/plain; charset=utf-8; charset=utf-7\n\n+AHE-uarterly\n", "quarterly")
        << int(None);
    // Quotes and upper case are ordinary spellings and must not cost the proof, or much everyday
    // mail would go through the full matching.
    QTest::newRow("quoted upper-case charset")
        << QByteArray("Content-Type: text/plain; charset=\"UTF-8\"\n\nfigures\n") << "quarterly" << false
        << int(Bytes);
    // How the bytes of an unlisted charset read is not known, so neither test vouches for the
    // word's absence, although the full matching finds nothing.
    QTest::newRow("unknown charset") << QByteArray("Content-Type: text/plain; charset=x-unknown\n\nfigures\n")
                                     << "quarterly" << false << int(None);
    // The body clause matches the HTML source: an entity is not resolved, and in the row "HTML tag
    // inside the word" a tag still divides the word. The bytes can therefore be taken as they
    // stand.
    QTest::newRow("HTML entity for a letter")
        << QByteArray("Content-Type: text/html; charset=utf-8\n\n<p>&#113;uarterly</p>\n") << "quarterly" << false
        << int(Bytes);
    QTest::newRow("HTML with the word") << QByteArray("Content-Type: text/html\n\n<p>quarterly</p>\n") << "quarterly"
                                        << true << int(None);
    QTest::newRow("HTML tag inside the word")
        << QByteArray("Content-Type: text/html\n\n<p>quar<b>terly</b></p>\n") << "quarterly" << false << int(Bytes);
    // The full matching leaves the block out of the text, but both tests see the word in it. They
    // give no proof, which is the harmless way to differ.
    QTest::newRow("uuencoded block holding the word")
        << utf8 + "text\nbegin 644 x.txt\nquarterly\nend\nmore\n" << "quarterly" << false << int(None);
    QTest::newRow("alternative parts")
        << QByteArray("Content-Type: multipart/alternative; boundary=\"b\"\n\n--b\nContent-Type: text/plain; "
                      "charset=utf-8\n\nfigures\n--b\nContent-Type: text/html; charset=utf-8\n\n<p>figures</p>\n--b--\n")
        << "quarterly" << false << int(Bytes);
    QTest::newRow("several words, one missing") << utf8 + "the quarterly\n" << "quarterly figures" << false
                                                << int(Bytes);
    QTest::newRow("several words, all there") << utf8 + "figures quarterly\n" << "quarterly figures" << true
                                              << int(None);
    // A value with a letter outside ASCII gets no proof, present or absent, because its bytes
    // differ from one charset to the next.
    QTest::newRow("value outside ASCII") << utf8 + "caf\xc3\xa9\n" << u"caf\u00e9"_qs << true << int(None);
    QTest::newRow("value outside ASCII, absent") << utf8 + "figures\n" << u"caf\u00e9"_qs << false << int(None);
    QTest::newRow("punctuation and digits") << utf8 + "see w123.x\n" << "w123.x" << true << int(None);
    // The NUL is added as an array of its own because a string literal turned into a QByteArray
    // ends at its first NUL, which would drop the rest of the header and the body.
    QTest::newRow("a NUL in the charset")
        << QByteArray("Content-Type: text/plain; charset=utf-8") + QByteArray(1, '\0') + "x\n\nfigures\n"
        << "quarterly" << false
        << int(Parts);
}

void TestSearchAbsence::craftedMessages()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, value);
    QFETCH(bool, found);
    QFETCH(int, proof);
    const QByteArray raw = head + body;
    // The filter's verdict is checked first. If that has changed, the row stops here, and the
    // message speaks of the matching rather than of the proof.
    QCOMPARE(fullMatch(raw, value), found);
    QCOMPARE(int(proofFor(raw, value)), proof);
}

namespace {

// Messages made of the pieces the proof must see through, chosen at random.
QByteArray generatedMessage(QRandomGenerator &random)
{
    // Pieces that make a word only together with an odd one ("=71" "uarterly", the Kelvin
    // sign and "ilo", "quar" "=\n" "terly") are in the mix.
    static const char *const words[] = {"quarterly", "Quarterly", "QUARTERLY", "quar", "terly", "uarterly",
                                        "kilo", "ilo", "sun", "un", "figures", "w12", "x.y"};
    // Several pieces are halves: "=7" needs a following digit, and "=\n" is a soft break only in
    // quoted-printable. Lone bytes such as 0xFF are malformed in UTF-8, which the decoder has to
    // get through too.
    static const char *const odd[] = {"\xe2\x84\xaa", "\xc5\xbf", "\xc3\xa9", "\xff", "\x80", "\xef\xbb\xbf",
                                      "=", "=7", "=71", "=\n", "&#113;", "<b>", "\t", "\n", " ", "\r"};
    const auto text = [&] {
        QByteArray out;
        // From 0 to 11 pieces, so a text may be just its closing line end. A blank follows a piece
        // in half of the cases; in the other half two pieces touch and can form a word.
        const int pieces = int(random.bounded(12));
        for (int i = 0; i < pieces; ++i) {
            if (random.bounded(3) == 0)
                out += odd[random.bounded(int(sizeof odd / sizeof *odd))];
            else
                out += words[random.bounded(int(sizeof words / sizeof *words))];
            if (random.bounded(2) == 0)
                out += ' ';
        }
        return out + "\n";
    };
    static const char *const charsets[] = {"", "; charset=utf-8", "; charset=\"iso-8859-1\"", "; charset=utf-7",
                                           "; charset=windows-1252", "; charset=koi8-r", "; charset=utf-16",
                                           "; charset=(c)utf-8", "; charset=x-none"};
    static const char *const encodings[] = {"", "Content-Transfer-Encoding: 8bit\n",
                                            "Content-Transfer-Encoding: quoted-printable\n",
                                            "Content-Transfer-Encoding: base64\n",
                                            "Content-Transfer-Encoding:\n BASE64\n", "Content-Transfer-Encoding: x-uuencode\n"};
    static const char *const types[] = {"text/plain", "text/html", "application/octet-stream", "message/rfc822",
                                        "text/x-other"};
    const auto part = [&] {
        const int encoding = int(random.bounded(int(sizeof encodings / sizeof *encodings)));
        QByteArray body = text();
        // Entries 3 and 4 of encodings are the two base64 spellings, so these numbers must follow
        // any change in that list. The other encodings get the text as it is, which also gives
        // malformed quoted-printable.
        if (encoding == 3 || encoding == 4)
            body = body.toBase64() + "\n";
        return "Content-Type: " + QByteArray(types[random.bounded(int(sizeof types / sizeof *types))])
               + charsets[random.bounded(int(sizeof charsets / sizeof *charsets))] + "\n" + encodings[encoding]
               + "\n" + body;
    };
    // The text may hold line ends, and two in a row close the header early. What follows is then
    // body, a shape the proof has to bear as well.
    QByteArray raw = "From: a@example.org\nSubject: " + text();
    // One message in three is a single part whose fields simply go on with the message's own
    // header. The rest are multipart with one to three parts.
    if (random.bounded(3) == 0)
        return raw + part();
    raw += "Content-Type: multipart/mixed; boundary=z\n\n";
    const int parts = 1 + int(random.bounded(3));
    for (int i = 0; i < parts; ++i)
        raw += "--z\n" + part();
    return raw + "--z--\n";
}

} // namespace

// Messages built at random from the same traps: a proof of absence never stands where the
// full matching finds the value.
void TestSearchAbsence::generatedMessages()
{
    // The fixed seed makes a failing message come back on the next run of the same build.
    QRandomGenerator random(4711);
    const QString values[] = {QStringLiteral("quarterly"), QStringLiteral("KILO"), QStringLiteral("sun"),
                              QStringLiteral("quarterly figures"), QStringLiteral("x.y"), QStringLiteral("w12")};
    for (int i = 0; i < 2000; ++i) {
        const QByteArray raw = generatedMessage(random);
        for (const QString &value : values) {
            const BodyWordAbsence absence = absenceFor(value);
            // Made anew for each value, so nothing an earlier value left in it can affect this
            // one.
            Message message(raw, nullptr, 0);
            if (absence.absentFromBytes(raw) || absence.absentFromParts(message)) {
                // Only a proof is put to the test; its absence says nothing here, and the crafted
                // rows pin where one is due. The failure prints the message percent-encoded, with
                // blanks, line ends and header punctuation left readable.
                if (fullMatch(raw, value))
                    QFAIL(qPrintable(QStringLiteral("proved absent but found: %1 in\n%2")
                                         .arg(value, QString::fromLatin1(raw.toPercentEncoding(" \n=:;\"-/")))));
            }
        }
    }
}

void TestSearchAbsence::transparentCharsetsKeepAsciiBytes_data()
{
    QTest::addColumn<QString>("charset");
    for (const char *name : {"us-ascii", "utf-8", "iso-8859-1", "iso-8859-2", "iso-8859-3", "iso-8859-4",
                             "iso-8859-5", "iso-8859-6", "iso-8859-7", "iso-8859-8", "iso-8859-9", "iso-8859-10",
                             "iso-8859-13", "iso-8859-14", "iso-8859-15", "iso-8859-16", "windows-1250",
                             "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
                             "windows-1256", "windows-1257", "windows-1258", "koi8-r", "koi8-u", "UTF-8"})
        QTest::newRow(name) << QString::fromLatin1(name);
    QTest::newRow("not utf-7") << QStringLiteral("utf-7");
    QTest::newRow("not utf-16") << QStringLiteral("utf-16");
    // A common alias of a listed charset, yet not itself in the list. Such a name must give false,
    // which merely leaves the message to the full matching.
    QTest::newRow("not an alias") << QStringLiteral("latin1");
}

// What the proof relies on: in a listed charset every printable ASCII character of the text
// is the same byte of the message, and nothing else reads as one, folded or not.
void TestSearchAbsence::transparentCharsetsKeepAsciiBytes()
{
    QFETCH(QString, charset);
    const bool listed = BodyWordAbsence::isAsciiTransparentCharset(charset);
    QCOMPARE(listed, !charset.startsWith(QLatin1String("not")) && charset != QLatin1String("utf-7")
                         && charset != QLatin1String("utf-16") && charset != QLatin1String("latin1"));
    if (!listed)
        return;
    const auto printableAscii = [](char32_t c) { return c > 0x20 && c < 0x7F; };
    // Printable ASCII runs of a text, lower-cased. (Characters outside ASCII that fold to
    // an ASCII letter are looked for by their own bytes.)
    const auto runs = [&](const QString &text) {
        // Splits at anything that is not printable ASCII. "Ab c" gives "ab" at the blank and "c"
        // after the loop, which has to add the last run itself because nothing follows to end it.
        QList<QByteArray> found;
        QByteArray run;
        for (const QChar c : text) {
            if (printableAscii(c.unicode())) {
                run += char(c.toLower().unicode());
                continue;
            }
            if (!run.isEmpty())
                found.append(run);
            run.clear();
        }
        if (!run.isEmpty())
            found.append(run);
        return found;
    };
    QRandomGenerator random(99);
    for (int i = 0; i < 8000; ++i) {
        QByteArray bytes;
        const int size = 1 + int(random.bounded(12));
        // A third of the bytes are 0x80 to 0xFF and the rest "a" to "d", so high bytes often stand
        // right before ASCII ones, where a decoder that takes several bytes for a character could
        // swallow or change them.
        for (int j = 0; j < size; ++j)
            bytes += char(random.bounded(3) == 0 ? 0x80 + random.bounded(128) : 'a' + random.bounded(4));
        const std::optional<QString> text = decodeCharset(bytes, charset);
        QVERIFY(text);
        // runs() lower-cases the text, so the bytes have to be lower-cased too before the two are
        // compared.
        const QByteArray lowered = bytes.toLower();
        for (const QByteArray &run : runs(*text)) {
            // Printable ASCII of the text only ever comes from the same bytes.
            if (!lowered.contains(run))
                QFAIL(qPrintable(QStringLiteral("%1: %2 reads as %3").arg(charset, QString::fromLatin1(bytes.toHex()),
                                                                          QString::fromLatin1(run))));
        }
    }
    for (int byte = 0; byte < 256; ++byte) {
        const std::optional<QString> text = decodeCharset(QByteArray(1, char(byte)), charset);
        QVERIFY(text);
        // The random strings show only that no ASCII is made up; this shows that none is lost,
        // since each of the 128 ASCII bytes, controls included, must decode to itself.
        if (byte < 0x80) {
            QCOMPARE(*text, QString(QChar(byte)));
        } else {
            // Case folding reaches further than lower-casing: U+017F stays itself in lower case
            // but folds to "s". No high byte alone may give a character that folds into printable
            // ASCII.
            for (const uint c : text->toUcs4())
                QVERIFY(!printableAscii(QChar::toCaseFolded(char32_t(c))));
        }
    }
}

// Goes through all 1,048,576 code points above the BMP. The answer comes from Qt's Unicode tables,
// so a Qt with new folding data would show the change here.
void TestSearchAbsence::noSupplementaryCharacterFoldsIntoAscii()
{
    // The look for characters that fold into a word's letters stops at the Basic
    // Multilingual Plane; one above it would be a body match the bytes test never sees.
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        if (QChar::toCaseFolded(c) < 0x80)
            QFAIL(qPrintable(QString::number(uint(c), 16) + QLatin1String(" folds into ASCII")));
    }
}

QTEST_MAIN(TestSearchAbsence)
#include "tst_searchabsence.moc"
