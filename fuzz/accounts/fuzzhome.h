#pragma once

// The accounts targets read and write real files: a private configuration directory for
// the whole run, and a prompt service that answers every question as closed. The store
// files are written safely, each write synced to the disk twice (file and directory); on a
// disk that is some 12 ms a write, a few writes an input, and the target ran at tens of
// inputs a second. In memory (/dev/shm, where there is one) a sync costs nothing, and
// what the target checks, the files' bytes, is the same.
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace fuzzhome {

class ClosedPrompts : public PromptService
{
public:
    PromptAnswer answer(const PromptRequest &) override { return PromptAnswer(); }
};

inline void enter()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    static QTemporaryDir home(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                  ? QStringLiteral("/dev/shm/sorvelle-fuzz-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/sorvelle-fuzz-XXXXXX"));
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    static ClosedPrompts prompts;
    setPromptService(&prompts);
    setMessageHandler([](QWidget *, int, const QString &) {});
    Config::resetToDefaults();
    createConfigDirectories();
}

} // namespace fuzzhome
