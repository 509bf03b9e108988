#pragma once

#include <QtGlobal>

#include <bit>

// The bits of "DisabledWarnings", one per warning of the compose window a "Don't ask me this
// again" box can silence. Mail and news share the bit of a warning about the same thing; the
// options dialog's netiquette page lists the same bits.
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

// The bit's place in the word, as the options dialog's table holds it.
constexpr int silencedWarningBitIndex(SilencedWarning warning)
{
    return std::countr_zero(quint32(warning));
}
