/*
 * Converts between the text of the identities index and plain entry records, and mends their ids.
 * Reading splits the text into lines, takes the counter off the first and turns the others into
 * entries until the "end" line. Writing goes from Identity to IdentityEntry to one tab-separated
 * line, so reader and writer must agree on field order and tags. On a load, repairIdentityIds runs
 * between parsing and the construction of the identities.
 */
#include "compose/identitiesfile_p.h"

#include "compose/identity.h"
#include "toolkit/util/escaping.h"

#include <QSet>

#include <limits>
#include <QStringList>

namespace {

// Reads the counter like a stream extraction: optional blanks, a sign and digits. pos is
// left after the number.
int leadingNumber(const QString &line, qsizetype &pos)
{
    // "  12end" returns 12 and leaves pos at "end". Without digits pos goes back to 0, so blanks
    // or a sign remain part of the line. A number too large for int returns 0, yet pos still moves
    // past it.
    pos = 0;
    while (pos < line.size() && (line.at(pos) == QLatin1Char(' ') || line.at(pos) == QLatin1Char('\t')))
        ++pos;
    const qsizetype start = pos;
    if (pos < line.size() && (line.at(pos) == QLatin1Char('-') || line.at(pos) == QLatin1Char('+')))
        ++pos;
    const qsizetype digits = pos;
    // isDigit() also accepts digits of other scripts; the second test limits the number to ASCII.
    while (pos < line.size() && line.at(pos).isDigit() && line.at(pos).unicode() < 128)
        ++pos;
    if (pos == digits) {
        pos = 0;
        return 0;
    }
    bool ok = false;
    const int value = line.mid(start, pos - start).toInt(&ok);
    return ok ? value : 0;
}

// Undoes the unsigned form identityFileLine writes: 4294967295 comes back as -1. Text that is no
// unsigned number gives 0.
int unsignedField(const QString &value)
{
    bool ok = false;
    const uint number = value.toUInt(&ok);
    return ok ? int(number) : 0;
}

void takeIdentityLine(const QString &line, IdentitiesFileContents &contents)
{
    // The split comes before unescaping, so a tab produced by unescaping stays inside its field.
    // Empty fields are kept because the first six are known by position.
    const QStringList fields = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
    if (fields.size() < 2)
        return;
    IdentityEntry entry;
    bool ok = false;
    entry.id = fields.at(0).toInt(&ok);
    // 0 marks an unusable id, which repairIdentityIds later replaces.
    if (!ok)
        entry.id = 0;
    QString *texts[] = {&entry.name, &entry.email, &entry.organization, &entry.signature,
                        &entry.replyTo};
    // A short line is accepted: the texts it lacks stay empty.
    for (int i = 0; i < 5 && i + 1 < fields.size(); ++i)
        *texts[i] = unescapeText(fields.at(i + 1));
    // From here on a field is known by its first character, so "F5" sets the flags to 5. A tag
    // that is absent leaves the entry's default.
    for (qsizetype i = 6; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        if (field.isEmpty())
            continue;
        const QString value = field.mid(1);
        switch (field.at(0).unicode()) {
        case 'F': entry.flags = quint32(unsignedField(value)); break;
        case 'M': entry.sentMailFolder = unsignedField(value); break;
        case 'N': entry.sentNewsFolder = unsignedField(value); break;
        case 'H': entry.hostName = unescapeText(value); break;
        case 'K': entry.pgpUserId = unescapeText(value); break;
        default: break;
        }
    }
    contents.entries.append(entry);
}

} // namespace

IdentitiesFileContents parseIdentitiesFile(const QString &text)
{
    IdentitiesFileContents contents;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final LF ends the last line; it does not open an empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Lets a file with CRLF line ends parse too; otherwise "end\r" would not match and the CR
        // would stick to the last field.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A first line holding just "7" sets the counter to 7 and leaves an empty text, which
        // takeIdentityLine skips for having fewer than two fields.
        if (i == 0) {
            qsizetype pos = 0;
            contents.lastIdentityId = leadingNumber(line, pos);
            line = line.mid(pos);
        }
        if (line == QLatin1String("end")) {
            // Tells a complete file from a cut one: loadIdentities turns to the backup when the
            // main file lacks this line.
            contents.endSeen = true;
            break;
        }
        takeIdentityLine(line, contents);
    }
    return contents;
}

QString identityFileLine(const IdentityEntry &e)
{
    // All tags are written, even for zero or empty values. A new one needs its case in
    // takeIdentityLine, or it is lost on the next load.
    const QChar tab = QLatin1Char('\t');
    return QString::number(e.id) + tab + escapeText(e.name) + tab + escapeText(e.email) + tab
           + escapeText(e.organization) + tab + escapeText(e.signature) + tab
           + escapeText(e.replyTo) + tab + QLatin1Char('F') + QString::number(e.flags) + tab
           + QLatin1Char('M') + QString::number(quint32(e.sentMailFolder)) + tab
           + QLatin1Char('N') + QString::number(quint32(e.sentNewsFolder)) + tab
           + QLatin1Char('H') + escapeText(e.hostName) + tab + QLatin1Char('K')
           + escapeText(e.pgpUserId) + QLatin1Char('\n');
}

IdentityEntry identityEntry(const Identity &identity)
{
    // A field added to IdentityEntry has to be copied here as well, or it is saved with its
    // default value.
    IdentityEntry e;
    e.id = identity.id();
    e.name = identity.name;
    e.email = identity.email;
    e.organization = identity.organization;
    e.signature = identity.signature;
    e.replyTo = identity.replyTo;
    e.flags = identity.flags();
    e.sentMailFolder = identity.sentMailFolder();
    e.sentNewsFolder = identity.sentNewsFolder();
    e.hostName = identity.hostName;
    e.pgpUserId = identity.pgpUserId;
    return e;
}

// loadIdentities compares this text with the bytes it read, so any change of format makes loaded
// identities count as modified and be written again. The list must hold no null pointers.
QString identitiesFileText(int lastId, const QList<Identity *> &identities)
{
    QString text = QString::number(lastId) + QLatin1Char('\n');
    for (const Identity *identity : identities)
        text += identityFileLine(identityEntry(*identity));
    text += QStringLiteral("end\n");
    return text;
}

void repairIdentityIds(IdentitiesFileContents &contents)
{
    // The highest id is found over all entries before any is handed out, so a fresh id cannot meet
    // one further down. With counter 2 and ids 1, 0, 1, 5 it is 5, the ids become 1, 6, 7, 5 and
    // the counter 7.
    int highest = contents.lastIdentityId;
    for (const IdentityEntry &entry : std::as_const(contents.entries))
        highest = qMax(highest, entry.id);
    QSet<int> taken;
    QList<IdentityEntry> kept;
    for (IdentityEntry &entry : contents.entries) {
        // Of entries sharing an id the first keeps it, and the later ones are renumbered.
        if (entry.id == 0 || taken.contains(entry.id)) {
            // Past the last id no fresh one exists; such a line cannot be told apart.
            if (highest == std::numeric_limits<int>::max())
                continue;
            entry.id = ++highest;
        }
        taken.insert(entry.id);
        kept.append(entry);
    }
    contents.entries = kept;
    contents.lastIdentityId = highest;
}
