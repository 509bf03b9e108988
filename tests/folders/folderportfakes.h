#pragma once

#include "installedport.h"

#include "folders/folderports.h"
#include "message/message.h"
#include "store/group.h"

#include <QHash>
#include <QStringList>

// Every port the folders ask, answered by one fake for the life of this object. Out of the
// box it answers as a program without those subsystems would: no filter refers to a group,
// no list or contact has an address, no template, no stand-alone window, no signatures, and
// the deadline and export dialogs are cancelled unless a test gives their answers. The
// commands are kept in order as "compose <mode> <number> <attachments>", "reedit <number>",
// "filter <messages>", "kill <header> <byAddress>", "kill descendants", "list", "whitelist",
// "search <group>", "unsubscribe <group>", "junk"/"good", "contact", "bounce <messages>" and
// "account".
class FakeFolderPorts final : public ListComposing,
                              public ListTemplates,
                              public FilterCommands,
                              public GroupFilters,
                              public ListContacts,
                              public ViewerWindows,
                              public AccountEditing,
                              public IdentitySignatures,
                              public ListCommandDialogs
{
public:
    QStringList calls;
    // The messages the single-message commands named, in the order of their calls.
    QList<Message> messages;
    // The stored messages the filter, bounce and compose commands named, in their order.
    QList<StoredMessageList> storedLists;
    // A filter's name by the raw name of the group it refers to.
    QHash<QString, QString> filters;
    QHash<QString, QString> listNames;
    QHash<QString, QString> contactNames;
    // Each expands to a message whose subject is the template's text with %1 as the source's
    // subject.
    QHash<QString, QString> templates;
    QHash<Identity *, QStringList> signatures;
    QHash<Identity *, QString> defaultSignatures;
    // What the deadline and export dialogs answer (invalid and 0: cancelled).
    QDateTime deadline;
    int exportFormat = 0;

    FakeFolderPorts()
        : composingPort(listComposing(), *this)
        , templatesPort(listTemplates(), *this)
        , commandsPort(filterCommands(), *this)
        , filtersPort(groupFilters(), *this)
        , contactsPort(listContacts(), *this)
        , windowsPort(viewerWindows(), *this)
        , accountsPort(accountEditing(), *this)
        , signaturesPort(identitySignatures(), *this)
        , dialogsPort(listCommandDialogs(), *this)
    {
    }

    void compose(int mode, Group *, int number, const Message *source,
                 const StoredMessageList &attachments, QWidget *) override
    {
        QStringList attached;
        for (const auto &stored : attachments)
            attached << QString::number(stored.second);
        calls << QStringLiteral("compose %1 %2 %3").arg(mode).arg(number).arg(attached.join(QLatin1Char(',')));
        storedLists << attachments;
        if (source)
            messages << *source;
    }
    void reeditMessage(Group *, int number) override { calls << QStringLiteral("reedit %1").arg(number); }

    bool expandTemplate(const QString &name, const Message &message, Message *out) override
    {
        if (!templates.contains(name))
            return false;
        *out = Message("Subject: " + templates.value(name).arg(message.subject()).toUtf8() + "\n\nx\n");
        return true;
    }

    void deriveFilter(const StoredMessageList &stored, QWidget *) override
    {
        recordList(QStringLiteral("filter"), stored);
    }
    void createKillFilter(const Message &message, const QString &header, bool byAddress, QWidget *) override
    {
        calls << QStringLiteral("kill %1 %2").arg(header).arg(byAddress);
        messages << message;
    }
    void createKillDescendantsFilter(const Message &message, QWidget *) override
    {
        calls << QStringLiteral("kill descendants");
        messages << message;
    }
    void deriveMailingList(const Message &message, QWidget *) override
    {
        calls << QStringLiteral("list");
        messages << message;
    }
    void whitelistSender(const Message &message, QWidget *) override
    {
        calls << QStringLiteral("whitelist");
        messages << message;
    }
    void openSearch(Group *group, QWidget *) override
    {
        calls << "search " + (group ? group->rawName : QString());
    }
    bool editMailingListFolder(Group *, QWidget *) override { return false; }

    QString filterReferringTo(Group *group) override { return group ? filters.value(group->rawName) : QString(); }
    void unsubscribeMailingList(Group *group) override { calls << "unsubscribe " + group->rawName; }
    QString mailingListNameForAddress(const QString &address) override { return listNames.value(address); }
    void junkCorrect(Message &message, bool junk) override
    {
        calls << (junk ? QStringLiteral("junk") : QStringLiteral("good"));
        messages << message;
    }

    QString contactNameForAddress(const QString &address) override { return contactNames.value(address); }
    void deriveContact(const Message &message, QWidget *) override
    {
        calls << QStringLiteral("contact");
        messages << message;
    }

    MainWindow *windowShowing(Group *, int) override { return nullptr; }
    MsgViewer *firstStandaloneViewer() override { return nullptr; }
    bool closedAtListEnd() override { return false; }
    void bounce(const StoredMessageList &stored, QWidget *) override
    {
        recordList(QStringLiteral("bounce"), stored);
    }

    void editAccount(Account *, QWidget *) override { calls << QStringLiteral("account"); }

    QStringList signatureNames(Identity *identity) override { return signatures.value(identity); }
    QString defaultSignature(Identity *identity) override { return defaultSignatures.value(identity); }

    QDateTime chooseDeadline(QWidget *, const QDateTime &) override { return deadline; }
    int chooseExportFormat(QWidget *) override { return exportFormat; }

private:
    // A command over stored messages, as its name and the messages' numbers.
    void recordList(const QString &command, const StoredMessageList &stored)
    {
        QStringList numbers;
        for (const auto &message : stored)
            numbers << QString::number(message.second);
        calls << command + QLatin1Char(' ') + numbers.join(QLatin1Char(','));
        storedLists << stored;
    }

    InstalledPort<ListComposing> composingPort;
    InstalledPort<ListTemplates> templatesPort;
    InstalledPort<FilterCommands> commandsPort;
    InstalledPort<GroupFilters> filtersPort;
    InstalledPort<ListContacts> contactsPort;
    InstalledPort<ViewerWindows> windowsPort;
    InstalledPort<AccountEditing> accountsPort;
    InstalledPort<IdentitySignatures> signaturesPort;
    InstalledPort<ListCommandDialogs> dialogsPort;
};
