#include "compose/templatesregistration.h"

#include "app/appports.h"
#include "compose/spell.h"
#include "compose/spellchecker_p.h"
#include "compose/templateexpansion_p.h"
#include "compose/templatemanager_p.h"
#include "compose/templates.h"
#include "filters/filterports.h"
#include "folders/folderports.h"
#include "message/message.h"
#include "toolkit/util/lifecycle.h"
#include "viewer/messageedit.h"
#include "viewer/viewerports.h"

namespace {

class MainWindowTemplates final : public MessageTemplates
{
public:
    void showTemplateManager(QWidget *parent) override { ::showTemplateManager(parent); }
    void fillTemplatesMenu(QMenu *menu) override { ::fillTemplatesMenu(menu, nullptr); }
    bool newMessageFromTemplate(const QString &name, Message *out) override
    {
        if (!templateExists(name))
            return false;
        *out = ::newMessageFromTemplate(name);
        return true;
    }
};

class EditorSpellChecking final : public SpellChecking
{
public:
    void runSpellChecker(MessageEdit *editor, bool fromCursor) override
    {
        ::runSpellChecker(editor, fromCursor);
    }
};

// A template removed since the filter was made answers nothing rather than an empty message.
class TemplateReplies final : public ReplyTemplates
{
public:
    QByteArray expandTemplate(const QString &name, const Message &message) override
    {
        return templateExists(name) ? expandTemplateBytes(readTemplate(name), message) : QByteArray();
    }
};

} // namespace

namespace {

// A template removed since its menu was shown answers nothing rather than an empty message.
class ListReplyTemplates final : public ListTemplates
{
public:
    bool expandTemplate(const QString &name, const Message &message, Message *out) override
    {
        if (!templateExists(name))
            return false;
        *out = ::expandTemplate(name, message);
        return true;
    }
};

} // namespace

ListTemplates &templatesForLists()
{
    static ListReplyTemplates templates;
    return templates;
}

ReplyTemplates &templatesForFilters()
{
    static TemplateReplies replies;
    return replies;
}

MessageTemplates &templatesForMainWindow()
{
    static MainWindowTemplates templates;
    return templates;
}

SpellChecking &spellCheckingForEditor()
{
    static EditorSpellChecking checking;
    return checking;
}

void registerTemplatesAndSpelling()
{
    lifecycle().setQuitStep(QuitStep::SpellingWords, QStringLiteral("spelling words"),
                            [] { Spell::dictionary().saveUserWords(); });
}
