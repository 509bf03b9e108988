/*
 * Loads and saves the account list as text: the last used id, one tab-separated line per account,
 * then "end". Reading parses the lines into AccountFields, opens the password fields and
 * constructs the accounts; writing turns each account back into a line with its password
 * protected. The store's dirty flag decides whether a save happens, and two flags in this file
 * link reading to writing. A backup copy is read when the index is missing or has no "end" line.
 */
#include "accounts/accountsfile.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountports.h"
#include "toolkit/msgbox.h"
#include "toolkit/platform/dataprotection.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

// Marks a protected password; no plain password of an older file starts with it.
const QLatin1String passwordMarker("{aesgcm}");

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Set while the file is read: a new account made by the reader writes nothing.
bool readingAccounts = false;
// A plain password was read: the next save also refreshes ".backup", so the old text goes
// from both files.
bool refreshBackupOnSave = false;

// The name is relative; callers pass it through configPath() before they open the file.
QString accountsPath(bool backup)
{
    QString path = QStringLiteral("Accounts/Index");
    if (backup)
        path += QLatin1String(".backup");
    return path;
}

// Text that is no number, or one beyond 32 bits, counts as 0: "", "abc" and "3000000000" all give
// 0.
qint32 fieldNumber(const QString &value)
{
    bool ok = false;
    const qint32 number = value.toInt(&ok);
    return ok ? number : 0;
}

// A negative number written from a signed value keeps its bits: "-1" fails toUInt(), is read as
// the signed -1 and becomes 4294967295.
quint32 fieldUnsigned(const QString &value)
{
    bool ok = false;
    const quint32 number = value.toUInt(&ok);
    if (ok)
        return number;
    return quint32(fieldNumber(value));
}

// The first four fields go by position: name, host, user and password. The rest carry a letter, so
// port 110 becomes "P110". An account with ForgetLogin leaves user and password empty but keeps
// their places. A password field that could not be opened is written back as it was read, so
// saving does not lose it.
QString accountLine(const Account *account)
{
    const bool forget = account->hasFlag(AccountFlag::ForgetLogin);
    QString passwordField;
    if (!forget) {
        if (!account->undecryptedPasswordField.isEmpty())
            passwordField = account->undecryptedPasswordField;
        else if (!account->password().isEmpty())
            passwordField = protectedPasswordField(account->password());
    }
    QStringList fields;
    fields << account->name() << account->host() << (forget ? QString() : account->user())
           << passwordField;
    auto tag = [&fields](char letter, const QString &value) {
        fields << QLatin1Char(letter) + value;
    };
    tag('A', QString::number(account->id()));
    tag('T', QString::number(accountTypeNumber(account->type())));
    tag('P', QString::number(account->port()));
    tag('L', QString::number(account->lastUid));
    tag('F', QString::number(account->flags()));
    tag('H', account->folderPrefixes());
    tag('E', QString::number(account->autoTransferSeconds()));
    tag('C', QString::number(account->connections()));
    // Only the low 32 bits are written, which is what fieldUnsigned() can read back; the highest
    // time that returns unchanged is 4294967295.
    tag('G', QString::number(quint32(quint64(account->lastGroupList) & 0xffffffffu)));
    tag('N', QString::number(account->newGroupDays()));
    tag('I', QString::number(account->identityId()));
    tag('V', QString::number(account->uidValidity));
    tag('S', quoteString(account->hierarchyDelimiter(), true));
    tag('W', QString::number(account->triggerId()));
    tag('D', QString::number(account->defaultGroupId()));
    tag('R', QString::number(account->refetchCount()));
    return fields.join(QLatin1Char('\t'));
}

// The numbers start at 0, so a tag absent from the line reads as 0; an id of 0 makes the account
// take a new one.
struct AccountFields
{
    QString name, host, user, passwordField, prefixes, delimiter;
    qint32 id = 0, type = 0, port = 0, lastUid = 0, autoSeconds = 0, connections = 0;
    qint32 groupDays = 0, identityId = 0, uidValidity = 0, triggerId = 0, groupId = 0;
    qint32 refetch = 0;
    quint32 flags = 0, lastGroupList = 0;
};

// value() gives an empty string for a field the line lacks, so a short line is still accepted.
// From the fifth field on the order does not matter: "P110" splits into the letter P and "110" and
// sets port 110. Unknown letters are passed over, and of a repeated letter the last one counts.
AccountFields parseAccountLine(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char('\t'));
    AccountFields f;
    f.name = parts.value(0);
    f.host = parts.value(1);
    f.user = parts.value(2);
    f.passwordField = parts.value(3);
    for (int i = 4; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty())
            continue;
        const QString value = part.mid(1);
        switch (part.at(0).unicode()) {
        case 'A': f.id = fieldNumber(value); break;
        case 'T': f.type = fieldNumber(value); break;
        case 'P': f.port = fieldNumber(value); break;
        case 'L': f.lastUid = fieldNumber(value); break;
        case 'F': f.flags = fieldUnsigned(value); break;
        case 'H': f.prefixes = value; break;
        case 'E': f.autoSeconds = fieldNumber(value); break;
        case 'C': f.connections = fieldNumber(value); break;
        // Unsigned, so a time after 2038 survives a read.
        case 'G': f.lastGroupList = fieldUnsigned(value); break;
        case 'N': f.groupDays = fieldNumber(value); break;
        case 'I': f.identityId = fieldNumber(value); break;
        case 'V': f.uidValidity = fieldNumber(value); break;
        // The second argument must match the one given to quoteString() in accountLine(), or the
        // delimiter may not come back as it was.
        case 'S': f.delimiter = unquoteString(value, true); break;
        case 'W': f.triggerId = fieldNumber(value); break;
        case 'D': f.groupId = fieldNumber(value); break;
        case 'R': f.refetch = fieldNumber(value); break;
        default: break;
        }
    }
    return f;
}

// Runs the account wizard for each kind the user agrees to, until both kinds exist or are
// declined.
void offerFirstAccounts()
{
    bool incomingSettled = false;
    bool outgoingSettled = false;
    while (!incomingSettled && !outgoingSettled) {
        if (hasIncomingAccount()) {
            incomingSettled = true;
        } else if (MsgBox::confirm(nullptr,
                                   Account::tr("You have not set up any incoming mail accounts.\n"
                                               "Would you like to set one up now?"),
                                   QStringLiteral("&Yes"), QStringLiteral("&No"), 1)) {
            accountCreation()->runAccountWizard(AccountType::POP3, nullptr);
        } else {
            incomingSettled = true;
        }
        if (hasSendAccount()) {
            outgoingSettled = true;
        } else if (MsgBox::confirm(nullptr,
                                   Account::tr("You have not set up any outgoing mail accounts.\n"
                                               "Would you like to set one up now?"),
                                   QStringLiteral("&Yes"), QStringLiteral("&No"), 1)) {
            accountCreation()->runAccountWizard(AccountType::SMTP, nullptr);
        } else {
            outgoingSettled = true;
        }
    }
}

} // namespace

// Base64 has neither tabs nor line breaks, so the result fits into one field of the account line.
// When protecting fails the result is empty: the password is then left out of the file rather than
// written in plain text.
QString protectedPasswordField(const QString &password)
{
    QByteArray sealed;
    if (!protectData(password.toUtf8(), sealed))
        return QString();
    return passwordMarker + QString::fromLatin1(sealed.toBase64());
}

// There are three outcomes. A field without the marker is the password itself: "abc" gives "abc"
// with wasPlain true, while an empty field gives an empty password with wasPlain false. A marked
// field that opens gives the password. A marked field that does not open clears the password and
// returns false, and the caller has to keep the field text if it is to survive.
bool passwordFromField(const QString &field, QString &password, bool *wasPlain)
{
    if (wasPlain)
        *wasPlain = false;
    if (!field.startsWith(passwordMarker)) {
        password = field;
        if (wasPlain)
            *wasPlain = !field.isEmpty();
        return true;
    }
    QByteArray plain;
    const QByteArray sealed = QByteArray::fromBase64(field.mid(passwordMarker.size()).toLatin1());
    if (!unprotectData(sealed, plain)) {
        password.clear();
        return false;
    }
    password = QString::fromUtf8(plain);
    return true;
}

// False means that the path could not be had or that an existing file could not be opened; a
// missing file is no failure. The call with backup false goes over to the backup at most once,
// since the call with backup true never calls itself again.
bool readAccounts(bool backup)
{
    QString path = accountsPath(backup);
    if (!configPath(path, false))
        return false;

    QFile file(path);
    bool endFound = false;
    bool mustSave = false;
    if (!file.exists()) {
        if (!backup)
            return readAccounts(true);
    } else {
        if (!file.open(QIODevice::ReadOnly)) {
            showMessage(MessageWarning, "Unable to read accounts file");
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();

        // A second pass over the backup starts from an empty list here, so accounts taken from an
        // incomplete index do not appear twice.
        deleteAllAccounts();
        accountStore().setDirty(false);
        QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
        accountStore().setLastId(fieldNumber(lines.value(0)));

        // All lines are parsed before the first account is constructed, so the highest id is known
        // in time. With 5 on the first line and accounts with ids 0 and 7, the last id becomes 7
        // before the account without an id gets its own.
        QList<AccountFields> read;
        qint32 highestId = accountStore().lastId();
        for (int i = 1; i < lines.size(); ++i) {
            if (lines.at(i) == QLatin1String("end")) {
                endFound = true;
                break;
            }
            // Text that ends in a line break splits into one more, empty, piece, which is not an
            // account.
            if (i == lines.size() - 1 && lines.at(i).isEmpty())
                break;
            read.append(parseAccountLine(lines.at(i)));
            highestId = qMax(highestId, read.last().id);
        }
        // An account without an id takes a new one; it must not be one a later line holds.
        accountStore().setLastId(highestId);

        bool keyTrouble = false;
        bool anyNewId = false;
        // Without this flag a save during the loop could replace the index with a list that is
        // only partly read.
        readingAccounts = true;
        for (const AccountFields &f : read) {
            QString password;
            bool plain = false;
            const bool opened = passwordFromField(f.passwordField, password, &plain);
            auto *account = new Account(
                f.name, accountTypeFromNumber(f.type), f.host, f.port, f.user, password, f.flags,
                f.autoSeconds, f.lastUid, f.connections, f.lastGroupList, 0, f.groupDays, f.identityId,
                f.uidValidity, f.prefixes, f.delimiter, f.triggerId, f.groupId, f.refetch, f.id);
            // accountLine() writes the stored field back untouched, so the password can still be
            // opened on a later read if the key works again.
            if (!opened) {
                keyTrouble = true;
                account->undecryptedPasswordField = f.passwordField;
                account->loggedIn = false;
            }
            if (plain)
                refreshBackupOnSave = true;
            if (f.id == 0)
                anyNewId = true;
        }
        readingAccounts = false;
        if (keyTrouble)
            showMessage(MessageWarning,
                        "Some account passwords could not be decrypted; you will be asked for "
                        "them when they are needed");

        bool damagedTail = false;
        // The backup is replaced only by an index whose "end" line is present and last, so a
        // cut-off or damaged index does not overwrite the good copy.
        if (!backup) {
            if (!endFound)
                return readAccounts(true);
            QString backupPath = accountsPath(true);
            if (!endLineIsLast(bytes)) {
                damagedTail = true;
                reportBytesAfterEndLine(path);
            } else if (!configPath(backupPath, false) || !copyFile(path, backupPath, false)) {
                showMessage(MessageWarning, "Unable to backup accounts file");
            } else {
                // The backup holds the same password fields as the index and needs the same narrow
                // permissions.
                QFile::setPermissions(backupPath, ownerOnly);
            }
        }
        // A plain password, a new id or a damaged end must reach the file at the next save.
        mustSave = refreshBackupOnSave || anyNewId || damagedTail;
    }

    // An index whose last id is above 0 skips the offer even when no account is left in it.
    if (accountStore().lastId() == 0 && !hasIncomingAccount() && !hasSendAccount())
        offerFirstAccounts();
    accountStore().setDirty(mustSave);
    return true;
}

// Returns true without writing when nothing has changed or a read is under way. A failed write
// leaves the dirty flag set, so the next call tries again.
bool writeAccounts(bool)
{
    if (readingAccounts || !accountStore().isDirty())
        return true;
    QString path = accountsPath(false);
    if (!configPath(path, false))
        return false;

    QStringList lines;
    lines << QString::number(accountStore().lastId());
    for (Account *account : accountStore().accounts()) {
        lines << accountLine(account);
        // The accounts' own state files are saved along the way, so this happens only when the
        // list itself is dirty.
        if (account->uidlsLoaded() && account->uidlsDirty)
            account->writeUidls(false);
        if (account->newsStatusLoaded())
            account->writeNewsStatus();
    }
    lines << QStringLiteral("end");
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit();
    if (!writeFileSafely(path, bytes, ownerOnly)) {
        showMessage(MessageWarning, "Unable to write accounts file");
        return false;
    }
    accountStore().setDirty(false);
    // If the backup cannot be written, the flag stays set and the next save of a dirty list tries
    // again; the result is still true because the index was written.
    if (refreshBackupOnSave) {
        QString backupPath = accountsPath(true);
        if (configPath(backupPath, false) && writeFileSafely(backupPath, bytes, ownerOnly))
            refreshBackupOnSave = false;
    }
    return true;
}
