#pragma once

#include "compose/bodyscan.h"

#include <QList>
#include <QString>

// The bits of "DisabledWarnings", one per warning a "Don't ask me this again" box can
// silence. Mail and news share the bit of a warning about the same thing, and the options
// dialog lists the same bits on its netiquette page.
enum class SilencedWarning : quint32 {
    OnlyQuoted = 0x20,             // the body is nothing but quoted text
    CrossPostNoFollowups = 0x100,  // several newsgroups and no Followup-To
    ManyNewsgroups = 0x200,        // more than three newsgroups
    NoContent = 0x10000,           // no text at all (in mail: and no attachment)
    Tabs = 0x40000,                // TAB characters in the body
    LongLines = 0x100000,          // lines longer than 80 characters
    LongSignature = 0x200000,      // a signature of more than four lines
    BinariesToTextGroup = 0x800000, // attachments to newsgroups none named "binaries"
    OverlongLines = 0x1000000,     // lines longer than 1024 characters
    NoSubject = 0x2000000,         // an empty subject
    ReplyAboveQuote = 0x4000000,   // new text typed above the quotation
    RichTextToNews = 0x8000000,    // rich text posted to newsgroups
    NotModified = 0x10000000,      // a reply sent as it opened
};

// How the window meets a warning.
enum class WarningReaction {
    Stop,   // an information box; nothing is sent
    Ask,    // send anyway or edit, with a box that silences the question
    Insist, // a notice whose box, once ticked, is the only way past it
    Choose, // post anyway or edit, never silenced
};

// What the checks find, in the order they are raised.
enum class SendWarning {
    InvalidFrom,
    NoRecipients,
    NoMailSubject,
    NeedsMime,
    NoMailContent,
    MailNotModified,
    MailOnlyQuoted,
    NoNewsgroups,
    NotSubscribed,
    NoNewsSubject,
    ControlSubject,
    BinariesToTextGroup,
    ManyNewsgroups,
    CrossPostNoFollowups,
    NoNewsContent,
    NewsNotModified,
    NewsOnlyQuoted,
    RichTextToNews,
    Tabs,
    OverlongNewsLines,
    OverlongLines,
    LongLines,
    ReplyAboveQuote,
    LongSignature,
    RichTextWithoutMime,
};

// What the checks read, copied from the window just before they run.
struct PreSendFacts
{
    bool mail = false;
    bool news = false;
    bool reply = false;
    QString from;
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString newsgroups;
    QString followupTo;
    BodyScan body;
    // A header text needs encoding (the header analysis).
    bool headersNeedEncoding = false;
    bool mime = true;
    bool richText = false;
    bool attachments = false;
    // Nothing was edited or marked modified since the window opened.
    bool untouched = false;
};

// The warnings a send meets, in order, leaving out those whose bit is in silenced. The
// list ends at the first Stop: nothing after it is asked. The one look-up outside the
// facts is whether the store knows a newsgroup of each name.
QList<SendWarning> preSendWarnings(const PreSendFacts &facts, quint32 silenced);

WarningReaction warningReaction(SendWarning warning);
// The bit that silences the warning; none (0) for a warning that cannot be silenced.
quint32 warningBit(SendWarning warning);
// The translated text of the warning's box.
QString warningText(SendWarning warning);
// The button that goes on past an Ask or a Choose: "&Send" or "&Post".
QString warningGoButton(SendWarning warning);
