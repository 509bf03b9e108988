#include "toolkit/options/promptbits.h"

#include "toolkit/options/silencedwarning.h"

#include <QtGlobal>

const QList<PromptBitItem> &netiquetteItems()
{
    static const QList<PromptBitItem> items = {
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message contains tab characters"),
         silencedWarningBitIndex(SilencedWarning::Tabs)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if signature contains more than four lines"),
         silencedWarningBitIndex(SilencedWarning::LongSignature)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message contains lines exceeding 1024 characters in length"),
         silencedWarningBitIndex(SilencedWarning::OverlongLines)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message contains lines exceeding 80 characters in length"),
         silencedWarningBitIndex(SilencedWarning::LongLines)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if reply typed above quoted text"),
         silencedWarningBitIndex(SilencedWarning::ReplyAboveQuote)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message contains only quoted text"),
         silencedWarningBitIndex(SilencedWarning::OnlyQuoted)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message has no content"),
         silencedWarningBitIndex(SilencedWarning::NoContent)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message has not been modified"),
         silencedWarningBitIndex(SilencedWarning::NotModified)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if posting rich text (HTML) to newsgroups"),
         silencedWarningBitIndex(SilencedWarning::RichTextToNews)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if posting binaries to non-binary newsgroups"),
         silencedWarningBitIndex(SilencedWarning::BinariesToTextGroup)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if cross-posting without setting followups"),
         silencedWarningBitIndex(SilencedWarning::CrossPostNoFollowups)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message is cross-posted to more than three newsgroups"),
         silencedWarningBitIndex(SilencedWarning::ManyNewsgroups)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Warn if message has no subject"),
         silencedWarningBitIndex(SilencedWarning::NoSubject)},
    };
    return items;
}

const QList<PromptBitItem> &confirmationItems()
{
    static const QList<PromptBitItem> items = {
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before expunging deleted messages"), 15},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before saving files over existing ones"), 14},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before opening attachments"), 13},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before fetching images in messages"), 0},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before following misleading links"), 17},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when unsubscribing from newsgroups"), 23},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when cancelling news articles"), 3},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when catching up groups"), 2},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when unsubscribing from folders"), 4},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting URLs"), 12},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting public keys"), 11},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting mailing lists"), 10},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting junk mail addresses"), 9},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting identities"), 8},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting filters"), 7},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting contacts"), 6},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting accounts"), 5},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting folders"), 1},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting templates"), 18},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting events"), 19},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting event categories"), 20},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before activating new versions of %1"), 21},
    };
    return items;
}

int silencedBits(const QList<PromptBitItem> &items, const QList<bool> &asked)
{
    quint32 bits = 0;
    for (int i = 0; i < items.size() && i < asked.size(); ++i)
        if (!asked.at(i))
            bits |= quint32(1) << items.at(i).bit;
    return int(bits);
}

bool isAsked(const PromptBitItem &item, int disabledBits)
{
    return (quint32(disabledBits) & (quint32(1) << item.bit)) == 0;
}
