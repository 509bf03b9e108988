#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QWidget;

// A name that is safe as the last element of a path: the toolkit's message file name
// (mapping, control and direction characters as "_", no leading dot, a length a file
// system takes), and "Untitled" when nothing is left.
QString safeAttachmentName(const QString &name);

// The name as shown in prompts and the attachment strip: control and direction characters
// written out as "<U+202E>", so that nothing in the name reorders or hides what follows.
QString visibleAttachmentName(const QString &name);

// Whether the desktop would run or install the file rather than show it, by the MIME
// database's reading of its declared type, its name and its content, each with the types
// it derives from.
bool isRunnableAttachment(const QString &name, const QString &contentType, const QByteArray &data);

// The name an attachment is shown, saved and dragged under: its own name ("Untitled",
// numbered when asked, when it has none) with the extension of its content type appended
// when the two disagree.
QString attachmentDisplayName(const QString &partName, const QString &contentType,
                              bool numberUntitled);

// Whether the name or type could make the desktop run the file or mislead the user about
// what it is (two extensions, five blanks, direction characters, an extension that
// contradicts the declared type, anything isRunnableAttachment finds).
bool isDeceptiveAttachment(const QString &name, const QString &contentType,
                           const QByteArray &data = QByteArray());

// The safety prompt before an attachment is handed to the desktop; true when it may be
// opened. Deceptive attachments are always asked about, without a check box, whatever an
// earlier "Don't ask me this again" said.
bool confirmOpenAttachment(const QString &name, const QString &contentType, QWidget *parent,
                           const QByteArray &data = QByteArray());

// A header value for the header strip: white space simplified, cut at 256 characters when
// shortening, a line break after every 80 characters without a blank, escaped for HTML.
QString headerDisplayText(const QString &value, bool shorten);

// The bytes of a range of the raw message one attachment occupies.
struct AttachmentRange
{
    bool mimePart = false;
    qsizetype start = 0;  // MIME part: its header offset; block: its offset
    qsizetype length = 0; // MIME part: to the end of its body; block: its length
};

// The raw message without the attachments (in part order); a MIME part goes from the
// boundary line before it up to the next boundary line.
QByteArray removeAttachmentRanges(QByteArray raw, const QList<AttachmentRange> &ranges);
