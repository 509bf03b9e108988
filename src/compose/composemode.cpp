/*
 * Sorts the compose modes into classes, gives the mode that a switch between mail and news leads
 * to, and supplies the window captions. The functions keep no state and do not call one another,
 * so a new mode has to be placed in each of them separately. No mode is both mail and news, and
 * some, such as EditQueued, are neither; the reply and source classes cut across that division.
 */
#include "compose/composemode.h"

// Every switch here names each mode and has no default, so that a new mode is a compile
// warning in each place that must learn it; a number outside the enumeration falls
// through to the value after the switch.

bool isMailMode(ComposeMode mode)
{
    switch (mode) {
    case ComposeMode::NewMail:
    case ComposeMode::MailFromTemplate:
    case ComposeMode::RespondWithTemplate:
    case ComposeMode::Reply:
    case ComposeMode::ReplyAll:
    case ComposeMode::Forward:
    case ComposeMode::ForwardAsAttachment:
    case ComposeMode::ResendMail:
    case ComposeMode::ResendToList:
    case ComposeMode::MailTo:
    // List modes count as mail even when they post or follow up: FollowupToList is true here and
    // false in isNewsMode.
    case ComposeMode::PostToList:
    case ComposeMode::ReplyToList:
    case ComposeMode::FollowupToList:
    case ComposeMode::FollowupToListAndMail:
        return true;
    case ComposeMode::NewTemplate:
    case ComposeMode::EditTemplate:
    case ComposeMode::NewPost:
    case ComposeMode::Followup:
    // The copy mailed to the author does not make this a mail mode, which keeps the two classes
    // apart.
    case ComposeMode::FollowupAndMail:
    case ComposeMode::ResendNews:
    case ComposeMode::EditQueued:
    case ComposeMode::Supersede:
        return false;
    }
    return false;
}

bool isNewsMode(ComposeMode mode)
{
    switch (mode) {
    case ComposeMode::NewPost:
    case ComposeMode::Followup:
    case ComposeMode::FollowupAndMail:
    case ComposeMode::ResendNews:
    case ComposeMode::Supersede:
        return true;
    case ComposeMode::NewMail:
    case ComposeMode::NewTemplate:
    case ComposeMode::EditTemplate:
    case ComposeMode::MailFromTemplate:
    case ComposeMode::RespondWithTemplate:
    case ComposeMode::Reply:
    case ComposeMode::ReplyAll:
    case ComposeMode::Forward:
    case ComposeMode::ForwardAsAttachment:
    case ComposeMode::ResendMail:
    case ComposeMode::ResendToList:
    // Neither class holds EditQueued, so the question is only useful once the window has turned it
    // into ResendMail or ResendNews.
    case ComposeMode::EditQueued:
    case ComposeMode::MailTo:
    case ComposeMode::PostToList:
    case ComposeMode::ReplyToList:
    case ComposeMode::FollowupToList:
    case ComposeMode::FollowupToListAndMail:
        return false;
    }
    return false;
}

// Covers answers by mail, to newsgroups and to lists alike, so a true result does not tell which
// way the message goes.
bool isReplyMode(ComposeMode mode)
{
    switch (mode) {
    case ComposeMode::Reply:
    case ComposeMode::ReplyAll:
    case ComposeMode::Followup:
    case ComposeMode::FollowupAndMail:
    case ComposeMode::ReplyToList:
    case ComposeMode::FollowupToList:
    case ComposeMode::FollowupToListAndMail:
        return true;
    case ComposeMode::NewMail:
    case ComposeMode::NewTemplate:
    case ComposeMode::EditTemplate:
    case ComposeMode::MailFromTemplate:
    // A template answer gives false here although it responds to a message; reusesSourceMode
    // claims it instead.
    case ComposeMode::RespondWithTemplate:
    case ComposeMode::NewPost:
    case ComposeMode::Forward:
    case ComposeMode::ForwardAsAttachment:
    case ComposeMode::ResendMail:
    case ComposeMode::ResendToList:
    case ComposeMode::ResendNews:
    case ComposeMode::EditQueued:
    case ComposeMode::MailTo:
    case ComposeMode::PostToList:
    case ComposeMode::Supersede:
        return false;
    }
    return false;
}

// Wider than plain resending: the two modes fed by a template and a supersede count too.
// EditQueued gives the same answer as ResendMail and ResendNews, so its rewrite at opening changes
// nothing here.
bool reusesSourceMode(ComposeMode mode)
{
    switch (mode) {
    case ComposeMode::MailFromTemplate:
    case ComposeMode::RespondWithTemplate:
    case ComposeMode::ResendMail:
    case ComposeMode::ResendToList:
    case ComposeMode::ResendNews:
    case ComposeMode::EditQueued:
    case ComposeMode::Supersede:
        return true;
    case ComposeMode::NewMail:
    case ComposeMode::NewTemplate:
    // EditTemplate is false, but the ResendMail it opens as is true, so the answer depends on
    // whether the window has rewritten the mode yet.
    case ComposeMode::EditTemplate:
    case ComposeMode::NewPost:
    case ComposeMode::Reply:
    case ComposeMode::ReplyAll:
    case ComposeMode::Followup:
    case ComposeMode::FollowupAndMail:
    // Forwards carry the source inside a new message, so its sender and Reply-To are not taken
    // over.
    case ComposeMode::Forward:
    case ComposeMode::ForwardAsAttachment:
    case ComposeMode::MailTo:
    case ComposeMode::PostToList:
    case ComposeMode::ReplyToList:
    case ComposeMode::FollowupToList:
    case ComposeMode::FollowupToListAndMail:
        return false;
    }
    return false;
}

// Four pairs lead back to where they began: NewMail and NewPost, Reply and Followup, ReplyAll and
// FollowupAndMail, ResendMail and ResendNews. Other changes lose detail: Forward becomes NewPost,
// and a second switch gives NewMail, not Forward.
ComposeMode toggledMailNewsMode(ComposeMode mode)
{
    switch (mode) {
    case ComposeMode::MailFromTemplate:
    case ComposeMode::RespondWithTemplate:
    case ComposeMode::NewPost:
        return ComposeMode::NewMail;
    case ComposeMode::Reply:
        return ComposeMode::Followup;
    case ComposeMode::ReplyAll:
        return ComposeMode::FollowupAndMail;
    case ComposeMode::Followup:
        return ComposeMode::Reply;
    case ComposeMode::FollowupAndMail:
        return ComposeMode::ReplyAll;
    case ComposeMode::ResendMail:
    // ResendToList goes out through ResendNews but comes back as ResendMail, so the list variant
    // is not restored.
    case ComposeMode::ResendToList:
        return ComposeMode::ResendNews;
    case ComposeMode::ResendNews:
        return ComposeMode::ResendMail;
    case ComposeMode::NewMail:
    case ComposeMode::Forward:
    case ComposeMode::ForwardAsAttachment:
    case ComposeMode::MailTo:
    case ComposeMode::PostToList:
    // List replies and follow-ups become NewPost rather than Followup, so isReplyMode turns from
    // true to false for them.
    case ComposeMode::ReplyToList:
    case ComposeMode::FollowupToList:
    case ComposeMode::FollowupToListAndMail:
        return ComposeMode::NewPost;
    // A supersede names its one posting; the rest never stay after the window opens.
    case ComposeMode::NewTemplate:
    case ComposeMode::EditTemplate:
    case ComposeMode::EditQueued:
    case ComposeMode::Supersede:
        return mode;
    }
    return mode;
}

// The results are string literals, valid for the whole run and not to be freed. Several modes
// share one text, so a caption cannot be turned back into its mode.
const char *composeModeCaption(ComposeMode mode)
{
    switch (mode) {
    case ComposeMode::NewMail:
    case ComposeMode::MailTo:
        return "Send mail";
    case ComposeMode::MailFromTemplate:
        return "Send mail using template";
    case ComposeMode::RespondWithTemplate:
        return "Respond using template";
    case ComposeMode::NewPost:
        return "Post message to newsgroup";
    case ComposeMode::Reply:
    case ComposeMode::ReplyAll:
    // A reply in a list folder reads like any mail reply, while list follow-ups have a caption of
    // their own below.
    case ComposeMode::ReplyToList:
        return "Send reply by mail";
    case ComposeMode::Followup:
    case ComposeMode::FollowupAndMail:
        return "Post followup message to newsgroup";
    case ComposeMode::Forward:
    case ComposeMode::ForwardAsAttachment:
        return "Forward message by mail";
    case ComposeMode::ResendMail:
    case ComposeMode::ResendToList:
        return "Resend message as mail";
    case ComposeMode::ResendNews:
        return "Resend message as news";
    case ComposeMode::PostToList:
        return "Post message to mailing list";
    case ComposeMode::FollowupToList:
    case ComposeMode::FollowupToListAndMail:
        return "Post followup message to mailing list";
    case ComposeMode::Supersede:
        return "Supersede message to newsgroup";
    // These modes are replaced as the window opens, so they get the same neutral text as a number
    // outside the enumeration.
    case ComposeMode::NewTemplate:
    case ComposeMode::EditTemplate:
    case ComposeMode::EditQueued:
        return "Compose message";
    }
    return "Compose message";
}
