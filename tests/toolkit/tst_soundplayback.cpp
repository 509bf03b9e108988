/*
 * Checks that playSample ignores an empty path and that missing or malformed files do no harm. The
 * first test records paths through a replacement player; the others use the regular one.
 */
#include "toolkit/platform/soundplayback.h"

#include "testenvironment.h"

#include <QTest>

class SoundPlaybackTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyPathPlaysNothing();
    void missingFileDoesNotCrash();
    void garbageFileDoesNotCrash();

private:
    TestEnvironment env;
};

void SoundPlaybackTest::emptyPathPlaysNothing()
{
    QStringList played;
    setSamplePlayerForTesting([&played](const QString &path) { played.append(path); });
    // The empty path must not reach the player; the real path after it shows that the recorder
    // works.
    playSample(QString());
    playSample(QStringLiteral("/sounds/chime.wav"));
    // The lambda refers to the local list, so it has to be removed before this function returns.
    setSamplePlayerForTesting({});
    QCOMPARE(played, QStringList{QStringLiteral("/sounds/chime.wav")});
}

void SoundPlaybackTest::missingFileDoesNotCrash()
{
    playSample(env.root() + QStringLiteral("/missing.wav"));
    playSample(env.root() + QStringLiteral("/missing-too.wav"));
    // Runs the event loop for a while, so that trouble arising after playSample has returned still
    // shows up within this test.
    QTest::qWait(200);
}

void SoundPlaybackTest::garbageFileDoesNotCrash()
{
    const QString path = env.root() + QStringLiteral("/not-a-sound.wav");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The length is explicit because the text contains zero bytes, at which a plain string would
    // end: 4 + 4 + 4 + 12 = 24.
    file.write("RIFF\x10\x00\x00\x00WAVEjunkjunkjunk", 24);
    file.close();
    playSample(path);
    QTest::qWait(200);
}

QTEST_GUILESS_MAIN(SoundPlaybackTest)
#include "tst_soundplayback.moc"
