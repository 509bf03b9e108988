#include "toolkit/settings/config.h"
#include "viewer/texttohtml.h"

#include "cputimer.h"
#include <QTest>

#include <limits>

namespace {

const QString plainHead = QStringLiteral("<body bgcolor=#ffffff text=#000000 link=#000000><p>");
const QString end = QStringLiteral("<br>&nbsp;</p></body>");
const QChar nbsp(0x00a0);

} // namespace

class TestTextToHtml : public QObject
{
    Q_OBJECT

private slots:
    void init() { Config::resetToDefaults(); }

    void render_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("body"); // between the body header and the end
        QTest::newRow("empty") << "" << false << 80 << "";
        QTest::newRow("escapes") << "a<b&c\n" << false << 80 << QStringLiteral("a&lt;b&amp;c") + nbsp + "<br>\n";
        QTest::newRow("tab at column 3") << "abc\tX" << false << 80 << QStringLiteral("abc") + QString(5, nbsp) + "X";
        QTest::newRow("wrap after blank") << "abcd efghijklmn" << true << 10
                                          << QStringLiteral("abcd") + nbsp + "<br>\nefghijklmn";
        QTest::newRow("hard wrap") << QString(25, u'x') << true << 10
                                   << QString(10, u'x') + "<br>\n" + QString(10, u'x') + "<br>\n" + QString(5, u'x');
        QTest::newRow("quote colour black without colours") << "> q" << false << 80
                                                             << QStringLiteral("<font color=#000000>&gt;") + nbsp + "q</font>";
        QTest::newRow("no anchors without colours") << "http://a.example/" << false << 80 << "http://a.example/";
    }

    void render()
    {
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(int, width);
        QFETCH(QString, body);
        QCOMPARE(textToHtml(text, false, wrap, width), plainHead + body + end);
    }

    void coloursAndSignature()
    {
        const QString html = textToHtml(QStringLiteral("hi\n> q\n-- \n> after\n"), true, false, 80);
        QVERIFY(html.startsWith(QStringLiteral("<body bgcolor=#ffffff text=#000000 link=#0000ff><p>")));
        QVERIFY(html.contains(QStringLiteral("hi") + nbsp + "<br>\n<font color=#00007f>&gt;"));
        QVERIFY(html.contains(QStringLiteral("<font color=#7f7f7f>--") + nbsp + nbsp + "</font><br>\n"));
        QVERIFY(html.contains(QStringLiteral("<font color=#7f7f7f>&gt;") + nbsp + "after"));
    }

    void linkEscaped()
    {
        const QString html = textToHtml(QStringLiteral("see http://a.example/?x=1&y=2 now"), true, false, 80);
        QVERIFY2(html.contains(QStringLiteral("see") + nbsp + "<a href=\"http://a.example/?x=1&amp;y=2\">"
                                              "http://a.example/?x=1&amp;y=2</a>" + nbsp + "now"),
                 qPrintable(html));
        const QString www = textToHtml(QStringLiteral("www.a.example"), true, false, 80);
        QVERIFY(www.contains(QStringLiteral("<a href=\"http://www.a.example\">www.a.example</a>")));
    }

    void wrappedQuoteKeepsColour()
    {
        const QString html = textToHtml(QStringLiteral("> aaaa bbbbbbbb"), true, true, 10);
        QVERIFY2(html.contains(QStringLiteral("</font><br>\n<font color=#00007f>bbbbbbbb")), qPrintable(html));
    }

    void linearInSize()
    {
        // Rendering a large text stays linear: no quadratic scan for links. Compared with a
        // quarter of the text (best of three each, so a loaded machine does not decide it): a
        // quadratic renderer takes sixteen times as long, a linear one four.
        const auto bestTime = [](int lines) {
            QString text;
            for (int i = 0; i < lines; ++i)
                text += QStringLiteral("> some quoted words and http://a.example/%1 here\n").arg(i);
            qint64 best = std::numeric_limits<qint64>::max();
            for (int round = 0; round < 3; ++round) {
                ThreadCpuTimer timer;
                timer.start();
                const QString html = textToHtml(text, true, true, 80);
                best = qMin(best, qMax<qint64>(timer.nsecsElapsed(), 1));
                if (html.size() <= text.size())
                    return qint64(-1);
            }
            return best;
        };
        const qint64 small = bestTime(5000);
        const qint64 large = bestTime(20000);
        QVERIFY(small > 0 && large > 0);
        QVERIFY2(large < small * 9, qPrintable(QStringLiteral("%1 ns for 5000 lines, %2 ns for 20000")
                                                   .arg(small).arg(large)));
    }
};

QTEST_MAIN(TestTextToHtml)
#include "tst_texttohtml.moc"
