/*
 * Checks three text helpers with table-driven cases: escaping plain text for HTML, turning one
 * entity into its character, and reducing HTML to plain text. QTest runs a _data slot first, then
 * the slot of the same name once per row, which picks up that row's columns by name. The rows
 * share no state, so their order does not matter.
 */
#include "toolkit/util/html.h"

#include <QTest>

class TestHtml : public QObject
{
    Q_OBJECT
private slots:
    void escapeHtml_data();
    void escapeHtml();
    void decodeEntity_data();
    void decodeEntity();
    void stripHtml_data();
    void stripHtml();
};

void TestHtml::escapeHtml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("ampersand first") << "a&lt;b" << "a&amp;lt;b";
    // Were & replaced after <, the fresh "&lt;" would become "&amp;lt;" and this row would fail.
    QTest::newRow("tags") << "<b>x</b>" << "&lt;b&gt;x&lt;/b&gt;";
    QTest::newRow("quotes stay") << "\"'" << "\"'";
}

void TestHtml::escapeHtml()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    // The :: is needed because the slot's own name hides the function under test inside the class.
    QCOMPARE(::escapeHtml(text), escaped);
}

void TestHtml::decodeEntity_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("character");

    const QString euro = QString(QChar(8364));
    QTest::newRow("euro bare") << "euro" << euro;
    QTest::newRow("euro with & and ;") << "&euro;" << euro;
    QTest::newRow("euro with & only") << "&euro" << euro;
    QTest::newRow("euro decimal") << "&#8364;" << euro;
    // Entity names are case-sensitive: "euro" is known, "Euro" is not, and an unknown name gives
    // an empty string.
    QTest::newRow("Euro capital") << "&Euro;" << "";
    QTest::newRow("unknown") << "&bogus;" << "";
    QTest::newRow("zero") << "&#0;" << "";
    // Hexadecimal 20AC is 8364, the same euro sign, but just the decimal form is decoded.
    QTest::newRow("not a number") << "&#x20AC;" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("negative") << "&#-5;" << "";
    // 55296 is 0xD800, the first surrogate, which is no character by itself.
    QTest::newRow("surrogate half") << "&#55296;" << "";
    // 1114112 is 0x110000, one past the last code point.
    QTest::newRow("beyond Unicode") << "&#1114112;" << "";
    // 128512 is above 65535, so the result must be a pair of QChars; a single one cannot hold it.
    QTest::newRow("astral decimal") << "&#128512;" << QString::fromUtf8("\U0001F600");
    // One from each block of the table, at its ends.
    QTest::newRow("nbsp") << "nbsp" << QString(QChar(160));
    QTest::newRow("Aacute") << "Aacute" << QString(QChar(193));
    QTest::newRow("times") << "times" << QString(QChar(215));
    QTest::newRow("yuml") << "yuml" << QString(QChar(255));
    QTest::newRow("Yuml") << "Yuml" << QString(QChar(376));
    QTest::newRow("quot") << "quot" << "\"";
    QTest::newRow("amp") << "amp" << "&";
    QTest::newRow("lt") << "lt" << "<";
    QTest::newRow("gt") << "gt" << ">";
    QTest::newRow("fnof") << "fnof" << QString(QChar(402));
    QTest::newRow("Omega") << "Omega" << QString(QChar(937));
    QTest::newRow("sigmaf") << "sigmaf" << QString(QChar(962));
    QTest::newRow("piv") << "piv" << QString(QChar(982));
    QTest::newRow("thinsp") << "thinsp" << QString(QChar(8201));
    QTest::newRow("rsaquo") << "rsaquo" << QString(QChar(8250));
    QTest::newRow("image") << "image" << QString(QChar(8465));
    QTest::newRow("alefsym") << "alefsym" << QString(QChar(8501));
    QTest::newRow("hArr") << "hArr" << QString(QChar(8660));
    QTest::newRow("harr") << "harr" << QString(QChar(8596));
    QTest::newRow("sdot") << "sdot" << QString(QChar(8901));
    QTest::newRow("rang") << "rang" << QString(QChar(9002));
    QTest::newRow("diams") << "diams" << QString(QChar(9830));
}

void TestHtml::decodeEntity()
{
    QFETCH(QString, entity);
    QFETCH(QString, character);
    QCOMPARE(decodeHtmlEntity(entity), character);
}

void TestHtml::stripHtml_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("tags dropped") << "<a href=\"x\">link</a> text" << "link text";
    QTest::newRow("amp") << "Tom &amp; Jerry" << "Tom & Jerry";
    QTest::newRow("decimal reference") << "5 &#8364;" << QString::fromUtf8("5 €");
    QTest::newRow("unknown entity") << "a&zzz;b" << "ab";
    // With no semicolon to end the entity, everything from the ampersand on is dropped, the later
    // bold text included.
    QTest::newRow("ampersand without semicolon") << "AT&T rocks <b>now</b>" << "AT";
    QTest::newRow("unterminated tag") << "before<b after" << "before";
    QTest::newRow("gt alone stays") << "a > b" << "a > b";
    QTest::newRow("empty") << "" << "";
}

void TestHtml::stripHtml()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(::stripHtml(html), text);
}

QTEST_GUILESS_MAIN(TestHtml)
#include "tst_html.moc"
