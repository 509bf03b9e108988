// Saving decoded parts and attachments to files.
#include "message/message.h"

#include "message/contenttypes.h"
#include "message/mimestructure.h"
#include "message/transferencoding.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>

namespace {

// Text is written with the line ends of the system the file is for; images and other
// binary data never are, whatever their transfer encoding, or every LF byte of them
// would gain a CR.
bool convertsLineEnds(const MIMEPart &part, const QString &fileName)
{
    if (part.kind == MIMEKind::Message || part.kind == MIMEKind::News)
        return true;
    if (part.encoding == EncodingBase64)
        return false;
    return isTextKind(part.kind) || fileName.endsWith(QLatin1String(".txt"));
}

// An attachment's name comes from the sender: it must name a file inside the directory,
// never a path out of it, a hidden file, a name too long to create, or nothing at all.
QString attachmentFileName(const QString &name)
{
    const QString safe = messageFileName(name);
    return safe.isEmpty() ? QCoreApplication::translate("Message", "Untitled") : safe;
}

} // namespace

bool Message::savePart(int n, const QString &fileName, QWidget *parent) const
{
    MIMEPart part;
    MIMEBlock block;
    bool isMimePart = false;
    if (fileName.isEmpty() || !getPart(n, part, block, isMimePart))
        return false;
    const bool convert = isMimePart && convertsLineEnds(part, fileName);
    QByteArray data = partData(n);
    if (data.isNull())
        return false;
    if (convert)
        data.replace("\n", "\r\n");
    if (!writeUserFileSafely(fileName, data)) {
        if (parent)
            showMessageTo(parent, MessageWarning, "%s",
                          QCoreApplication::translate("Message", "Unable to save attachment")
                              .toUtf8()
                              .constData());
        return false;
    }
    return true;
}

bool Message::saveAttachments(const QString &directory) const
{
    const int parts = partCount();
    bool saved = true;
    for (int n = 1; n <= parts; ++n) {
        MIMEPart part;
        MIMEBlock block;
        bool isMimePart = false;
        if (!getPart(n, part, block, isMimePart))
            continue;
        const QString declared = isMimePart ? part.name : block.name;
        if (isMimePart && part.kind == MIMEKind::PlainText && declared.isEmpty())
            continue;
        QString name = attachmentFileName(declared);
        if (fileExtension(name).isEmpty())
            name += extensionForContentType(partContentType(n, false));
        const QString path = uniqueFileName(directory + QLatin1Char('/') + name);
        // One part that cannot be written does not keep the others from being saved; the
        // result tells the caller that one was lost.
        if (!savePart(n, path, nullptr))
            saved = false;
    }
    return saved;
}
