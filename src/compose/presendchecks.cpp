/*
 * Turns the facts of a message about to go out into an ordered list of warnings, and tells for
 * each warning how it is met, which bit silences it and what its box says. preSendWarnings checks
 * the sender, then the mail fields, the news fields and the body, and one WarningList collects
 * what is raised. A warning whose reaction is Stop ends the list, so the order of the checks
 * decides what the user sees. A new SendWarning needs a place in each of the four switches at the
 * end.
 */
#include "compose/presendchecks.h"

#include "message/addresses.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"

#include <QCoreApplication>

namespace {

// The entries of a comma list once every white-space character is removed.
QStringList cleanedEntries(const QString &text)
{
    // White space goes first so that an entry of nothing but blanks becomes empty and is dropped
    // by the split: "a.b, ,c.d" turns into "a.b,,c.d" and gives two entries. An empty or blank
    // text gives an empty list.
    QString cleaned;
    for (const QChar c : text)
        if (!c.isSpace())
            cleaned += c;
    return cleaned.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Stops at the first name that is found, so one known group among several is enough. An empty list
// gives false.
bool anyKnownNewsgroup(const QStringList &names)
{
    for (const QString &name : names)
        if (findOrCreateGroup(name.trimmed(), GroupType::Newsgroup, nullptr, false))
            return true;
    return false;
}

// The texts belong to the compose window's translations.
QString windowText(const char *text)
{
    return QCoreApplication::translate("SendWindow", text);
}

// Adds the warnings of one kind of window; false once a Stop ended the list.
class WarningList
{
public:
    // Keeps a reference to the facts, not a copy, so they must outlive the list. preSendWarnings
    // meets this by making the list a local of its own call.
    WarningList(const PreSendFacts &facts, quint32 silenced) : facts(facts), silenced(silenced) {}

    // Raised when the condition holds and the warning's bit, if it has one, is clear.
    // True when it was raised.
    bool raise(bool condition, SendWarning warning)
    {
        // A warning without a bit has 0 here, and 0 & silenced is 0, so it is raised whatever the
        // user has silenced. Each Stop warning is of this kind.
        if (!condition || (warningBit(warning) & silenced))
            return false;
        found.append(warning);
        return true;
    }
    bool stopped() const
    {
        // Looking at the last entry is enough because the add methods return, or have nothing more
        // to check, once a Stop is raised. The empty test must come first, as last() needs an
        // entry.
        return !found.isEmpty() && warningReaction(found.last()) == WarningReaction::Stop;
    }

    void addMailWarnings();
    void addNewsWarnings();
    void addBodyWarnings();

    const PreSendFacts &facts;
    const quint32 silenced;
    QList<SendWarning> found;
};

// Raises the warnings on recipients, subject and content of a mail. It returns at either Stop, so
// the caller has to ask stopped() before it goes on to the next kind.
void WarningList::addMailWarnings()
{
    const BodyScan &body = facts.body;
    // Joining the three fields with commas keeps the last entry of one from merging with the first
    // of the next. One entry in To, Cc or Bcc is enough; fields holding just commas and blanks
    // count as empty.
    if (raise(cleanedEntries(facts.to + QLatin1Char(',') + facts.cc + QLatin1Char(',') + facts.bcc).isEmpty(),
              SendWarning::NoRecipients))
        return;
    raise(facts.subject.trimmed().isEmpty(), SendWarning::NoMailSubject);
    // Without MIME, eight-bit text, control characters or a header that needs encoding each stop
    // the mail. With MIME on, none of them matters here.
    if (raise((body.hasEightBitText || body.hasControlChars || facts.headersNeedEncoding) && !facts.mime,
              SendWarning::NeedsMime))
        return;
    // An attachment excuses an empty mail body. The result is true when the question was really
    // raised, so a silenced question counts as not asked.
    const bool askedEmpty =
        raise(body.newLineCount + body.quotedLineCount == 0 && !facts.attachments, SendWarning::NoMailContent);
    // An untouched empty reply would otherwise meet two questions about the same thing. If the
    // first was silenced or excused by an attachment, this one can still be raised.
    raise(!askedEmpty && facts.reply && facts.untouched, SendWarning::MailNotModified);
    // Needs at least one quoted line, so it cannot meet the empty-body question: 0 new and 5
    // quoted lines raise it, 0 and 0 do not.
    raise(body.newLineCount == 0 && body.quotedLineCount != 0, SendWarning::MailOnlyQuoted);
}

// Raises the warnings on groups, subject, cross-posting and content of a news post, and returns
// early at either of its Stops. The groups are split once and used for the look-up as well as the
// counts.
void WarningList::addNewsWarnings()
{
    const BodyScan &body = facts.body;
    const QStringList groups = cleanedEntries(facts.newsgroups);
    // This Stop cannot be silenced, so the checks below can rely on at least one group.
    if (raise(groups.isEmpty(), SendWarning::NoNewsgroups))
        return;
    raise(!anyKnownNewsgroup(groups), SendWarning::NotSubscribed);
    raise(facts.subject.trimmed().isEmpty(), SendWarning::NoNewsSubject);
    // The blank after cmsg is part of the test: "cmsg cancel" is stopped, "cmsgs" is not. News
    // servers have traditionally taken such subjects for control messages.
    if (raise(facts.subject.startsWith(QLatin1String("cmsg ")), SendWarning::ControlSubject))
        return;
    // The word is looked for in the whole field, so one group with "binaries" in its name excuses
    // the post for all the groups.
    raise(facts.attachments && !facts.newsgroups.contains(QLatin1String("binaries")),
          SendWarning::BinariesToTextGroup);
    // Three groups pass and four are asked about. Four groups without a followup raise this
    // warning and the next one, as both conditions are tested on their own.
    raise(groups.size() > 3, SendWarning::ManyNewsgroups);
    raise(groups.size() > 1 && cleanedEntries(facts.followupTo).isEmpty(), SendWarning::CrossPostNoFollowups);
    // Unlike in mail, an attachment does not excuse an empty body here.
    const bool warnedEmpty = raise(body.newLineCount + body.quotedLineCount == 0, SendWarning::NoNewsContent);
    // Left out when the empty-body notice was raised, so that an untouched empty reply is told of
    // once.
    raise(!warnedEmpty && facts.reply && facts.untouched, SendWarning::NewsNotModified);
    raise(body.newLineCount == 0 && body.quotedLineCount != 0, SendWarning::NewsOnlyQuoted);
    raise(facts.richText, SendWarning::RichTextToNews);
}

// Raises the warnings that depend on the body and its format, for mail and news alike. It runs
// once even when the message goes out both ways.
void WarningList::addBodyWarnings()
{
    const BodyScan &body = facts.body;
    raise(body.hasTabs, SendWarning::Tabs);
    // MIME carries long lines safely in mail, so only news is asked about them there.
    const bool overlongAsked =
        raise(body.hasOverlongLines && !(facts.mime && !facts.news),
              facts.news ? SendWarning::OverlongNewsLines : SendWarning::OverlongLines);
    // Overlong lines already cover the milder question on long ones. When the overlong question
    // was silenced or excused by MIME, this one still has its turn.
    raise(!overlongAsked && body.hasLongLines && !facts.richText, SendWarning::LongLines);
    raise(body.replyAboveQuote, SendWarning::ReplyAboveQuote);
    // Four lines pass; the fifth raises the question.
    raise(body.signatureLineCount > 4, SendWarning::LongSignature);
    // The one Stop in this method comes last, so questions raised before it stay in the list ahead
    // of it.
    raise(facts.richText && !facts.mime, SendWarning::RichTextWithoutMime);
}

} // namespace

// Works in the order sender, mail, news, body, and passes on to the next step while no Stop has
// been raised. An empty result means that nothing was found or that all of it was silenced.
QList<SendWarning> preSendWarnings(const PreSendFacts &facts, quint32 silenced)
{
    WarningList list(facts, silenced);
    // A bad sender stops everything, so the list then holds this one warning.
    if (list.raise(!isValidAddress(facts.from), SendWarning::InvalidFrom))
        return list.found;
    if (facts.mail)
        list.addMailWarnings();
    // Mail and news may both be set. An empty subject then gives NoMailSubject as well as
    // NoNewsSubject, unless their shared bit is silenced.
    if (!list.stopped() && facts.news)
        list.addNewsWarnings();
    if (!list.stopped())
        list.addBodyWarnings();
    return list.found;
}

// Decides how the box behaves, and through stopped() also where the list ends: moving a warning to
// or from Stop changes which later checks run. There is no default case, so a compiler can point
// out an enumerator that was forgotten.
WarningReaction warningReaction(SendWarning warning)
{
    switch (warning) {
    case SendWarning::InvalidFrom:
    case SendWarning::NoRecipients:
    case SendWarning::NeedsMime:
    case SendWarning::NoNewsgroups:
    case SendWarning::ControlSubject:
    case SendWarning::RichTextWithoutMime:
        return WarningReaction::Stop;
    case SendWarning::NoMailSubject:
    case SendWarning::NoMailContent:
    case SendWarning::MailNotModified:
    case SendWarning::MailOnlyQuoted:
    case SendWarning::BinariesToTextGroup:
    case SendWarning::ManyNewsgroups:
    case SendWarning::CrossPostNoFollowups:
    case SendWarning::RichTextToNews:
    case SendWarning::Tabs:
    case SendWarning::OverlongNewsLines:
    case SendWarning::OverlongLines:
    case SendWarning::LongLines:
    case SendWarning::ReplyAboveQuote:
    case SendWarning::LongSignature:
        return WarningReaction::Ask;
    case SendWarning::NoNewsSubject:
    case SendWarning::NoNewsContent:
    case SendWarning::NewsNotModified:
    case SendWarning::NewsOnlyQuoted:
        return WarningReaction::Insist;
    case SendWarning::NotSubscribed:
        return WarningReaction::Choose;
    }
    // Reached just for a value outside the enumerators; it is met like a Stop, so nothing is sent.
    return WarningReaction::Stop;
}

// Mail and news forms of the same warning share one bit, so silencing one silences the other.
// Giving a Stop warning a bit would let the user silence it and have the checks after it run.
quint32 warningBit(SendWarning warning)
{
    // SilencedWarning must be cast, and the lambda keeps the cast in one place.
    auto bit = [](SilencedWarning silenced) { return quint32(silenced); };
    switch (warning) {
    case SendWarning::InvalidFrom:
    case SendWarning::NoRecipients:
    case SendWarning::NeedsMime:
    case SendWarning::NoNewsgroups:
    case SendWarning::NotSubscribed:
    case SendWarning::ControlSubject:
    case SendWarning::RichTextWithoutMime:
        return 0;
    case SendWarning::NoMailSubject:
    case SendWarning::NoNewsSubject:
        return bit(SilencedWarning::NoSubject);
    case SendWarning::NoMailContent:
    case SendWarning::NoNewsContent:
        return bit(SilencedWarning::NoContent);
    case SendWarning::MailNotModified:
    case SendWarning::NewsNotModified:
        return bit(SilencedWarning::NotModified);
    case SendWarning::MailOnlyQuoted:
    case SendWarning::NewsOnlyQuoted:
        return bit(SilencedWarning::OnlyQuoted);
    case SendWarning::BinariesToTextGroup:
        return bit(SilencedWarning::BinariesToTextGroup);
    case SendWarning::ManyNewsgroups:
        return bit(SilencedWarning::ManyNewsgroups);
    case SendWarning::CrossPostNoFollowups:
        return bit(SilencedWarning::CrossPostNoFollowups);
    case SendWarning::RichTextToNews:
        return bit(SilencedWarning::RichTextToNews);
    case SendWarning::Tabs:
        return bit(SilencedWarning::Tabs);
    case SendWarning::OverlongNewsLines:
    case SendWarning::OverlongLines:
        return bit(SilencedWarning::OverlongLines);
    case SendWarning::LongLines:
        return bit(SilencedWarning::LongLines);
    case SendWarning::ReplyAboveQuote:
        return bit(SilencedWarning::ReplyAboveQuote);
    case SendWarning::LongSignature:
        return bit(SilencedWarning::LongSignature);
    }
    return 0;
}

// Each English text is also the key by which its translation is found, so changing even one letter
// here loses the translation until the translation files follow. The texts for Ask and Choose end
// in a question; those for Stop and Insist are plain statements.
QString warningText(SendWarning warning)
{
    switch (warning) {
    case SendWarning::InvalidFrom:
        return windowText("Your from header is invalid");
    case SendWarning::NoRecipients:
        return windowText("You have not specified any recipients");
    case SendWarning::NoMailSubject:
        return windowText("You have not specified a subject for your message.\nDo you want to send it anyway or continue editing?");
    case SendWarning::NeedsMime:
        return windowText("Your message contains characters that require MIME encoding");
    case SendWarning::NoMailContent:
        return windowText("Your message contains no content.\nDo you want to send it anyway or continue editing?");
    case SendWarning::MailNotModified:
        return windowText("Your message has not been modified.\nDo you want to send it anyway or continue editing?");
    case SendWarning::MailOnlyQuoted:
        return windowText("Your message contains only quoted text.\nDo you want to send it anyway or continue editing?");
    case SendWarning::NoNewsgroups:
        return windowText("You have not specified any newsgroups");
    case SendWarning::NotSubscribed:
        return windowText("You are not subscribed to any of the newsgroups to which you are posting.\nDo you want to post your message anyway or continue editing?");
    case SendWarning::NoNewsSubject:
        return windowText("You have not specified a subject");
    case SendWarning::ControlSubject:
        return windowText("News subjects cannot start with 'cmsg '");
    case SendWarning::BinariesToTextGroup:
        return windowText("You are attempting to post binaries to a non-binary newsgroup.\nDo you want to post your message anyway or continue editing?");
    case SendWarning::ManyNewsgroups:
        return windowText("You are attempting to cross-post to a large number of newsgroups.\nDo you want to post your message anyway or continue editing?");
    case SendWarning::CrossPostNoFollowups:
        return windowText("You are cross-posting your message but haven't set followups\nto another newsgroup.\n\nDo you want to post your message anyway or continue editing?");
    case SendWarning::NoNewsContent:
        return windowText("You are attempting to post a message with no content");
    case SendWarning::NewsNotModified:
        return windowText("You are attempting to post a message which has not been modified");
    case SendWarning::NewsOnlyQuoted:
        return windowText("You are attempting to post only quoted text");
    case SendWarning::RichTextToNews:
        return windowText("The majority of newsgroups probibit posting in rich text (HTML) format.\nDo you want to send your message anyway or continue editing?");
    case SendWarning::Tabs:
        return windowText("Your message contains tab characters which may appear\ndifferently for other people than they look to you.\n\nDo you want to send your message anyway or continue editing?");
    case SendWarning::OverlongNewsLines:
        return windowText("Your message contains long lines which breaches netiquette\nand may be truncated during transmission.\n\nDo you want to post your message anyway or continue editing?");
    case SendWarning::OverlongLines:
        return windowText("Your message contains long lines which breaches netiquette\nand may be truncated unless MIME encoding is used.\n\nDo you want to send your message anyway or continue editing?");
    case SendWarning::LongLines:
        return windowText("Your message breaches netiquette by containing lines longer\nthan 80 characters.\n\nDo you want to send your message anyway or continue editing?");
    case SendWarning::ReplyAboveQuote:
        return windowText("Your message breaches netiquette by placing the reply above\nthe quoted text.\n\nDo you want to send your message anyway or continue editing?");
    case SendWarning::LongSignature:
        return windowText("Your signature breaches netiquette by containing more than four lines.\nDo you want to send your message anyway or continue editing?");
    case SendWarning::RichTextWithoutMime:
        return windowText("Rich text (HTML) must be sent with MIME encoding");
    }
    return QString();
}

// The button repeats the verb of the question in warningText: where the text says "post your
// message" the button is "&Post". RichTextToNews asks about sending, so it gets "&Send" although
// it concerns news. Stop and Insist warnings are listed to keep the switch complete.
QString warningGoButton(SendWarning warning)
{
    switch (warning) {
    case SendWarning::NotSubscribed:
    case SendWarning::BinariesToTextGroup:
    case SendWarning::ManyNewsgroups:
    case SendWarning::CrossPostNoFollowups:
    case SendWarning::OverlongNewsLines:
        return windowText("&Post");
    case SendWarning::InvalidFrom:
    case SendWarning::NoRecipients:
    case SendWarning::NoMailSubject:
    case SendWarning::NeedsMime:
    case SendWarning::NoMailContent:
    case SendWarning::MailNotModified:
    case SendWarning::MailOnlyQuoted:
    case SendWarning::NoNewsgroups:
    case SendWarning::NoNewsSubject:
    case SendWarning::ControlSubject:
    case SendWarning::NoNewsContent:
    case SendWarning::NewsNotModified:
    case SendWarning::NewsOnlyQuoted:
    case SendWarning::RichTextToNews:
    case SendWarning::Tabs:
    case SendWarning::OverlongLines:
    case SendWarning::LongLines:
    case SendWarning::ReplyAboveQuote:
    case SendWarning::LongSignature:
    case SendWarning::RichTextWithoutMime:
        return windowText("&Send");
    }
    return windowText("&Send");
}
