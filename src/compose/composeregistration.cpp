/*
 * Answers the ports of the viewer, filters, message lists, main window and URL launcher by opening
 * compose windows, and gives two further ports the sent-mail groups and the identity windows. Each
 * port has a small class without data members, handed out by an accessor that keeps one static
 * object. A window meant for the user is built first, then given its attachments, and goes to
 * present() last, which clears its modified mark and shows it. The filters' sendComposed is the
 * exception: its window is not presented.
 */
#include "compose/composeregistration.h"

#include "app/appports.h"
#include "app/urlports.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "compose/identitymanager_p.h"
#include "compose/identitywizard.h"
#include "compose/sendwindow.h"
#include "filters/filterports.h"
#include "folders/folderports.h"
#include "message/message.h"
#include "store/group.h"
#include "toolkit/options/optionsevents.h"
#include "viewer/viewerports.h"

namespace {

// Covers the windows the user edits: the false is the argument that sendComposed sets to true, and
// the null stands for no preselected groups. The window is not shown yet, so the caller can still
// attach to it before calling present().
SendWindow *newWindow(ComposeMode mode, const Message *source, Group *group, int number,
                      const QString &mailto = QString(), const QString &quoted = QString())
{
    return new SendWindow(mode, source, group, number, mailto, false, nullptr, quoted, QString());
}

// Has to come after the last attachment: a change made later would count as the user's own, and
// closing could then ask about it.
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
        // The source message is passed by address, so it must exist at least until the constructor
        // returns.
        present(newWindow(composeModeFromNumber(mode), &message, nullptr, 0, QString(), quoted));
    }

    void forwardAttachments(const QList<QPair<QString, QString>> &namesAndTypes,
                            const QList<QByteArray> &data, QWidget *) override
    {
        SendWindow *window = newWindow(ComposeMode::NewMail, nullptr, nullptr, 0);
        // The two lists run in parallel, name and type beside data. The shorter one ends the loop,
        // so an entry without its partner is left out.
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
    // A missing group or an empty message is passed over silently, so the window still opens with
    // the attachments that could be read.
    if (!group)
        return;
    const QByteArray bytes = group->messageData(number, false);
    if (bytes.isEmpty())
        return;
    const Message message(bytes);
    QByteArray raw = message.rawData();
    // Every LF gains a CR, so "a\nb" becomes "a\r\nb". The step expects bare LFs: a line already
    // ending in CRLF would get a second CR.
    raw.replace("\n", "\r\n");
    window->addAttachment(forwardedMessageName(message.subject(), message.isNews()),
                          QStringLiteral("message/rfc822"), QString(), &raw, false);
}

// A list's subscription address may be a bare address or a whole "mailto:" URL.
QString asMailtoUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The scheme is matched in any case and kept as written: " MAILTO:x " gives "MAILTO:x", and a
    // bare "x" gives "mailto:x".
    if (trimmed.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return trimmed;
    return QStringLiteral("mailto:") + trimmed;
}

ComposeMode composeModeFor(FilterComposeMode mode)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // mode. A value outside the four cases is converted by its number below.
    switch (mode) {
    case FilterComposeMode::RespondWithTemplate:
        return ComposeMode::RespondWithTemplate;
    case FilterComposeMode::Forward:
        return ComposeMode::Forward;
    case FilterComposeMode::ForwardAsAttachment:
        return ComposeMode::ForwardAsAttachment;
    case FilterComposeMode::MailTo:
        return ComposeMode::MailTo;
    }
    return composeModeFromNumber(int(mode));
}

class MainWindowComposing final : public MessageComposing
{
public:
    int openComposeWindowCount() override { return int(SendWindow::openWindows().size()); }

    // The groups preselected travel to the window's group fields; a news post names its
    // newsgroup as the source group.
    void openSendWindow(int mode, const Message *source, Group *group, const QList<Group *> &groups,
                        QWidget *) override
    {
        // An empty selection is passed as null, like in the windows that preselect nothing.
        // Otherwise the window gets a pointer to the caller's own list, which has to live through
        // the constructor.
        present(new SendWindow(composeModeFromNumber(mode), source, group, 0, QString(), false,
                               groups.isEmpty() ? nullptr : &groups, QString(), QString()));
    }
};

class MainWindowIdentities final : public IdentityWindows
{
public:
    // The leading :: is needed: without it the name would mean this method, which would call
    // itself without end.
    void showIdentityManager(QWidget *parent) override { ::showIdentityManager(parent); }
    void createIdentity(QWidget *parent) override { IdentityWizard::createIdentity(parent); }
};

class FilterComposeWindows final : public ComposeService
{
public:
    // Never shown: the window queues its message and deletes itself.
    void sendComposed(FilterComposeMode mode, const Message &message, const QString &to) override
    {
        // The result of new is dropped on purpose, since no one here owns the window. Calling
        // present() on it would show a window that is meant to work unseen.
        new SendWindow(composeModeFor(mode), &message, nullptr, 0, QString(), true, nullptr, QString(),
                       to);
    }
    bool composeMailTo(const QString &mailTo) override
    {
        // The text goes through asMailtoUrl first because the window takes a URL, while the caller
        // may hold a bare address.
        present(newWindow(ComposeMode::MailTo, nullptr, nullptr, 0, asMailtoUrl(mailTo)));
        return true;
    }
};

// "mailto:" links and the command line's -email and -attach.
class UrlComposeWindows final : public MailToComposing
{
public:
    // Forwards to the free function of the same name. The :: in the call keeps it from recursing
    // into this method.
    void composeMailTo(const QString &mailtoUrl, const QStringList &attachments) override
    {
        ::composeMailTo(mailtoUrl, attachments);
    }
};

class ListComposeWindows final : public ListComposing
{
public:
    // The source message, or the group and number, describe what the window is about; the stored
    // messages in attachments are added whole, in list order, before the window is presented.
    void compose(int mode, Group *group, int number, const Message *source,
                 const StoredMessageList &attachments, QWidget *) override
    {
        SendWindow *window = newWindow(composeModeFromNumber(mode), source, group, number);
        for (const QPair<Group *, int> &stored : attachments)
            attachStoredMessage(window, stored.first, stored.second);
        present(window);
    }
    void reeditMessage(Group *group, int number) override
    {
        // A queued message is named by group and number alone, so no source message is passed.
        present(newWindow(ComposeMode::EditQueued, nullptr, group, number));
    }
};

} // namespace

// The connection is made while the static local is initialised, which happens on the first call
// only. A plain connect here would add another connection per call and apply the settings several
// times for one notice.
void registerComposeWindows()
{
    // Tests may register again; the windows hear each notice once.
    static const bool listening = QObject::connect(&optionsEvents(),
                                                   &OptionsEvents::composeSettingsChanged,
                                                   [] { SendWindow::applySettingsToAll(); });
    Q_UNUSED(listening)
}

MessageComposing &composeWindowsForMainWindow()
{
    // Built on the first call and kept until the program ends, so the reference may be stored by
    // the port it is installed in. The other accessors below work the same way.
    static MainWindowComposing windows;
    return windows;
}

IdentityWindows &identityWindowsForMainWindow()
{
    static MainWindowIdentities windows;
    return windows;
}

void composeMailTo(const QString &mailtoUrl, const QStringList &attachments)
{
    // The URL fills the window first, the files follow, and present() comes last so that they do
    // not count as unsaved changes.
    SendWindow *window = newWindow(ComposeMode::MailTo, nullptr, nullptr, 0, mailtoUrl);
    // Only the files named on the command line are attached: a link's own "attach"
    // parameter never reaches here (the mail-to reader drops it).
    for (const QString &path : attachments)
        window->attachFile(path);
    present(window);
}

MailToComposing &composeWindowsForUrls()
{
    static UrlComposeWindows windows;
    return windows;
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

ListComposing &composeWindowsForLists()
{
    static ListComposeWindows windows;
    return windows;
}
