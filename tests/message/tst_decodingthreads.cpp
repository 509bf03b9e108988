/*
 * Checks that charsets in headers, file names and part bodies decode alike on six threads at once
 * and on one thread alone. samples() builds a fixed list of raw messages, and decoded() flattens
 * what one of them decodes to into a string list that can be compared whole. The worker threads
 * only fill tables; the main thread joins them, decodes the same messages itself, and does all the
 * comparing, first with the tables and then with literal text.
 */
#include "message/message.h"
#include "message/mimestructure.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

// Headers, parameters and parts are decoded off the window's thread too (the text index's
// worker): decoding the same messages on several threads at once must give each the answer
// one thread alone gives.
class TestDecodingThreads : public QObject
{
    Q_OBJECT

private slots:
    void sameAnswerOnEveryThread();
};

namespace {

struct Sample
{
    QByteArray raw;
    // A null string means the subject is not compared, as for the message with the unknown
    // charset.
    QString subject;
};

// partHeaders must end in a newline: the one added after it then makes the empty line between the
// part's headers and its body.
QByteArray multipart(const QByteArray &subject, const QByteArray &partHeaders, const QByteArray &body)
{
    return "From: =?ISO-8859-1?Q?J=F6rg?= <j@example.org>\n"
           "To: =?koi8-r?B?8NLJ18XU?= <p@example.org>\n"
           "Subject: " + subject + "\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/mixed; boundary=\"b\"\n\n"
           "--b\n" + partHeaders + "\n" + body + "\n--b\n"
           "Content-Type: text/plain; charset=Windows-1252\n"
           "Content-Disposition: attachment; filename*=iso-8859-2''%BF%F3%B3%E6.txt\n\n"
           "Caf\xe9 \x80\n--b--\n";
}

// The order matters, because the last checks of the test pick messages by index.
QList<Sample> samples()
{
    return {
        {multipart("=?ISO-8859-1?Q?Caf=E9?=", "Content-Type: text/plain; charset=KOI8-R\n"
                                              "Content-Transfer-Encoding: quoted-printable\n",
                   "=F0=D2=C9=D7=C5=D4"),
         QStringLiteral("Café")},
        {multipart("=?utf-8?B?5pel5pys?=", "Content-Type: text/plain; charset=shift_jis\n",
                   "\x93\xfa\x96\x7b\x8c\xea"),
         QStringLiteral("日本")},
        {multipart("=?Shift_JIS?Q?=93=FA=96=7B=8C=EA?=", "Content-Type: text/plain; charset=big5\n",
                   "\xa4\xa4\xa4\xe5"),
         QStringLiteral("日本語")},
        {multipart("=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?= =?windows-1252?Q?=80?=",
                   "Content-Type: text/plain; charset=iso-2022-jp\n",
                   "\x1b\x24\x42\x46\x7c\x4b\x5c\x38\x6c\x1b\x28\x42"),
         QStringLiteral("Привет€")},
        {multipart("=?BIG5?B?pKSk5Q==?=", "Content-Type: text/plain; charset=utf-16\n"
                                         "Content-Transfer-Encoding: base64\n",
                   "/v9l5Wcs"),
         QStringLiteral("中文")},
        // A charset no codec knows is looked up (and remembered as missing) as well.
        {multipart("=?x-no-such-charset?Q?abc?= =?EUC-KR?Q?=C7=D1?=",
                   "Content-Type: text/plain; charset=x-no-such-charset\n", "plain"),
         QString()},
    };
}

// Everything of the message that goes through a charset.
QStringList decoded(const QByteArray &raw)
{
    Message message(raw);
    // Subject must stay first, as the test reads it with constFirst(). Three strings per part
    // follow the headers: name, charset and text.
    QStringList out{message.header(QStringLiteral("Subject")), message.header(QStringLiteral("From")),
                    message.header(QStringLiteral("To"))};
    if (!message.parseMIME(false, false) || !message.mimeStructure())
        return out << QStringLiteral("(no structure)");
    const MIMEStructure *mime = message.mimeStructure();
    for (int number = 1; number <= int(mime->parts.size()); ++number) {
        const MIMEPart part = mime->part(number);
        out << part.name << part.charset << MIMEStructure::partText(mime->parsedContent, part, true);
    }
    return out;
}

} // namespace

void TestDecodingThreads::sameAnswerOnEveryThread()
{
    const QList<Sample> all = samples();
    // The threads run first, so that they are the first to ask for each charset. Each starts
    // at another message, so that they ask for different charsets at once.
    constexpr int threadCount = 6;
    constexpr int rounds = 100;
    std::atomic<int> ready{0};
    // Both vectors have their full size before a thread starts, and each thread writes only to
    // element t, so no lock is needed.
    std::vector<std::vector<QStringList>> answers(threadCount, std::vector<QStringList>(size_t(all.size())));
    std::vector<QString> mismatch(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            // Holds each thread until all six are running; otherwise the first could be done with
            // its lookups before the last one starts.
            while (ready.load() < threadCount) {
            }
            std::vector<QStringList> &own = answers[size_t(t)];
            for (int round = 0; round < rounds && mismatch[size_t(t)].isEmpty(); ++round) {
                for (qsizetype k = 0; k < all.size(); ++k) {
                    // With six messages, thread 2 takes 2, 3, 4, 5, 0, 1 in round 0 and starts at
                    // 3 in round 1.
                    const size_t i = size_t((k + t + round) % all.size());
                    const QStringList got = decoded(all.at(qsizetype(i)).raw);
                    if (round == 0) {
                        own[i] = got;
                    } else if (got != own[i]) {
                        // The text is kept for the main thread to report. It is never empty, so it
                        // also ends the loop over the rounds.
                        mismatch[size_t(t)] = QStringLiteral("message %1: %2").arg(i).arg(got.join(QLatin1Char('|')));
                        break;
                    }
                }
            }
        });
    }
    // All threads are joined before the first check, since a failing check returns from the
    // function and destroying a joinable std::thread terminates the program.
    for (std::thread &thread : threads)
        thread.join();
    for (const QString &found : mismatch)
        QVERIFY2(found.isEmpty(), qPrintable(found));

    for (qsizetype i = 0; i < all.size(); ++i) {
        const QStringList expected = decoded(all.at(i).raw);
        if (!all.at(i).subject.isNull())
            QCOMPARE(expected.constFirst(), all.at(i).subject);
        for (int t = 0; t < threadCount; ++t)
            QCOMPARE(answers[size_t(t)][size_t(i)], expected);
    }
    // The one-thread answers themselves, where a part or a parameter goes through a charset.
    const auto holds = [&all](qsizetype i, const QString &text) {
        return decoded(all.at(i).raw).join(QLatin1Char('|')).contains(text);
    };
    // The bar after the To address is followed by the first part's name, which is empty, so the
    // next check starts with the bar before the charset.
    QVERIFY(holds(0, QStringLiteral("Café|Jörg <j@example.org>|Привет <p@example.org>|")));
    QVERIFY(holds(0, QStringLiteral("|KOI8-R|Привет")));
    QVERIFY(holds(0, QStringLiteral("|żółć.txt|Windows-1252|Café €")));
    QVERIFY(holds(1, QStringLiteral("|日本語")));
    QVERIFY(holds(2, QStringLiteral("|中文")));
    QVERIFY(holds(3, QStringLiteral("|日本語")));
    QVERIFY(holds(4, QStringLiteral("|日本")));
}

QTEST_GUILESS_MAIN(TestDecodingThreads)
#include "tst_decodingthreads.moc"
