/*
 * Carries out a matched filter's actions on one message, in list order. Each action works on what
 * the earlier ones left: marks, score and colour change on the message itself, while its
 * destination travels through the caller's target pointer, where the last change wins. Copies,
 * replies, forwards and bounces are handed over when their turn comes, not collected for the end.
 */
#include "filters/filter.h"

#include "filters/filterports.h"

#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/util/clock.h"
#include "toolkit/platform/soundplayback.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/queuederrortexts.h"

#include <QCoreApplication>

namespace {

// Text that is not a whole number, or does not fit an int, counts as 0: "3.5" adds nothing, and as
// a factor it makes the score 0. The 64-bit result has the score sums below worked out in 64 bits
// before int() narrows them.
qint64 actionNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Responders must not answer mail that is itself automatic or sent to many, or two of
// them answer each other for ever.
bool mayAnswerAutomatically(const Message &message)
{
    const QString submitted = message.header(QStringLiteral("Auto-Submitted")).trimmed();
    // A missing or empty value and "no" both let the answer go ahead; another value, such as
    // "auto-replied", stops it.
    if (!submitted.isEmpty() && submitted.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0)
        return false;
    const QString precedence = message.header(QStringLiteral("Precedence")).trimmed().toLower();
    return precedence != QLatin1String("bulk") && precedence != QLatin1String("list")
           && precedence != QLatin1String("junk");
}

} // namespace

// With keepTarget set, the destination stays as it is and CopyTo stores nothing, while the other
// actions still run. target is dereferenced only when keepTarget is false, and must then be valid.
void Filter::runActions(Message &message, Group **target, bool keepTarget)
{
    // Renewed even when the action list is empty; expireFilters measures disuse from this time.
    lastUsedTime = currentTimeSeconds();
    touch();
    for (const FilterAction &action : std::as_const(actionList)) {
        const QString arg = action.argument();
        switch (action.type) {
        case FilterActionType::Junk:
            // The loop goes on after this, so a later MoveTo can still choose another group.
            if (!keepTarget)
                *target = groupStore().wasteBasket();
            break;
        case FilterActionType::Delete:
            // A null destination means that the message is dropped, unless a later action sets a
            // group again.
            if (!keepTarget)
                *target = nullptr;
            break;
        case FilterActionType::CopyTo:
            if (!keepTarget) {
                if (Group *group = findGroupById(arg.toInt())) {
                    // The copy is built anew from the raw data, so the states are carried over one
                    // by one; a new state that copies should keep must be added here. It shows the
                    // message as of this step: with MarkRead before and MarkFlagged after, the
                    // copy is read but does not get that flag.
                    Message copy(message.rawData(), nullptr, 0, message.account);
                    copy.read = message.read;
                    copy.replied = message.replied;
                    copy.flagged = message.flagged;
                    copy.score = message.score;
                    copy.colour = message.colour;
                    copy.headerOnly = message.headerOnly;
                    group->storeMessage(copy, 0);
                }
            }
            break;
        case FilterActionType::MoveTo:
            if (!keepTarget) {
                // If the group no longer exists, the destination chosen so far stands.
                if (Group *group = findGroupById(arg.toInt()))
                    *target = group;
            }
            break;
        case FilterActionType::IncreaseBy: message.score = int(message.score + actionNumber(arg)); break;
        case FilterActionType::DecreaseBy: message.score = int(message.score - actionNumber(arg)); break;
        case FilterActionType::MultiplyBy: message.score = int(message.score * actionNumber(arg)); break;
        case FilterActionType::DivideBy:
            // A zero or unreadable divisor leaves the score alone. The quotient is cut towards
            // zero: 7 by 2 gives 3, and -7 by 2 gives -3.
            if (const qint64 divisor = actionNumber(arg))
                message.score = int(message.score / divisor);
            break;
        case FilterActionType::SetTo: message.score = int(actionNumber(arg)); break;
        case FilterActionType::MarkRead: message.read = true; break;
        case FilterActionType::MarkUnread: message.read = false; break;
        case FilterActionType::MarkReplied: message.replied = true; break;
        case FilterActionType::MarkUnreplied: message.replied = false; break;
        case FilterActionType::MarkFlagged: message.flagged = true; break;
        case FilterActionType::MarkUnflagged: message.flagged = false; break;
        // Unreadable text gives colour 0.
        case FilterActionType::Colour: message.colour = int(arg.trimmed().toUInt()); break;
        case FilterActionType::PlaySample:
            if (!arg.isEmpty())
                playSample(arg);
            break;
        case FilterActionType::AddHeader: message.addHeaders(arg.toLatin1()); break;
        case FilterActionType::AppendFile: message.appendToMbox(arg); break;
        case FilterActionType::ExtractAttachments:
            // The parts are known only once the structure is parsed; a filter may be the
            // first to ask.
            if (!arg.isEmpty() && (message.mimeStructure() || message.parseMIME(false, false))
                && !message.saveAttachments(arg)) {
                // Filters run unattended: a lost attachment is told the way transfer
                // errors are, once the transfer is over, and logged.
                const QString text = QCoreApplication::translate("Message", "Unable to save attachment")
                    + QLatin1String("\n\n") + arg;
                errorTextQueue().texts().append(text);
                globalLog(text);
            }
            break;
        case FilterActionType::AddToAddressBook:
            // The argument is the name of a header, whose value supplies the addresses.
            contactAddresses()->addAddressesToContacts(message.header(arg));
            break;
        case FilterActionType::Reply:
            if (mayAnswerAutomatically(message)) {
                const QByteArray expanded = replyTemplates()->expandTemplate(arg, message);
                // A template that expands to nothing sends no reply.
                if (!expanded.isEmpty())
                    composeService()->sendComposed(FilterComposeMode::RespondWithTemplate, Message(expanded),
                                                   QString());
            }
            break;
        case FilterActionType::Forward:
            // Without an address there is nobody to forward to, so the action is passed over.
            if (!arg.isEmpty())
                composeService()->sendComposed(FilterComposeMode::Forward, message, arg);
            break;
        case FilterActionType::ForwardAttachment:
            if (!arg.isEmpty())
                composeService()->sendComposed(FilterComposeMode::ForwardAsAttachment, message, arg);
            break;
        case FilterActionType::Bounce:
            if (!arg.isEmpty())
                messageBouncing()->bounce(message, arg);
            break;
        case FilterActionType::None:
            break;
        }
    }
}
