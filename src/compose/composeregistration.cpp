#include "compose/composeregistration.h"

#include "app/mainwindowhooks.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "compose/sendwindow.h"
#include "filters/filterports.h"
#include "folders/folderhooks.h"
#include "message/message.h"
#include "store/group.h"
#include "viewer/viewerports.h"

namespace {

SendWindow *newWindow(ComposeMode mode, const Message *source, Group *group, int number,
                      const QString &mailto = QString(), const QString &quoted = QString())
{
    return new SendWindow(mode, source, group, number, mailto, false, nullptr, quoted, QString());
}

void present(SendWindow *window)
{
    // What the caller attached is part of the opening, not a change to be asked about.
    window->setModified(false);
    window->show();
    window->raise();
    window->activateWindow();
}

class ViewerComposeWindows final : public ComposeWindows
{
public:
    void composeFromMessage(const Message &message, int mode, const QString &quoted,
                            QWidget *) override
    {
        present(newWindow(composeModeFromNumber(mode), &message, nullptr, 0, QString(), quoted));
    }

    void forwardAttachments(const QList<QPair<QString, QString>> &namesAndTypes,
                            const QList<QByteArray> &data, QWidget *) override
    {
        SendWindow *window = newWindow(ComposeMode::NewMail, nullptr, nullptr, 0);
        for (qsizetype i = 0; i < namesAndTypes.size() && i < data.size(); ++i)
            window->addAttachment(namesAndTypes.at(i).first, namesAndTypes.at(i).second, QString(),
                                  &data.at(i), false);
        present(window);
    }
};

class IdentitySentMailGroups final : public SentMailGroups
{
public:
    Group *identitySentMailGroup(const Identity *identity) override
    {
        return identity->sentMailGroup();
    }
};

// A stored message attached whole, as a forward as attachment carries it.
void attachStoredMessage(SendWindow *window, Group *group, int number)
{
    if (!group)
        return;
    const QByteArray bytes = group->messageData(number, false);
    if (bytes.isEmpty())
        return;
    const Message message(bytes);
    QByteArray raw = message.rawData();
    raw.replace("\n", "\r\n");
    window->addAttachment(forwardedMessageName(message.subject(), message.isNews()),
                          QStringLiteral("message/rfc822"), QString(), &raw, false);
}

// A list's subscription address may be a bare address or a whole "mailto:" URL.
QString asMailtoUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return trimmed;
    return QStringLiteral("mailto:") + trimmed;
}

class FilterComposeWindows final : public ComposeService
{
public:
    // Never shown: the window queues its message and deletes itself.
    void sendComposed(int mode, const Message &message, const QString &to) override
    {
        new SendWindow(composeModeFromNumber(mode), &message, nullptr, 0, QString(), true, nullptr,
                       QString(), to);
    }
    bool composeMailTo(const QString &mailTo) override
    {
        present(newWindow(ComposeMode::MailTo, nullptr, nullptr, 0, asMailtoUrl(mailTo)));
        return true;
    }
};

} // namespace

void registerComposeWindows()
{
    // A new message from a main window: the groups preselected travel to the window's
    // group fields; a news post names its newsgroup as the source group.
    mainWindowHooks().openSendWindow = [](int mode, const Message *source, Group *group,
                                          const QList<Group *> &groups, QWidget *) {
        present(new SendWindow(composeModeFromNumber(mode), source, group, 0, QString(), false,
                               groups.isEmpty() ? nullptr : &groups, QString(), QString()));
    };

    FolderHooks &folders = folderHooks();
    folders.compose = [](int mode, Group *group, int number, const Message *source,
                         const QList<QPair<Group *, int>> &attachments, QWidget *) {
        SendWindow *window = newWindow(composeModeFromNumber(mode), source, group, number);
        for (const QPair<Group *, int> &stored : attachments)
            attachStoredMessage(window, stored.first, stored.second);
        present(window);
    };
    folders.reeditMessage = [](Group *group, int number) {
        present(newWindow(ComposeMode::EditQueued, nullptr, group, number));
    };
}

void composeMailTo(const QString &mailtoUrl, const QStringList &attachments)
{
    SendWindow *window = newWindow(ComposeMode::MailTo, nullptr, nullptr, 0, mailtoUrl);
    // Only the files named on the command line are attached: a link's own "attach"
    // parameter never reaches here (the mail-to reader drops it).
    for (const QString &path : attachments)
        window->attachFile(path);
    present(window);
}

ComposeWindows &composeWindowsForViewer()
{
    static ViewerComposeWindows windows;
    return windows;
}

SentMailGroups &identitySentMailGroups()
{
    static IdentitySentMailGroups groups;
    return groups;
}

ComposeService &composeWindowsForFilters()
{
    static FilterComposeWindows windows;
    return windows;
}
