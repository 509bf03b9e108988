#pragma once

#include "compose/bodyscan.h"
#include "toolkit/options/silencedwarning.h"

#include <QList>
#include <QString>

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
