/*
 * Adapts the free functions for templates and spelling to the interfaces through which other
 * modules call them. The adapter classes hold no state; each accessor at the end hands out one
 * shared object of its class. registerTemplatesAndSpelling() does separate work: it ties
 * dictionary reloading to a language change and the saving of the user's words to quitting.
 */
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
#include "toolkit/fieldports.h"
#include "toolkit/options/optionsevents.h"
#include "toolkit/options/optionsports.h"
#include "toolkit/util/lifecycle.h"
#include "viewer/messageedit.h"
#include "viewer/viewerports.h"

namespace {

class MainWindowTemplates final : public MessageTemplates
{
public:
    // The leading "::" picks the free function. Without it the name would find this method again,
    // here and in the other adapters whose method shares its function's name.
    void showTemplateManager(QWidget *parent) override { ::showTemplateManager(parent); }
    // The parent can be null because it is used only when a new menu has to be made, and here the
    // menu is given.
    void fillTemplatesMenu(QMenu *menu) override { ::fillTemplatesMenu(menu, nullptr); }
    bool newMessageFromTemplate(const QString &name, Message *out) override
    {
        // On false, out is left untouched, so the caller must look at the result before using the
        // message.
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
        // Returns the expanded bytes without parsing them, unlike the list adapter below, which
        // fills in a Message.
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

class CheckerLanguages final : public LanguageChoices
{
public:
    QString chooseDictionaryLanguage(const QString &current) override
    {
        return ::chooseDictionaryLanguage(current);
    }
    QString dictionaryLanguageName(const QString &code) override
    {
        return ::dictionaryLanguageName(code);
    }
};

class FieldTemplates final : public TemplateChoices
{
public:
    // The null menu asks for a new one on each call, owned by the given parent, and false leaves
    // out the "None" item.
    QMenu *templatesMenu(QWidget *parent) override { return ::templatesMenu(false, nullptr, parent); }
};

} // namespace

LanguageChoices &spellingLanguagesForOptions()
{
    // Made on the first call and kept until the program ends, so the returned reference stays
    // valid for whoever stores it. The accessors below work the same way.
    static CheckerLanguages languages;
    return languages;
}

TemplateChoices &templatesForFields()
{
    static FieldTemplates templates;
    return templates;
}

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
    // Tests may register again; the words are reloaded once per change.
    static const bool listening = QObject::connect(
        &optionsEvents(), &OptionsEvents::dictionaryLanguageChanged, [] { reloadDictionaries(); });
    Q_UNUSED(listening)
    lifecycle().setQuitStep(QuitStep::SpellingWords, QStringLiteral("spelling words"),
                            [] { Spell::dictionary().saveUserWords(); });
}
