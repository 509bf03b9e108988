#include "toolkit/platform/soundplayback.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace {

std::function<void(const QString &)> &samplePlayer()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

void setSamplePlayerForTesting(std::function<void(const QString &)> player)
{
    samplePlayer() = std::move(player);
}

void playSample(const QString &path)
{
    if (path.isEmpty())
        return;
    if (samplePlayer()) {
        samplePlayer()(path);
        return;
    }
    if (!QCoreApplication::instance())
        return;
    // One effect for the run, owned by the application: playback goes on after this call
    // returns, and a new sample simply replaces the one playing.
    static QPointer<QSoundEffect> effect;
    if (!effect)
        effect = new QSoundEffect(QCoreApplication::instance());
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}
