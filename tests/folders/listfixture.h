#pragma once

// Shared by the message-list and folder-tree tests: a hermetic store in a temporary
// configuration directory, a fixed clock, groups written as a previous run leaves them, and
// a recording message pane.
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include "folders/folderhooks.h"
#include "folders/folderregistration.h"
#include "folders/groupvieweritem.h"
#include "folders/grouplistview.h"
#include "folders/messagelist.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QStringList>
#include <QTreeWidgetItemIterator>

#include <ctime>
#include <memory>

namespace listfixture {

// 2026-12-15 12:00:00 UTC, a Tuesday.
constexpr qint64 noon = 1797336000;

inline void startTestProcess(std::unique_ptr<TestEnvironment> &environment,
                             std::unique_ptr<MessageRecorder> &messages)
{
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    setClockForTesting([] { return noon; });
    // The store's record look-up behind a summary's score and colour, as start-up installs it.
    setOverviewRecordLookup([](Group *group, int number, OverviewRecordFields *fields) {
        const IndexRecord *record = indexRecord(group, number, true);
        if (!record)
            return false;
        fields->score = record->score;
        fields->colour = record->colour;
        return true;
    });
}

// Every group gone, the settings at their defaults, the lists' hooks installed.
inline void resetAll()
{
    groupfixture::resetStore();
    Config::resetToDefaults();
    folderHooks() = FolderHooks();
    registerFolders();
}

// One message as a table row gives it.
struct Mail
{
    int number = 0;
    QString subject;
    QString from = QStringLiteral("Ann Example <ann@example.org>");
    QString to = QStringLiteral("bob@example.net");
    QString id;          // Message-ID; "<n@test>" when empty
    QString references;  // parent ids
    qint64 received = noon;
    qint64 sent = noon;
    quint32 flags = IndexFlag::Stored;
    QString newsgroups;
    int size = 100;
};

// A mail received a minute after the one numbered before it, from an hour before noon, with
// the Message-ID ref(number) and the given references.
inline Mail mail(int number, const QString &subject, const QString &references = QString(),
                 quint32 flags = IndexFlag::Stored)
{
    Mail m;
    m.number = number;
    m.subject = subject;
    m.references = references;
    m.flags = flags;
    m.received = noon - 3600 + number * 60;
    m.sent = m.received;
    return m;
}

inline QString ref(int number)
{
    return QStringLiteral("<%1@test>").arg(number);
}

constexpr quint32 readFlag = IndexFlag::Stored | IndexFlag::Read;

inline QString idOf(const Mail &mail)
{
    return mail.id.isEmpty() ? QStringLiteral("<%1@test>").arg(mail.number) : mail.id;
}

// A local folder holding the mails, as a previous run left it (nothing loaded yet).
inline Group *folderOf(QList<Mail> mails, const QString &name = QStringLiteral("Folder"),
                       int type = GroupType::Folder)
{
    // The index holds its records in ascending numbers.
    std::sort(mails.begin(), mails.end(),
              [](const Mail &a, const Mail &b) { return a.number < b.number; });
    QList<IndexRecord> records;
    QStringList lines;
    int unread = 0, flagged = 0;
    for (const Mail &mail : mails) {
        IndexRecord r = groupfixture::record(mail.number, mail.flags);
        r.sentDate = quint32(mail.sent);
        r.receivedDate = quint32(mail.received);
        r.storedTime = quint32(mail.received);
        r.fullLength = mail.size;
        records << r;
        lines << QStringList{QString::number(mail.number), mail.subject, mail.from, idOf(mail),
                             mail.references, QString(), mail.to, QString(), mail.newsgroups}
                     .join(QLatin1Char('\t'));
        if (!(mail.flags & IndexFlag::Read))
            ++unread;
        if (mail.flags & IndexFlag::Flagged)
            ++flagged;
    }
    Group *group = groupfixture::folderWith(records, lines, name);
    if (type != GroupType::Folder)
        group->type = type;
    group->messageCount = int(mails.size());
    group->unreadCount = unread;
    group->flaggedCount = flagged;
    return group;
}

// The rows of a list as an outline: one entry per row, children indented by two blanks,
// header rows in brackets, message rows by number.
inline QStringList outline(QTreeWidget *view)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        auto *row = static_cast<GroupViewerItem *>(*it);
        int depth = 0;
        for (QTreeWidgetItem *p = row->parent(); p; p = p->parent())
            ++depth;
        const QString text = row->isHeader() ? QLatin1Char('[') + row->headerCaption() + QLatin1Char(']')
                                             : QString::number(row->number());
        lines << QString(depth * 2, QLatin1Char(' ')) + text;
    }
    return lines;
}

// The top-level rows only.
inline QStringList topLevel(QTreeWidget *view)
{
    QStringList lines;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        auto *row = static_cast<GroupViewerItem *>(view->topLevelItem(i));
        lines << (row->isHeader() ? QLatin1Char('[') + row->headerCaption() + QLatin1Char(']')
                                  : QString::number(row->number()));
    }
    return lines;
}

} // namespace listfixture
