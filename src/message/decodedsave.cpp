/*
 * Decodes uuencoded or yEnc article text and writes the results to files the user picks. Both
 * public functions hand their decoded bytes to one helper, which finds a start folder, asks for a
 * name and writes. The prompt and the folder provider sit in function-local statics that the
 * setters replace, so an installed one applies to later saves. Each save function keeps its own
 * remembered folder for the life of the process.
 */
#include "message/decodedsave.h"

#include "message/rawlines.h"
#include "message/transferencoding.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFileInfo>
#include <QList>
#include <cctype>

namespace {

SaveFileNamePrompt &prompt()
{
    static SaveFileNamePrompt installed;
    return installed;
}

std::function<QString()> &directoryProvider()
{
    static std::function<QString()> installed;
    return installed;
}

QString startDirectory()
{
    return directoryProvider() ? directoryProvider()() : defaultDirectory();
}

QString askFileName(const QString &start, QWidget *parent)
{
    const QString filter = QStringLiteral("All files (*)");
    const QString caption = QStringLiteral("Save As");
    return prompt() ? prompt()(start, filter, parent, caption) : askSaveFileName(start, filter, parent, caption);
}

// Asks for a file and writes data there; cancelled is set when the user declined.
bool askAndSave(QString &rememberedDirectory, const QString &blockName, const QByteArray &data,
                QWidget *parent, bool &cancelled)
{
    // The start directory is looked up only while nothing is remembered. A cancelled prompt keeps
    // that folder; a chosen file replaces it, even if the write then fails.
    if (rememberedDirectory.isNull())
        rememberedDirectory = startDirectory();
    // A block name comes from the article: it must not steer the dialog to another folder.
    const QString start = rememberedDirectory + QLatin1Char('/') + safeFileName(blockName);
    const QString chosen = askFileName(start, parent);
    cancelled = chosen.isEmpty();
    // Declining counts as success, so saveUUDecoded goes on to the next block.
    if (cancelled)
        return true;
    rememberedDirectory = QFileInfo(chosen).absolutePath();
    if (!writeFileSafely(chosen, data)) {
        showMessageTo(parent, MessageWarning, "Unable to save decoded file");
        return false;
    }
    return true;
}

bool isBeginLine(const QByteArray &line)
{
    // Needs digits at indexes 6 to 8: "begin 644 a.txt" passes, "begin with" does not. The size
    // test comes first to keep those indexes in range.
    return line.startsWith("begin ") && line.size() > 8 && std::isdigit(uchar(line[6]))
           && std::isdigit(uchar(line[7])) && std::isdigit(uchar(line[8]));
}

} // namespace

void setSaveFileNamePrompt(SaveFileNamePrompt installed)
{
    prompt() = std::move(installed);
}

void setDefaultDirectoryProvider(std::function<QString()> provider)
{
    directoryProvider() = std::move(provider);
}

bool saveUUDecoded(const QByteArray &articles, QWidget *parent)
{
    static QString rememberedDirectory;
    bool inBlock = false;
    QString blockName;
    QByteArray blockBytes;
    for (const QByteArray &line : splitLines(articles, true)) {
        if (!inBlock) {
            if (isBeginLine(line)) {
                inBlock = true;
                // For "begin 644 a.txt" this takes " a.txt" and trims it to "a.txt".
                blockName = QString::fromLatin1(line.mid(9)).trimmed();
                blockBytes.clear();
            }
            continue;
        }
        if (line == "end") {
            inBlock = false;
            bool cancelled = false;
            if (!askAndSave(rememberedDirectory, blockName, blockBytes, parent, cancelled))
                return false;
            continue;
        }
        blockBytes.append(uudecodeLine(line));
    }
    // A block still open here, with no "end" line, is dropped without a prompt.
    return true;
}

bool saveYDecoded(const QByteArray &articles, QWidget *parent)
{
    static QString rememberedDirectory;
    QString name;
    const QByteArray data = ydecode(articles, name);
    bool cancelled = false;
    return askAndSave(rememberedDirectory, name, data, parent, cancelled);
}
