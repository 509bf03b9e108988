#include "compose/templatesregistration.h"

#include "app/mainwindowhooks.h"
#include "compose/spell.h"
#include "compose/spellchecker.h"
#include "compose/templateexpansion.h"
#include "compose/templatemanager.h"
#include "compose/templates.h"
#include "filters/filtershooks.h"
#include "folders/folderhooks.h"
#include "message/message.h"
#include "toolkit/util/lifecycle.h"
#include "viewer/messageedit.h"
#include "viewer/viewerports.h"

namespace {

class EditorSpellChecking final : public SpellChecking
{
public:
    void runSpellChecker(MessageEdit *editor, bool fromCursor) override
    {
        ::runSpellChecker(editor, fromCursor);
    }
};

} // namespace

SpellChecking &spellCheckingForEditor()
{
    static EditorSpellChecking checking;
    return checking;
}

void registerTemplatesAndSpelling()
{
    MainWindowHooks &window = mainWindowHooks();
    window.fillTemplatesMenu = [](QMenu *menu) { fillTemplatesMenu(menu, nullptr); };
    window.showTemplateManager = [](QWidget *parent) { showTemplateManager(parent); };
    window.newMessageFromTemplate = [](const QString &name, Message *out) {
        if (!templateExists(name))
            return false;
        *out = newMessageFromTemplate(name);
        return true;
    };

    // A template removed since its menu was shown answers nothing rather than an empty
    // message.
    folderHooks().expandTemplate = [](const QString &name, const Message &message, Message *out) {
        if (!templateExists(name))
            return false;
        *out = expandTemplate(name, message);
        return true;
    };
    filterHooks().expandTemplate = [](const QString &name, const Message &message) {
        return templateExists(name) ? expandTemplateBytes(readTemplate(name), message) : QByteArray();
    };

    lifecycle().setQuitStep(QuitStep::SpellingWords, QStringLiteral("spelling words"),
                            [] { spellDictionary.saveUserWords(); });
}
