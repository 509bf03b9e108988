/*
 * Reads and edits the text files in which an account keeps its known groups or folders, one per
 * line. IMAP accounts have one such file; news accounts have a main list and a second one for new
 * groups, and reading or counting covers both while adding and removing touch only the main list.
 * Editing leaves a missing or empty list alone and reports success. Failures to read a list for
 * the caller, to edit it or to delete it show a warning and return false.
 */
#include "accounts/account.h"

#include "accounts/accountlist.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

void groupListWarning()
{
    showMessage(MessageWarning, "Unable to open account's list of groups");
}

// The group name a list line gives. A TAB counts as a blank: servers separate names from
// descriptions with either.
QString groupNameOfLine(const QString &line, bool wholeLine)
{
    // A quoted name ends at the first quote without a backslash before it, and wholeLine has no
    // effect on it. For "Sent Items" followed by other text, end stops at 11 and mid(1, 10) gives
    // Sent Items. Without a closing quote the rest of the line is the name.
    if (line.startsWith(QLatin1Char('"'))) {
        int end = 1;
        while (end < line.size()) {
            if (line.at(end) == QLatin1Char('"') && line.at(end - 1) != QLatin1Char('\\'))
                break;
            ++end;
        }
        return unquoteString(line.mid(1, end - 1), false);
    }
    const QString text = unquoteString(line, false);
    if (wholeLine)
        return text;
    // With wholeLine off, "comp.lang.c", a TAB and a description give comp.lang.c; a line without
    // a blank is returned entire.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))
            return text.left(i);
    }
    return text;
}

// False (after the warning) when the file exists but cannot be read.
bool appendListFile(const QString &path, QStringList &list, bool wholeLines)
{
    QFile file(path);
    // A list that was never fetched is no error: nothing is appended and the caller goes on.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        groupListWarning();
        return false;
    }
    const QStringList lines =
        QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines)
        list.append(groupNameOfLine(line, wholeLines));
    return true;
}

QString listFileOf(const Account *account)
{
    if (account->type() == AccountType::OfflineIMAP || account->isOnlineIMAP())
        return account->foldersPath();
    if (account->isNews())
        return account->newsgroupsPath();
    return QString();
}

// Unlike appendListFile, an unreadable file counts as empty here and shows no warning.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Names are added to what the list already holds; it is never cleared here. Asking for new groups
// only is meaningful for news accounts, and others succeed with nothing added. When the main news
// list fails, the second file is not tried.
bool Account::readGroupList(QStringList &list, bool wholeLines, bool newOnly)
{
    if (newOnly)
        return isNews() ? appendListFile(newNewsgroupsPath(), list, wholeLines) : true;
    if (type() == AccountType::OfflineIMAP || isOnlineIMAP())
        return appendListFile(foldersPath(), list, wholeLines);
    if (isNews()) {
        return appendListFile(newsgroupsPath(), list, wholeLines)
            && appendListFile(newNewsgroupsPath(), list, wholeLines);
    }
    return true;
}

bool Account::appendToGroupList(const QString &line)
{
    // A missing file also has size 0, so a list is never begun with a single name, which would
    // pass for the account's complete list.
    const QString path = listFileOf(this);
    if (path.isEmpty() || QFileInfo(path).size() == 0)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::Append)) {
        groupListWarning();
        return false;
    }
    file.write(line.toLocal8Bit() + '\n');
    file.close();
    return sortTextFile(path, true);
}

bool Account::removeFromGroupList(const QString &prefix)
{
    const QString path = listFileOf(this);
    // An empty prefix must stop here, since every line starts with it and the whole list would go.
    if (path.isEmpty() || prefix.isEmpty() || QFileInfo(path).size() == 0)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        groupListWarning();
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Compared as bytes in the local encoding, the one appendToGroupList writes. This is a plain
    // prefix match: "comp.lang" also removes comp.lang.c.
    const QByteArray start = prefix.toLocal8Bit();
    QByteArray kept;
    for (int i = 0; i < lines.size(); ++i) {
        // Text ending in a newline splits into one empty last part: "a\nb\n" gives a, b and an
        // empty one. Keeping it would add a blank line at each removal.
        if (i == lines.size() - 1 && lines.at(i).isEmpty())
            break;
        if (!lines.at(i).startsWith(start))
            kept += lines.at(i) + '\n';
    }
    if (!writeFileSafely(path, kept)) {
        groupListWarning();
        return false;
    }
    return true;
}

// Blank names are skipped, and a name given twice counts twice, so callers can compare the result
// with names.size() to learn whether all are listed.
int Account::countListedGroups(const QStringList &names)
{
    const QString text = QString::fromLocal8Bit(fileBytes(newsgroupsPath()) + fileBytes(newNewsgroupsPath()));
    int count = 0;
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        bool listed = false;
        // The name must begin a line and be followed by a separator, so comp.lang is not found
        // merely because comp.lang.c is listed.
        for (const QChar after : {QLatin1Char(' '), QLatin1Char('\t'), QLatin1Char('\n')}) {
            const QString entry = name + after;
            if (text.startsWith(entry) || text.contains(QLatin1Char('\n') + entry)) {
                listed = true;
                break;
            }
        }
        if (listed)
            ++count;
    }
    return count;
}

bool Account::deleteNewGroupsFile()
{
    const QString path = newNewsgroupsPath();
    if (QFile::exists(path) && !QFile::remove(path)) {
        showMessage(MessageWarning, "Unable to delete new groups file");
        return false;
    }
    return true;
}

bool deleteNewGroupsFiles(AccountType type)
{
    // The loop walks a copy of the store's list, which keeps the iteration valid if the list
    // itself changes.
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        if (account->type() == type && !account->deleteNewGroupsFile())
            return false;
    }
    return true;
}

bool groupListChangedSince(AccountType type, bool newOnly, const QDateTime &since)
{
    if (type != AccountType::News)
        return false;
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        if (!account->isNews())
            continue;
        const QFileInfo info(newOnly ? account->newNewsgroupsPath() : account->newsgroupsPath());
        // Strictly later: a file modified exactly at since does not count, nor does one that does
        // not exist.
        if (info.exists() && info.lastModified() > since)
            return true;
    }
    return false;
}
