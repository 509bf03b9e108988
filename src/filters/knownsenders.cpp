/*
 * Holds the sender addresses the junk check accepts or rejects, and the own addresses, in two maps
 * of one store, and loads and saves both in the Senders file. An entry files itself in its map
 * when constructed and takes itself out when destroyed. Lookups try the exact address first, then
 * the entries as wildcard patterns. Changes set the store's dirty flag, without which writing does
 * nothing, and reading falls back on the backup when the main file is missing or incomplete.
 */
#include "filters/knownsenders.h"

#include "filters/filterevents.h"

#include "message/addresses.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QFile>

namespace {

// Letters compare without case, ? takes one character, and the pattern must cover the text to its
// end. A star tries each length from zero up by calling itself on the rest: for "a*c" and "abcc",
// the remaining "c" fails after skipping nothing or "b" and fits after skipping "bc".
bool globMatches(const QString &pattern, qsizetype p, const QString &text, qsizetype t)
{
    while (p < pattern.size()) {
        const QChar c = pattern.at(p);
        if (c == QLatin1Char('*')) {
            while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
                ++p;
            if (p == pattern.size())
                return true;
            for (qsizetype k = t; k <= text.size(); ++k) {
                if (globMatches(pattern, p, text, k))
                    return true;
            }
            return false;
        }
        if (t >= text.size())
            return false;
        if (c == QLatin1Char('?')) {
            ++p;
            ++t;
            continue;
        }
        if (c == QLatin1Char('[')) {
            // Searching from p + 2 lets a ] directly after the [ stand for itself. With no closing
            // ] the [ is compared as a plain character further down.
            const qsizetype close = pattern.indexOf(QLatin1Char(']'), p + 2);
            if (close > p) {
                qsizetype i = p + 1;
                bool negate = false;
                if (pattern.at(i) == QLatin1Char('!') || pattern.at(i) == QLatin1Char('^')) {
                    negate = true;
                    ++i;
                }
                bool found = false;
                const QChar ch = text.at(t).toLower();
                for (; i < close; ++i) {
                    const QChar low = pattern.at(i).toLower();
                    if (i + 2 < close && pattern.at(i + 1) == QLatin1Char('-')) {
                        const QChar high = pattern.at(i + 2).toLower();
                        found = found || (ch >= low && ch <= high);
                        i += 2;
                    } else {
                        found = found || ch == low;
                    }
                }
                // The character passes when found differs from negate: [a-c] turns down d, and
                // [!a-c] turns down b.
                if (found == negate)
                    return false;
                p = close + 1;
                ++t;
                continue;
            }
        }
        if (c.toLower() != text.at(t).toLower())
            return false;
        ++p;
        ++t;
    }
    return t == text.size();
}

bool listHolds(const KnownSenderMap &map, const QString &address, bool accepted)
{
    const auto exact = map.constFind(address);
    // An entry filed under the exact address decides alone, so a rejecting entry for one address
    // overrules an accepting pattern that also matches it.
    if (exact != map.constEnd())
        return (*exact)->isAccepted() == accepted;
    for (const KnownSender *entry : map) {
        if (entry->isAccepted() == accepted && senderPatternMatches(entry->address(), address))
            return true;
    }
    return false;
}

void stepThrough(const KnownSenderMap &map, KnownSender *&out, bool &more)
{
    if (!more) {
        out = map.isEmpty() ? nullptr : map.first();
        more = out != nullptr;
        return;
    }
    // The next entry is looked up by key, so others may come and go between steps, but the one in
    // out must still exist because its address is read here.
    auto it = out ? map.upperBound(out->address()) : map.constEnd();
    if (it == map.constEnd()) {
        out = nullptr;
        more = false;
        return;
    }
    out = *it;
}

QString sendersPath(bool backup)
{
    QString path = QStringLiteral("Senders");
    if (backup)
        path += QStringLiteral(".backup");
    if (!configPath(path, false))
        return {};
    return path;
}

bool nonZero(const QString &text)
{
    return text.trimmed().toInt() != 0;
}

// The field order must match what parseSendersText reads. A raw tab or line feed in the address
// would split the record, hence the escaping.
QString senderLineText(const KnownSender *entry)
{
    const QChar tab = QLatin1Char('\t');
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return escapeText(entry->address()) + tab + bit(entry->isOwnAddress()) + tab
           + bit(entry->isAccepted()) + tab + bit(entry->isAutomatic()) + QLatin1Char('\n');
}

} // namespace

KnownSenderStore &knownSenderStore()
{
    static KnownSenderStore store;
    return store;
}

KnownSenderMap &knownSenders()
{
    return knownSenderStore().senders();
}

KnownSenderMap &ownAddresses()
{
    return knownSenderStore().ownAddresses();
}

// The entry puts itself into the map its own flag selects, so callers create it with new and need
// not keep the pointer.
KnownSender::KnownSender(const QString &address, bool ownAddress, bool accept, bool automatic)
    : senderAddress(address), own(ownAddress), accepted(accept), automaticEntry(automatic)
{
    (own ? ownAddresses() : knownSenders()).insert(senderAddress, this);
    knownSenderStore().setDirty(true);
    emit filterEvents().knownSenderAdded(this);
}

KnownSender::~KnownSender()
{
    emit filterEvents().knownSenderRemoved(this);
    KnownSenderMap &map = own ? ownAddresses() : knownSenders();
    const auto it = map.find(senderAddress);
    // A later entry may have taken over this address; erasing by key alone would remove that one
    // instead.
    if (it != map.end() && *it == this)
        map.erase(it);
    knownSenderStore().setDirty(true);
}

void KnownSender::setAddress(const QString &address)
{
    // The map keeps its own copy of the key, so the entry must leave under the old address before
    // it is filed under the new one.
    KnownSenderMap &map = own ? ownAddresses() : knownSenders();
    const auto it = map.find(senderAddress);
    if (it != map.end() && *it == this)
        map.erase(it);
    senderAddress = address;
    map.insert(senderAddress, this);
    knownSenderStore().setDirty(true);
}

bool senderPatternMatches(const QString &pattern, const QString &address)
{
    return globMatches(pattern, 0, address, 0);
}

bool isKnownSender(const QString &address) { return listHolds(knownSenders(), address, true); }
bool isRejectedSender(const QString &address) { return listHolds(knownSenders(), address, false); }
bool isOwnAddress(const QString &address) { return listHolds(ownAddresses(), address, true); }

bool isAddressedToOwnAddress(const QString &addressList)
{
    for (const QString &entry : splitAddressList(addressList)) {
        if (isOwnAddress(extractAddress(entry)))
            return true;
    }
    return false;
}

void nextKnownSender(KnownSender *&out, bool &more) { stepThrough(knownSenders(), out, more); }
void nextOwnAddress(KnownSender *&out, bool &more) { stepThrough(ownAddresses(), out, more); }

void deleteAllKnownSenders()
{
    // Entries replaced under their address are no longer in a map; they are leaked by
    // design of the maps (they own nothing else), so only the filed ones are deleted.
    const QList<KnownSender *> known = knownSenders().values();
    const QList<KnownSender *> own = ownAddresses().values();
    qDeleteAll(known);
    qDeleteAll(own);
    knownSenders().clear();
    ownAddresses().clear();
}

// Works in one pass, so an escaped backslash followed by t gives a backslash and a t, not a tab.
// An unknown escape and a lone backslash at the end are kept as they are.
QString unescapeStoredField(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        switch (next.unicode()) {
        case '\\': out += QLatin1Char('\\'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: out += c; out += next; break;
        }
        ++i;
    }
    return out;
}

SendersFileContents parseSendersText(const QString &text)
{
    SendersFileContents contents;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        // Saved entries carry tabs, so no address can be mistaken for this marker. Whatever
        // follows it is ignored.
        if (line == QLatin1String("end")) {
            contents.endSeen = true;
            break;
        }
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        // Three fields are enough; without a fourth the entry counts as not automatic.
        if (pieces.size() < 3)
            continue;
        SenderLine entry;
        entry.address = unescapeStoredField(pieces.at(0));
        entry.ownAddress = nonZero(pieces.at(1));
        entry.accept = nonZero(pieces.at(2));
        entry.automatic = pieces.size() > 3 && nonZero(pieces.at(3));
        contents.lines.append(entry);
    }
    return contents;
}

QString sendersFileText()
{
    QString text;
    for (const KnownSender *entry : knownSenders())
        text += senderLineText(entry);
    for (const KnownSender *entry : ownAddresses())
        text += senderLineText(entry);
    text += QStringLiteral("end\n");
    return text;
}

// Tries the main file and calls itself once for the backup if that file is missing or lacks its
// end line. The backup is taken even without an end line, and if it is missing too, the lists end
// up empty and the load still succeeds.
bool readSenders(bool backup)
{
    const QString path = sendersPath(backup);
    if (path.isEmpty())
        return false;
    if (!QFile::exists(path)) {
        if (!backup)
            return readSenders(true);
        deleteAllKnownSenders();
        knownSenderStore().setDirty(false);
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read senders");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const SendersFileContents contents = parseSendersText(QString::fromLocal8Bit(bytes));
    if (!backup && !contents.endSeen)
        return readSenders(true);
    deleteAllKnownSenders();
    for (const SenderLine &line : contents.lines)
        new KnownSender(line.address, line.ownAddress, line.accept, line.automatic);
    // Creating the entries set the flag, so it has to be cleared after the loop, not before.
    knownSenderStore().setDirty(false);
    if (!backup && !endLineIsLast(bytes)) {
        // Bytes after the end line keep this file from becoming the backup, and the dirty flag
        // makes the next writeSenders replace it.
        reportBytesAfterEndLine(path);
        knownSenderStore().setDirty(true);
    } else if (!backup && !copyFile(path, sendersPath(true), false)) {
        showMessage(MessageWarning, "Unable to backup senders file");
    }
    return true;
}

bool writeSenders()
{
    if (!knownSenderStore().isDirty())
        return true;
    const QString path = sendersPath(false);
    if (path.isEmpty())
        return false;
    if (!writeFileSafely(path, sendersFileText().toLocal8Bit())) {
        showMessage(MessageWarning, "Unable to write senders");
        return false;
    }
    // Cleared only after a successful write, so a failed one is tried again at the next call.
    knownSenderStore().setDirty(false);
    return true;
}
