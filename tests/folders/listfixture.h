#pragma once

// Shared by the message-list and folder-tree tests: a hermetic store in a temporary
// configuration directory, a fixed clock, groups written as a previous run leaves them, and
// a recording message pane.
#include "../message/messageportfakes.h"
#include "../store/groupfixture.h"
#include "folderportfakes.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include "folders/folderregistration.h"
#include "folders/groupvieweritem_p.h"
#include "folders/grouplistview.h"
#include "folders/messagelist.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QStringList>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace listfixture {

// 2026-12-15 12:00:00 UTC, a Tuesday.
constexpr qint64 noon = 1797336000;

// The subsystems above the lists, answering for the whole test process as a program without
// them would.
inline FakeFolderPorts &folderPorts()
{
    static FakeFolderPorts ports;
    return ports;
}

inline void startTestProcess(std::unique_ptr<TestEnvironment> &environment,
                             std::unique_ptr<MessageRecorder> &messages)
{
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    installMessagePortFakes();
    setClockForTesting([] { return noon; });
    folderPorts();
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
    registerFolders();
    listRows().install(messageListsForStore());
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
    qint32 account = 0;  // the account it came in by; 0 for none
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
                       GroupType type = GroupType::Folder)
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
        r.accountId = mail.account;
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

// Every row of the list, open or not, in list order.
inline void forEachRow(GroupListView *view, const std::function<void(GroupViewerItem *)> &visit)
{
    view->owner()->forEachRow(visit);
}

inline QString rowName(const GroupViewerItem *row)
{
    return row->isHeader() ? QLatin1Char('[') + row->headerCaption() + QLatin1Char(']')
                           : QString::number(row->number());
}

// The rows of a list as an outline: one entry per row, children indented by two blanks,
// header rows in brackets, message rows by number.
inline QStringList outline(GroupListView *view)
{
    QStringList lines;
    forEachRow(view, [&lines](GroupViewerItem *row) {
        int depth = 0;
        for (GroupViewerItem *p = row->parent(); p; p = p->parent())
            ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + rowName(row);
    });
    return lines;
}

// The top-level rows only.
inline QStringList topLevel(GroupListView *view)
{
    QStringList lines;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        lines << rowName(view->topLevelItem(i));
    return lines;
}

// The outline after a sort by the rows' own comparison, without changing the list: each level
// sorted stably, ascending by the comparison and descending by its reverse, as a tree widget
// sorts its items.
inline QStringList outlineSortedByComparison(GroupListView *view, int column, bool ascending)
{
    const auto sorted = [column, ascending](GroupViewerItem *parent, int count,
                                            GroupViewerItem *(*childAt)(GroupViewerItem *, int)) {
        std::vector<GroupViewerItem *> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(childAt(parent, i));
        std::stable_sort(rows.begin(), rows.end(), [column, ascending](GroupViewerItem *a, GroupViewerItem *b) {
            return ascending ? a->compare(*b, column, true) < 0 : b->compare(*a, column, false) < 0;
        });
        return rows;
    };
    std::vector<std::pair<GroupViewerItem *, int>> pending;
    const std::vector<GroupViewerItem *> top = sorted(
        view->invisibleRootItem(), view->topLevelItemCount(),
        [](GroupViewerItem *parent, int i) { return parent->child(i); });
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.push_back({*it, 0});
    QStringList lines;
    while (!pending.empty()) {
        auto [row, depth] = pending.back();
        pending.pop_back();
        lines << QString(depth * 2, QLatin1Char(' ')) + rowName(row);
        const std::vector<GroupViewerItem *> children = sorted(
            row, row->childCount(), [](GroupViewerItem *parent, int i) { return parent->child(i); });
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back({*it, depth + 1});
    }
    return lines;
}

} // namespace listfixture
