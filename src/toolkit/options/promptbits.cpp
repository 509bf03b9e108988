/*
 * Holds the wording of the prompts the user can silence and converts between ticks and the stored
 * integer. An entry pairs a text with a bit index, and a set bit means silenced. isAsked reads one
 * bit to tick a row when its page is built; silencedBits goes the other way and gathers the
 * unticked rows into one integer. Both must keep this inverted sense, or ticks would flip between
 * saving and loading.
 */
#include "toolkit/options/promptbits_p.h"

#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/options/silencedwarning.h"

#include <QtGlobal>

// Position and bit are separate: the position decides where the row stands on the page, the bit
// which prompt it silences. Rows can be moved without changing the meaning of stored integers, as
// long as each entry keeps its enumerator.
const QList<PromptBitItem> &netiquetteItems()
{
    // Built on the first call and then kept, so the returned reference stays valid.
    // QT_TRANSLATE_NOOP only marks the texts; fillPromptList translates them under the same
    // "ConfigDialog" context.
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

// These bits go with DisabledConfirmations, not DisabledWarnings, so an index may occur in both
// tables without a clash. Within one table it must not repeat, or two rows would share one switch.
const QList<PromptBitItem> &confirmationItems()
{
    // The last text carries "%1", which fillPromptList replaces with the program's name after
    // translation.
    static const QList<PromptBitItem> items = {
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before expunging deleted messages"),
         silencedConfirmationBitIndex(SilencedConfirmation::Expunge)},
        {QT_TRANSLATE_NOOP("ConfigDialog",
                           "Ask for confirmation before saving files over existing ones"),
         silencedConfirmationBitIndex(SilencedConfirmation::OverwriteFile)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before opening attachments"),
         silencedConfirmationBitIndex(SilencedConfirmation::OpenAttachment)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before fetching images in messages"),
         silencedConfirmationBitIndex(SilencedConfirmation::FetchImages)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before following misleading links"),
         silencedConfirmationBitIndex(SilencedConfirmation::MisleadingLink)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when unsubscribing from newsgroups"),
         silencedConfirmationBitIndex(SilencedConfirmation::UnsubscribeNewsgroup)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when cancelling news articles"),
         silencedConfirmationBitIndex(SilencedConfirmation::CancelArticle)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when catching up groups"),
         silencedConfirmationBitIndex(SilencedConfirmation::MarkRead)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when unsubscribing from folders"),
         silencedConfirmationBitIndex(SilencedConfirmation::UnsubscribeFolder)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting URLs"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteUrl)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting public keys"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeletePublicKey)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting mailing lists"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteMailingList)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting junk mail addresses"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteKnownSender)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting identities"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteIdentity)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting filters"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteFilter)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting contacts"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteContact)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting accounts"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteAccount)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting folders"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteFolder)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting templates"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteTemplate)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting events"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteEvent)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation when deleting event categories"),
         silencedConfirmationBitIndex(SilencedConfirmation::DeleteEventCategory)},
        {QT_TRANSLATE_NOOP("ConfigDialog", "Ask for confirmation before activating new versions of %1"),
         silencedConfirmationBitIndex(SilencedConfirmation::ActivateNewVersion)},
    };
    return items;
}

// Takes the ticks in the order of items. Items with bits 0, 3 and 5 and asked {true, false, false}
// give 8 + 32 = 40; with all rows ticked the result is 0. Bits that no item names come out clear.
int silencedBits(const QList<PromptBitItem> &items, const QList<bool> &asked)
{
    // Unsigned, so that bit 31 can be set without running into the sign of an int. An index must
    // lie in 0 to 31, as a shift by 32 or more is undefined.
    quint32 bits = 0;
    // The shorter list ends the loop, so an item without a tick beside it counts as asked.
    for (int i = 0; i < items.size() && i < asked.size(); ++i)
        if (!asked.at(i))
            bits |= quint32(1) << items.at(i).bit;
    // With bit 31 set the int is negative; isAsked casts it back to the same unsigned pattern
    // before testing.
    return int(bits);
}

// Looks at the item's own bit alone: for 40, an item with bit 3 gives 40 & 8 = 8 and is not asked,
// while one with bit 1 gives 0 and is asked. A stored 0 therefore leaves every prompt asked.
bool isAsked(const PromptBitItem &item, int disabledBits)
{
    return (quint32(disabledBits) & (quint32(1) << item.bit)) == 0;
}
