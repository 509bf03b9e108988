/*
 * Converts the Filters file between text and the filter store. Reading runs from bytes through
 * parseFiltersText to a list of FilterFileEntry blocks, and readFilters replaces the store's
 * filters only once that has succeeded. Writing goes the other way: filterFileEntry copies a
 * filter, filterBlockText prints its block and writeFilters saves the whole text. The closing
 * "end" line marks a complete file, and the store's dirty flag decides whether a write happens at
 * all.
 */
#include "filters/filtersfile_p.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QFile>
#include <QRegularExpression>

#include <limits>

namespace {

// A stream extraction of an int: leading blanks, a sign and digits; 0 when there are none.
int leadingInteger(const QString &text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    const qsizetype start = pos;
    if (pos < text.size() && (text.at(pos) == QLatin1Char('-') || text.at(pos) == QLatin1Char('+')))
        ++pos;
    while (pos < text.size() && text.at(pos).unicode() >= '0' && text.at(pos).unicode() <= '9')
        ++pos;
    // Only the slice up to the first other character is converted, so "42 x" gives 42; a lone sign
    // or a number too large for int gives 0.
    bool ok = false;
    const int value = text.mid(start, pos - start).toInt(&ok);
    return ok ? value : 0;
}

// Times are the low 32 bits, unsigned; a value that does not fit reads as 0.
qint64 storedTime(const QString &text)
{
    // Unlike leadingInteger, trailing text spoils the value: "12 x" gives 0. 4294967295 is kept,
    // 4294967296 gives 0.
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    return ok && value <= std::numeric_limits<quint32>::max() ? qint64(value) : 0;
}

// An empty result means configPath failed; readFilters and writeFilters then return false before
// they open a file or change the store.
QString filtersPath(bool backup)
{
    QString path = QStringLiteral("Filters");
    if (backup)
        path += QStringLiteral(".backup");
    if (!configPath(path, false))
        return {};
    return path;
}

// Returns whether the keyword was known; an unknown line leaves the entry as it was. Each prefix
// includes its blank, so a bare "age" is not recognised. A repeated single-value line overwrites
// the earlier one, while opengroups, criteria and action lines add to their lists.
bool takeBlockLine(const QString &line, FilterFileEntry &entry)
{
    const auto rest = [&line](const char *prefix) { return line.mid(qsizetype(strlen(prefix))); };
    if (line.startsWith(QLatin1String("filter ")))
        entry.id = leadingInteger(rest("filter "));
    else if (line.startsWith(QLatin1String("name ")))
        entry.name = rest("name ");
    else if (line.startsWith(QLatin1String("expiry ")))
        entry.expiry = expiryFromKeyword(rest("expiry "));
    else if (line.startsWith(QLatin1String("interval ")))
        entry.interval = intervalFromName(rest("interval "));
    else if (line.startsWith(QLatin1String("age ")))
        entry.age = leadingInteger(rest("age "));
    else if (line.startsWith(QLatin1String("ordering ")))
        entry.ordering = leadingInteger(rest("ordering "));
    else if (line.startsWith(QLatin1String("flags "))) {
        // The unsigned reading comes first because flags with the top bit set, such as 2147483648,
        // do not fit an int. The fall-back takes a signed number: "-1" becomes 4294967295.
        bool ok = false;
        const uint flags = rest("flags ").trimmed().toUInt(&ok);
        entry.flags = ok ? flags : quint32(leadingInteger(rest("flags ")));
    } else if (line.startsWith(QLatin1String("lastused ")))
        entry.lastUsed = storedTime(rest("lastused "));
    else if (line.startsWith(QLatin1String("created ")))
        entry.created = storedTime(rest("created "));
    else if (line.startsWith(QLatin1String("schedule ")))
        entry.schedule = rest("schedule ");
    else if (line.startsWith(QLatin1String("opengroups "))) {
        // Skipping empty pieces keeps an empty value from becoming group id 0. The list then stays
        // empty, which applyOpenFilters takes as no restriction on the group.
        for (const QString &piece : rest("opengroups ").split(QLatin1Char(','), Qt::SkipEmptyParts))
            entry.openGroups.append(leadingInteger(piece));
    } else if (line.startsWith(QLatin1String("criteria ")))
        parseCriteriaLine(entry.criteria, rest("criteria "));
    else if (line.startsWith(QLatin1String("action ")))
        parseActionLine(entry.actions, rest("action "));
    else
        return false;
    return true;
}

} // namespace

void parseCriteriaLine(FilterClauseList &criteria, const QString &text)
{
    // The first three parts hold no blanks and the value takes the rest of the line: "A B C d e"
    // gives the value "d e". A line without all four parts adds no clause.
    static const QRegularExpression pattern(QStringLiteral("^(\\S+) (\\S+) (\\S+) (.+)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return;
    criteria.append(FilterClause{conjFromKeyword(match.captured(1)), match.captured(2),
                                 opFromSymbol(match.captured(3)), match.captured(4)});
}

void parseActionLine(FilterActions &actions, const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return;
    FilterAction action;
    action.type = actionFromKeyword(text.left(blank));
    const QString arguments = text.mid(blank + 1);
    action.arguments = splitEscapedList(arguments);
    // When the split yields nothing, one empty string stands in, so a parsed action has at least
    // one argument.
    if (action.arguments.isEmpty())
        action.arguments.append(QString());
    actions.append(action);
}

FiltersFileContents parseFiltersText(const QString &text)
{
    FiltersFileContents contents;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves an empty last piece. Empty text splits into just that piece, so it
    // returns here with nextId 0 and endSeen false.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return contents;
    contents.nextId = leadingInteger(lines.first());
    FilterFileEntry entry;
    bool started = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Without this, a file with CRLF line ends would never match "end" or "endfilter". The
        // counter line needs no such step, as leadingInteger stops at the last digit.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == QLatin1String("end")) {
            contents.endSeen = true;
            return contents;
        }
        if (line == QLatin1String("endfilter")) {
            contents.entries.append(entry);
            // A fresh entry keeps the lists and any field the next block leaves out from carrying
            // over.
            entry = FilterFileEntry();
            started = false;
            continue;
        }
        if (takeBlockLine(line, entry))
            started = true;
    }
    // Text that breaks off inside a block still yields that block, with defaults for the fields
    // not reached. As endSeen is then false, readFilters uses such contents only when they come
    // from the backup.
    if (started)
        contents.entries.append(entry);
    return contents;
}

// A property added to Filter must be copied here, printed in filterBlockText, parsed in
// takeBlockLine and passed to the constructor in readFilters; missing one of these loses it
// between save and load.
FilterFileEntry filterFileEntry(const Filter &filter)
{
    FilterFileEntry entry;
    entry.id = filter.id();
    entry.name = filter.name();
    entry.expiry = filter.expiry();
    entry.interval = filter.interval();
    entry.age = filter.age();
    entry.lastUsed = filter.lastUsed();
    entry.created = filter.created();
    entry.ordering = filter.ordering();
    entry.flags = filter.flags();
    entry.schedule = filter.schedule();
    entry.openGroups = filter.openGroupIds();
    entry.criteria = filter.criteria();
    entry.actions = filter.actions();
    return entry;
}

QString filterBlockText(const FilterFileEntry &entry)
{
    QString text;
    // The blank is written even before an empty value, since takeBlockLine looks for the keyword
    // together with it.
    const auto line = [&text](const char *keyword, const QString &value) {
        text += QLatin1String(keyword) + QLatin1Char(' ') + value + QLatin1Char('\n');
    };
    line("filter", QString::number(entry.id));
    line("name", entry.name);
    line("expiry", expiryKeyword(entry.expiry));
    static const char *const intervalKeywords[] = {"", "Days", "Weeks", "Months"};
    // The range check guards the array index: 2 prints "Weeks", while 0 or 7 prints an empty
    // keyword.
    line("interval", QLatin1String(entry.interval >= 1 && entry.interval <= 3
                                       ? intervalKeywords[entry.interval]
                                       : intervalKeywords[0]));
    line("age", QString::number(entry.age));
    // The cast keeps the low 32 bits, so the number always lies in the range storedTime accepts.
    line("lastused", QString::number(quint32(entry.lastUsed)));
    line("created", QString::number(quint32(entry.created)));
    line("ordering", QString::number(entry.ordering));
    line("flags", QString::number(entry.flags));
    line("schedule", entry.schedule);
    QStringList ids;
    for (int id : entry.openGroups)
        ids.append(QString::number(id));
    line("opengroups", ids.join(QLatin1Char(',')));
    for (const FilterClause &clause : entry.criteria) {
        line("criteria", conjKeyword(clause.conjunction) + QLatin1Char(' ') + clause.field
                             + QLatin1Char(' ') + opSymbol(clause.op) + QLatin1Char(' ')
                             + clause.value);
    }
    for (const FilterAction &action : entry.actions)
        line("action", actionKeyword(action.type) + QLatin1Char(' ') + joinEscapedList(action.arguments));
    text += QStringLiteral("endfilter\n");
    return text;
}

QString filtersFileText(int nextId, const FilterList &filters)
{
    QString text = QString::number(nextId) + QLatin1Char('\n');
    for (const Filter *filter : filters)
        text += filterBlockText(filterFileEntry(*filter));
    text += QStringLiteral("end\n");
    return text;
}

bool writeFilters()
{
    // Makes the call cheap when nothing changed, which matters because registerFilters runs it on
    // every tick.
    if (!filterStore().isDirty())
        return true;
    const QString path = filtersPath(false);
    if (path.isEmpty())
        return false;
    const FilterStore &store = filterStore();
    // The local 8-bit encoding must match the fromLocal8Bit in readFilters.
    if (!writeFileSafely(path, filtersFileText(store.lastId(), store.filters()).toLocal8Bit())) {
        showMessage(MessageWarning, "Unable to write filters file");
        return false;
    }
    // Cleared only after a successful write, so a failed one is tried again at the next tick.
    filterStore().setDirty(false);
    return true;
}

// Falls back to the backup when the main file is absent or has no "end" line. The backup call
// never falls back again, so the recursion is one level deep. If the backup is absent too, the
// store ends up with no filters and the result is still true.
bool readFilters(bool backup)
{
    const QString path = filtersPath(backup);
    if (path.isEmpty())
        return false;
    FiltersFileContents contents;
    bool damagedTail = false;
    if (QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            showMessage(MessageWarning, "Unable to read filters file");
            return false;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        contents = parseFiltersText(QString::fromLocal8Bit(bytes));
        if (!backup && !contents.endSeen)
            return readFilters(true);
        // The filters are complete here, but other bytes follow the "end" line. They are loaded as
        // usual, yet the file is not copied over the backup, and the dirty flag makes the next
        // write replace it.
        damagedTail = !backup && !endLineIsLast(bytes);
    } else if (!backup) {
        return readFilters(true);
    }

    // Every failure has returned by now, so an unreadable file leaves the present filters in
    // place.
    deleteAllFilters();
    filterStore().setLastId(contents.nextId);
    bool newIds = false;
    filterStore().setLoading(true);
    for (const FilterFileEntry &e : std::as_const(contents.entries)) {
        newIds = newIds || e.id == 0;
        new Filter(e.id, e.name, e.expiry, e.interval, e.age, e.lastUsed, e.created, e.ordering,
                   e.criteria, e.actions, e.openGroups, e.flags, e.schedule);
    }
    filterStore().setLoading(false);

    if (damagedTail)
        reportBytesAfterEndLine(path);
    else if (!backup && QFile::exists(path) && !copyFile(path, filtersPath(true), false))
        showMessage(MessageWarning, "Unable to backup filters file");
    // A filter that got a new id is saved by the next write, with the rest of the file.
    filterStore().setDirty(newIds || damagedTail);
    // Runs after the dirty flag is assigned, so a mark set during expiry or sorting is not
    // overwritten.
    expireFilters();
    sortFilterList();
    return true;
}
