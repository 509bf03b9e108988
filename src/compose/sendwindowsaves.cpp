/*
 * Saves the message being composed as a draft, into a folder, to a file or as a template. Draft
 * saves go straight to draftStore; the other three call saveHeaderFields before composeMessage and
 * stop without a warning when it returns no bytes. For files and templates, only a successful
 * write clears the modified mark.
 */
#include "compose/sendwindow.h"

#include "compose/identity.h"
#include "compose/templatemanager_p.h"
#include "compose/templates.h"
#include "folders/grouppicker.h"
#include "message/message.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

namespace {

// The directory of the last message file written, shared by every compose window.
QString &lastSaveDirectory()
{
    static QString directory;
    return directory;
}

void warnWindow(QWidget *parent, const QString &text)
{
    // The text goes in as an argument, not as the format, so a percent sign in a translation is
    // printed as it stands.
    showMessageTo(parent, 2, "%s", text.toLocal8Bit().constData());
}

} // namespace

void SendWindow::saveDraft(bool autosave)
{
    draftStore.save(autosave);
}

void SendWindow::slotDefer()
{
    draftStore.defer();
}

void SendWindow::slotTimeout()
{
    // A save in the middle of a send would build from fields the send is changing.
    if (!sending)
        saveDraft(true);
    // Runs even when the save was skipped, so a send in progress does not end the chain of
    // autosaves.
    draftStore.rescheduleAutoSave();
}

void SendWindow::slotSaveToFolder()
{
    Group *target = GroupPicker::getGroup({GroupType::Folder, GroupType::Mailbox, GroupType::Inbox,
                                           GroupType::SentMail, GroupType::SentNews,
                                           GroupType::WasteBasket, GroupType::Drafts,
                                           GroupType::JunkFolder},
                                          tr("Save Message"), this);
    if (!target)
        return;
    saveHeaderFields();
    const QByteArray bytes = composeMessage(false, false);
    if (bytes.isEmpty())
        return;
    Message copy(bytes);
    // A copy in a folder leaves the modified mark alone, unlike a save to a file.
    if (!target->appendMessage(copy))
        warnWindow(this, tr("Unable to save message to folder"));
}

void SendWindow::slotSaveToFile()
{
    // Held by reference: a plain QString would lose the new directory when the slot returns.
    QString &directory = lastSaveDirectory();
    if (directory.isEmpty())
        directory = defaultDirectory();
    saveHeaderFields();
    const QString start = directory + QLatin1Char('/') + safeFileName(headerSafeText(headerTexts.subject));
    const QString filter = isNews() ? tr("News Files (*.nws);;Text Files (*.txt);;All files (*)")
                                    : tr("Mail Files (*.eml);;Text Files (*.txt);;All files (*)");
    const QString path = askSaveFileName(start, filter, this, tr("Save As"));
    if (path.isEmpty())
        return;
    // Remembered as soon as a path is chosen, even if composing or writing then fails.
    directory = dirName(path);
    QByteArray bytes = composeMessage(false, false);
    if (bytes.isEmpty())
        return;
    // Files get CR LF line ends: "a\nb" is written as "a\r\nb".
    bytes.replace("\n", "\r\n");
    if (!writeFileSafely(path, bytes)) {
        warnWindow(this, tr("Unable to open file for saving"));
        return;
    }
    setModified(false);
}

void SendWindow::slotSaveTemplate()
{
    saveHeaderFields();
    // A bare name such as "weekly" is looked for in the templates directory, a name with a slash
    // is used as it is, and without a name the subject supplies one.
    QString start = templateFile;
    if (start.isEmpty())
        start = templatesDirectory() + QLatin1Char('/') + safeFileName(headerSafeText(headerTexts.subject));
    else if (!start.contains(QLatin1Char('/')))
        start = templatesDirectory() + QLatin1Char('/') + start;
    const QString path = askSaveFileName(start, tr("All files (*)"), this, tr("Save Template"));
    if (path.isEmpty())
        return;
    // Set before the write, so after a failure the next attempt starts from the same path.
    templateFile = path;
    const QByteArray bytes = composeMessage(false, true);
    if (bytes.isEmpty())
        return;
    if (!writeFileSafely(path, bytes)) {
        warnWindow(this, tr("Unable to open file for saving"));
        return;
    }
    refreshTemplateManager();
    setModified(false);
}
