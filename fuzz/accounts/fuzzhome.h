#pragma once

// The accounts targets read and write real files: a private configuration directory for
// the whole run, and a prompt service that answers every question as closed.
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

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
    static QTemporaryDir home;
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
