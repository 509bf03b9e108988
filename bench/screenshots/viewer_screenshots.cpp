// Run by hand under Xvfb (see bench/README and viewer_screenshots.sh): saves pictures of
// stand-alone message windows on a plain, an HTML, a quoted, a signed and an
// attachment-laden message.
//
//   viewer_screenshots <output directory>
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "viewer/messageviewer.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Feeds raw message texts straight to message windows, with no store or groups involved. samples()
// pairs each text with the name of its picture, and main() shows them one after another, each in a
// window of its own. This shared start of the header ends after the Date line without an empty
// line, so each sample can add header lines before its body.
const char *const header = "From: Jane Doe <jane@example.org>\nTo: joe@example.net\n"
                           "Date: Tue, 15 Dec 2026 10:00:00 +0000\n";

struct Sample
{
    const char *file;
    QByteArray raw;
};

// Each text closes the header with an empty line of its own. In the last one every part opens with
// --B and the closing --B-- ends the message.
QList<Sample> samples()
{
    // A QByteArray, because + cannot join two plain C strings.
    const QByteArray h = header;
    return {
        {"plain.png", h + "Subject: Plain\n\nHello Joe,\n\nsee http://www.example.org/ for the plans.\n\n-- \nJane\n"},
        {"html.png", h + "Subject: HTML\nMIME-Version: 1.0\nContent-Type: text/html\n\n"
                         "<h2>Newsletter</h2><p>Some <b>bold</b> text and a <a href=\"http://a.example/\">link</a>."
                         "<img src=\"http://www.example.org/track.png\"></p>\n"},
        {"quoted.png", h + "Subject: Re: Plans\n\nJoe wrote:\n> Shall we meet?\n> > Earlier: maybe Tuesday\n"
                           "> > > and even earlier\n\nYes, at noon.\n\n-- \nJane\n"},
        {"signed.png", h + "Subject: Signed\n\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n"
                           "Signed text.\n-----BEGIN PGP SIGNATURE-----\n\niQ==\n-----END PGP SIGNATURE-----\n"},
        {"attachments.png", h + "Subject: Files\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"B\"\n\n"
                                "--B\nContent-Type: text/plain\n\nThree files attached.\n"
                                "--B\nContent-Type: application/pdf; name=\"report.pdf\"\n\nx\n"
                                "--B\nContent-Type: image/png; name=\"photo.png\"\n\nx\n"
                                "--B\nContent-Type: text/plain; name=\"notes.txt\"\n\nnotes\n--B--\n"},
    };
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Has to precede the application and the settings, so that the user's own configuration is
    // neither read nor changed.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    QApplication app(argc, argv);
    // Checked after QApplication has removed its own options from argc, so only this program's
    // arguments are counted.
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_screenshots <output directory>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    Config::resetToDefaults();
    // The HTML sample names a remote image; with fetching off, the picture does not depend on the
    // network.
    Config::setBool(ConfigKey::DisableImageFetches, true);
    // The strip's buttons and the PGP state show the program's pictures, as at start-up.
    initImages();
    for (const Sample &sample : samples()) {
        // A new window per sample, destroyed at the end of the round, so nothing from the previous
        // message can show.
        MessageViewer viewer(nullptr, false, nullptr);
        viewer.resize(800, 600);
        viewer.show();
        viewer.showMessage(Message(sample.raw), true, nullptr);
        // Showing a message may take several rounds of events, as one handler posts work for the
        // next.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        const QString path = out + QLatin1Char('/') + QLatin1String(sample.file);
        // A failed save is reported and the remaining samples are still taken.
        if (!viewer.grab().save(path))
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    }
    return 0;
}
