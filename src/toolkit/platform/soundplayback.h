#pragma once

#include <QString>

#include <functional>

// Plays a sound file (WAV) without waiting for it; an empty path does nothing. A missing
// file or a machine without audio output plays nothing and reports nothing.
void playSample(const QString &path);

// Tests receive the paths that would be played instead; an empty hook restores playback.
void setSamplePlayerForTesting(std::function<void(const QString &)> player);
