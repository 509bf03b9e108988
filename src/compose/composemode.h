#pragma once

// What a compose window is opened to write. The numbers are the ones every caller passes
// (the hooks of the lower layers carry them as plain ints) and must not change.
enum class ComposeMode : int {
    NewMail = 1,               // a new mail message
    NewTemplate = 2,           // a new template; the window opens as NewMail
    EditTemplate = 3,          // a stored template; the window opens as ResendMail
    MailFromTemplate = 4,      // a mail message made from an expanded template
    RespondWithTemplate = 5,   // a template answer to a message
    NewPost = 6,               // a new news posting
    Reply = 7,                 // a reply to the author by mail
    ReplyAll = 8,              // a reply to the author and every other recipient
    Followup = 9,              // a follow-up posted to the newsgroups
    FollowupAndMail = 10,      // a follow-up with a copy mailed to the author
    Forward = 11,              // the source forwarded inline
    ForwardAsAttachment = 12,  // the source forwarded as a message/rfc822 attachment
    ResendMail = 13,           // the source sent again as mail, as it is
    ResendToList = 14,         // ResendMail to a mailing list's address
    ResendNews = 15,           // the source posted again, as it is
    EditQueued = 16,           // a draft or queued message re-edited; becomes 13 or 15
    MailTo = 17,               // a message a "mailto:" URL asks for
    PostToList = 18,           // a new post into a mailing-list folder
    ReplyToList = 19,          // Reply in a mailing-list folder
    FollowupToList = 20,       // Followup in a mailing-list folder
    FollowupToListAndMail = 21, // FollowupAndMail in a mailing-list folder
    Supersede = 22,            // a posting that replaces one of the user's own
};

// The mode a caller's number names. Numbers outside 1 to 22 stay what they are: such a
// window counts as neither mail nor news, as it always has.
inline ComposeMode composeModeFromNumber(int number)
{
    return static_cast<ComposeMode>(number);
}

// The mode classes. The template modes (2, 3) and EditQueued (16) are rewritten when the
// window opens and so belong to none.
bool isMailMode(ComposeMode mode);
bool isNewsMode(ComposeMode mode);
bool isReplyMode(ComposeMode mode);
// Modes that take the source message as it is: its sender and Reply-To stay.
bool reusesSourceMode(ComposeMode mode);

// The mode a window switched between mail and news takes.
ComposeMode toggledMailNewsMode(ComposeMode mode);
// The window caption of a mode (untranslated).
const char *composeModeCaption(ComposeMode mode);
