// Times the compose window's assembly of a mail carrying a 50 MB binary and a 20 MB
// message/rfc822 attachment against base64-encoding the same bytes alone; the target is at
// most 1.5 times that. Run by hand (see README); the data are seeded, so runs compare.
#include "benchhome.h"

#include "compose/sendattachment_p.h"
#include "compose/sendwindow.h"
#include "message/transferencoding.h"
#include "toolkit/settings/config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSplitter>

#include <cstdio>
#include <cstdlib>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Fills whole 32-bit words, so size has to be a multiple of four; with any other size the last
// bytes would stay uninitialized. The same seed gives the same bytes.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// A forwarded message of text lines with CR LF ends, as message files on disk often have.
QByteArray messageFile(qsizetype size)
{
    // Whole lines are added until size is reached, so the result can exceed it by part of one
    // line.
    QByteArray bytes = "From: Bench <bench@example.org>\r\nSubject: Forwarded\r\n\r\n";
    int line = 0;
    while (bytes.size() < size)
        bytes += "Line " + QByteArray::number(++line) + " of the forwarded message, with some words.\r\n";
    return bytes;
}

// Returns the shortest round, the one least disturbed by other work. It needs at least one round,
// or the starting value of 1e9 comes back.
template<class Run>
double bestSeconds(int rounds, Run run)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = qMin(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    enterBenchHome();
    // Qt picks its platform when the application object is built, so this has to precede it. The
    // offscreen platform lets the window exist without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Config::resetToDefaults();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;

    const QString binaryPath = benchHome().filePath(QStringLiteral("data.bin"));
    const QString messagePath = benchHome().filePath(QStringLiteral("forward.eml"));
    if (!writeFile(binaryPath, randomBytes(50 * 1024 * 1024, 7)) || !writeFile(messagePath, messageFile(20 * 1024 * 1024))) {
        std::fprintf(stderr, "cannot write the attachment files\n");
        return 1;
    }

    qsizetype encodedSize = 0;
    // This is the yardstick: both files are read and encoded inside the timing, and the assembly
    // below works from the same two paths.
    const double base64 = bestSeconds(rounds, [&] {
        encodedSize = encodeBase64File(binaryPath, nullptr).size() + encodeBase64File(messagePath, nullptr).size();
    });

    // The window and its attachments are made once, outside the timing, so only the building of
    // the mail is measured.
    SendWindow window(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
    SendWindowAttachmentView *view = window.attachments().ensureView();
    new SendAttachmentItem(view,
                           new SendAttachment(QStringLiteral("data.bin"), QStringLiteral("application/octet-stream"),
                                              binaryPath, nullptr),
                           nullptr);
    new SendAttachmentItem(view,
                           new SendAttachment(QStringLiteral("forward.eml"), QStringLiteral("message/rfc822"),
                                              messagePath, nullptr),
                           nullptr);
    qsizetype builtSize = 0;
    // The text part is rebuilt in each round together with the body that takes it in, so both
    // count towards the ratio.
    const double assembly = bestSeconds(rounds, [&] {
        const QByteArray text = window.buildTextPart("Two attachments follow.\n", QByteArray(), false,
                                                     QStringLiteral("us-ascii"), false);
        builtSize = window.buildMimeBody(text, QStringLiteral("us-ascii")).size();
    });

    // Where the assembly's time goes beyond the encoders.
    const SendAttachment binary(QStringLiteral("data.bin"), QStringLiteral("application/octet-stream"), binaryPath, nullptr);
    const SendAttachment forwarded(QStringLiteral("forward.eml"), QStringLiteral("message/rfc822"), messagePath, nullptr);
    // These outlive their timed runs because the scan further down searches them, so both
    // encodings have to run first.
    QByteArray encoded;
    QByteArray eightBit;
    const double binaryBase64 = bestSeconds(rounds, [&] { encoded = binary.encodeBase64(nullptr); });
    const double messageEightBit = bestSeconds(rounds, [&] { eightBit = forwarded.encode8bit(nullptr); });
    // Neither text contains the string: base64 has no hyphen, and the generated lines do not hold
    // it either. So the first search fails, the second one runs too, and both texts are read to
    // their ends. The volatile result keeps the compiler from dropping the search.
    const double scan = bestSeconds(rounds, [&] {
        volatile bool found = encoded.contains("--1804289383--846930886--1681692777")
                              || eightBit.contains("--1804289383--846930886--1681692777");
        (void)found;
    });
    std::printf("parts: base64 of the binary %.3f s, 8bit of the message %.3f s, boundary scan %.3f s\n",
                binaryBase64, messageEightBit, scan);

    // A yardstick of 0.20 s and an assembly of 0.28 s give 1.40, which meets the target and exits
    // with 0. At 0.32 s the ratio is 1.60 and the exit code 2, while 1 means that the files could
    // not be written.
    const double ratio = assembly / base64;
    std::printf("base64 of both files (read and encode): %.3f s, %lld bytes\n", base64, qlonglong(encodedSize));
    std::printf("assembled mail: %.3f s, %lld bytes\n", assembly, qlonglong(builtSize));
    std::printf("ratio %.2f (target at most 1.5): %s\n", ratio, ratio <= 1.5 ? "met" : "MISSED");
    return ratio <= 1.5 ? 0 : 2;
}
