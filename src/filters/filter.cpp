/*
 * Builds, registers, describes and expires the user's filter rules. The constructors compile the
 * clauses and, for a filter with a real id, enter it in the one FilterStore, whose dirty mark
 * records that the Filters file is out of date. A filter that draws a new id is also written at
 * once, or at the end of the outermost FilterBatch. Deleting a filter takes it out of the store,
 * so a loop that deletes works on a copy of the list or starts again at its head.
 */
#include "filters/filter.h"

#include "filters/filtersfile_p.h"
#include "filters/filterevents.h"
#include "filters/filterports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/displayhelpers.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

// The store is built on the first call, so code that runs during static initialisation can already
// use it.
FilterStore &filterStore()
{
    static FilterStore store;
    return store;
}

namespace {

QString filterText(const char *text)
{
    return QCoreApplication::translate("Filter", text);
}

// Each "%s" of format in turn takes the next of values.
QString fillPercentS(const QString &format, const QStringList &values)
{
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // The test of i + 1 keeps a format ending in a lone percent sign from being read past its
        // end; that sign is copied as it is.
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size()
            && format.at(i + 1) == QLatin1Char('s')) {
            // Only format is scanned, so a "%s" inside a value the user typed comes out unchanged.
            // A placeholder beyond the last value becomes empty, and surplus values are ignored.
            out += next < values.size() ? values.at(next) : QString();
            ++next;
            ++i;
            continue;
        }
        out += format.at(i);
    }
    return out;
}

// How many FilterBatch objects are alive, and whether a filter registered under them still waits
// to be written. registerFilter sets the mark and the outermost batch clears it.
int batchDepth = 0;
bool batchWriteDue = false;

QString collapsedText(const QString &text)
{
    return text.simplified();
}

} // namespace

// The id chooses the path: -1 is announced but kept out of the store, 0 draws a new id and asks
// for a write, and a given id is registered with the dirty mark alone.
Filter::Filter(int id, const QString &name, int expiry, int interval, int age, qint64 lastUsed,
               qint64 created, int ordering, const FilterClauseList &criteria,
               const FilterActions &actions, const QList<int> &openGroups, quint32 flags,
               const QString &schedule)
    : filterId(id), filterName(name), scheduleText(schedule), clauses(criteria),
      actionList(actions), expiryKind(expiry), intervalUnit(interval), ageUnits(age),
      lastUsedTime(lastUsed), createdTime(created), openGroupList(openGroups), flagBits(flags)
{
    // The creation time must be settled first, because the time of last use falls back on it.
    if (createdTime == 0)
        createdTime = currentTimeSeconds();
    if (lastUsedTime == 0)
        lastUsedTime = createdTime;
    if (ordering != 0) {
        // A taken ordering moves up to the next free one: with 3 and 4 in use, a filter asking for
        // 3 gets 5. Raising the maximum afterwards keeps takeNextOrdering above it.
        while (findFilterByOrdering(ordering))
            ++ordering;
        filterStore().setMaxOrdering(std::max(filterStore().maxOrdering(), ordering));
    } else {
        ordering = filterStore().takeNextOrdering();
    }
    orderingKey = ordering;
    // Done before filterAdded goes out, so that a listener receives a filter whose match fields
    // agree with its clauses.
    compileClauses();
    if (filterId == -1) {
        emit filterEvents().filterAdded(this);
        return;
    }
    bool fresh = false;
    if (filterId == 0) {
        filterId = filterStore().takeNextId();
        fresh = true;
    } else {
        // Keeps new ids unique: if the last id is 7 and a filter comes in with 12, the next new
        // one gets 13.
        filterStore().setLastId(std::max(filterStore().lastId(), filterId));
    }
    registerFilter(fresh);
}

Filter::Filter(const QString &name, const FilterClauseList &criteria, Group *target)
    : filterId(filterStore().takeNextId()), filterName(name), clauses(criteria),
      createdTime(currentTimeSeconds()), orderingKey(filterStore().takeNextOrdering()),
      flagBits(FilterFlag::MailingList | FilterFlag::ReceivingMail)
{
    // The target is kept as the decimal text of its group id, which actionDescription and
    // runActions read back with toInt; a null target becomes 0.
    actionList.append(FilterAction{FilterActionType::MoveTo,
                                   {QString::number(target ? target->id : 0)}});
    compileClauses();
    registerFilter(true);
}

// The id stays -1, so the store neither lists this filter nor turns dirty. Empty texts and zero
// dates give no clause, and the clauses that remain are joined by And.
Filter::Filter(const SearchForm &form)
    : createdTime(currentTimeSeconds())
{
    const auto add = [this](const QString &field, int op, const QString &value) {
        clauses.append(FilterClause{FilterConj::And, field, op, value});
    };
    if (!form.from.isEmpty())
        add(QStringLiteral("From"), 1, form.from);
    if (!form.to.isEmpty())
        add(QStringLiteral("To"), 1, form.to);
    if (!form.subject.isEmpty())
        add(QStringLiteral("Subject"), 1, form.subject);
    for (const QString &term : searchBodyTerms(form.body))
        add(QStringLiteral("Body"), 1, term);
    // Whole 64-bit seconds: a day after 19 January 2038 cut to 32 bits would turn negative.
    if (form.after != 0)
        add(QStringLiteral("Date"), 8, QString::number(form.after));
    if (form.before != 0)
        add(QStringLiteral("Date"), 5, QString::number(form.before));
    QString letters;
    // The order here must match the letters below, which clauseDescription reads back. State 2
    // gives the capital, 0 the small letter and 1 nothing: read 2, replied 0 and the others 1 give
    // "Ra".
    const int states[] = {form.read, form.replied, form.flagged, form.attachments};
    const char upper[] = "RAFT";
    for (int i = 0; i < 4; ++i) {
        if (states[i] == 1)
            continue;
        const QChar letter = QLatin1Char(upper[i]);
        letters += states[i] == 2 ? letter : letter.toLower();
    }
    if (!letters.isEmpty())
        add(QStringLiteral("X-Orvane-Flags"), 3, letters);
    compileClauses();
}

// Listeners hear of the filter last, when it is in the list and any immediate write has been made.
void Filter::registerFilter(bool writeNow)
{
    filterStore().filters().append(this);
    filterStore().setDirty(true);
    // The reader writes nothing while it reads: the rest of the file would be lost.
    if (writeNow && !filterStore().isLoading()) {
        if (batchDepth > 0)
            batchWriteDue = true;
        else
            writeFilters();
    }
    emit filterEvents().filterAdded(this);
}

Filter::~Filter()
{
    // Sent while the members are intact and a registered filter is still listed, so a listener can
    // read the filter but must not keep the pointer.
    emit filterEvents().filterRemoved(this);
    if (filterId > 0 && filterStore().filters().removeOne(this))
        filterStore().setDirty(true);
}

void Filter::touch()
{
    // A filter with id -1 is not part of the store, so changing it must not mark the store dirty.
    if (filterId > 0)
        filterStore().setDirty(true);
}

// These setters mark the store dirty even when the value stays the same, and leave the writing to
// others. setOrdering does not move the filter within the list; sortFilterList does that.
void Filter::setName(const QString &text) { filterName = text; touch(); }
void Filter::setSchedule(const QString &text) { scheduleText = text; touch(); }
void Filter::setCriteria(const FilterClauseList &list)
{
    clauses = list;
    // The match fields are worked out from the clauses, so this has to follow the assignment.
    compileClauses();
    touch();
}
void Filter::setActions(const FilterActions &list) { actionList = list; touch(); }
void Filter::setExpiry(int value) { expiryKind = value; touch(); }
void Filter::setInterval(int value) { intervalUnit = value; touch(); }
void Filter::setAge(int value) { ageUnits = value; touch(); }
void Filter::setLastUsed(qint64 value) { lastUsedTime = value; touch(); }
void Filter::setCreated(qint64 value) { createdTime = value; touch(); }
void Filter::setOrdering(int value) { orderingKey = value; touch(); }
void Filter::setFlags(quint32 value) { flagBits = value; touch(); }

void Filter::setFlag(quint32 mask, bool on)
{
    // The mask may hold several bits, which change together: flags 0x006 with mask 0x004 switched
    // off leave 0x002.
    flagBits = on ? (flagBits | mask) : (flagBits & ~mask);
    touch();
}

QList<Group *> Filter::openGroups() const
{
    QList<Group *> groups;
    for (int id : openGroupList) {
        // The id of a group that is gone is passed over here but stays in openGroupList.
        if (Group *group = findGroupById(id))
            groups.append(group);
    }
    return groups;
}

void Filter::setOpenGroups(const QList<Group *> &groups)
{
    openGroupList.clear();
    for (const Group *group : groups)
        openGroupList.append(group->id);
    touch();
}

// Joins clauses and actions into one sentence. With no clauses the first action opens it and keeps
// its capital; each later part follows a comma in lower case.
QString Filter::description() const
{
    QString text;
    for (qsizetype i = 0; i < clauses.size(); ++i)
        text += QLatin1Char(' ') + clauseDescription(clauses.at(i), i == 0);
    text = collapsedText(text);
    if (!text.isEmpty())
        text += filterText(".  If matched");
    for (const FilterAction &action : actionList) {
        QString part = actionDescription(action);
        if (!text.isEmpty()) {
            // actionDescription returns an empty text when the group of a copy or move is gone,
            // and an empty string has no first character to change.
            if (!part.isEmpty())
                part[0] = part.at(0).toLower();
            text += QStringLiteral(", ");
        }
        text += part;
    }
    return collapsedText(text);
}

FilterBatch::FilterBatch()
{
    ++batchDepth;
}

FilterBatch::~FilterBatch()
{
    // The count drops first, so an inner batch leaves the mark for the outer one. exchange clears
    // the mark before the write, and a batch that registered nothing new writes nothing.
    if (--batchDepth == 0 && std::exchange(batchWriteDue, false))
        writeFilters();
}

void sortFilterList()
{
    FilterList &filters = filterStore().filters();
    // Being stable, the sort keeps filters of equal ordering in their present sequence.
    std::stable_sort(filters.begin(), filters.end(),
                     [](const Filter *a, const Filter *b) { return a->ordering() < b->ordering(); });
}

void deleteAllFilters()
{
    // Each destructor unlists its filter, which is what ends this loop; an iterator over the list
    // would not survive the removal.
    while (!filterStore().filters().isEmpty())
        delete filterStore().filters().first();
}

Filter *findFilterByName(const QString &name)
{
    for (Filter *filter : std::as_const(filterStore().filters())) {
        // The comparison is exact, including case, and of several filters with one name the first
        // in list order wins.
        if (filter->name() == name)
            return filter;
    }
    return nullptr;
}

Filter *findFilterById(int id)
{
    for (Filter *filter : std::as_const(filterStore().filters())) {
        if (filter->id() == id)
            return filter;
    }
    return nullptr;
}

Filter *findFilterByOrdering(int ordering)
{
    for (Filter *filter : std::as_const(filterStore().filters())) {
        if (filter->ordering() == ordering)
            return filter;
    }
    return nullptr;
}

QStringList filterNames()
{
    QStringList names;
    for (const Filter *filter : std::as_const(filterStore().filters())) {
        if (!filter->name().isEmpty())
            names.append(filter->name());
    }
    return names;
}

QString clauseDescription(const FilterClause &clause, bool first)
{
    QString value = clause.value;
    QString label = clause.field;
    if (clause.field == QLatin1String("Account")) {
        // An id that no longer names an account leaves the raw number as the text; identities and
        // groups below fall back the same way.
        if (const Account *account = findAccount(clause.value.toInt()))
            value = account->name();
    } else if (clause.field == QLatin1String("Identity")) {
        const QString name = identityDirectory()->identityName(clause.value.toInt());
        if (!name.isEmpty())
            value = name;
    } else if (clause.field == QLatin1String("Group")) {
        if (const Group *group = findGroupById(clause.value.toInt()))
            value = group->name(false);
    } else if (clause.field == QLatin1String("X-Orvane-Flags")) {
        label = filterText("Flags");
        QStringList names;
        const auto letter = [&](char on, char off, const char *onText, const char *offText) {
            // Case carries the meaning, so "Ra" reads "Read, Not replied"; a letter absent in both
            // cases adds nothing.
            if (clause.value.contains(QLatin1Char(on)))
                names.append(filterText(onText));
            else if (clause.value.contains(QLatin1Char(off)))
                names.append(filterText(offText));
        };
        letter('R', 'r', "Read", "Not read");
        letter('A', 'a', "Replied", "Not replied");
        letter('F', 'f', "Flagged", "Not flagged");
        letter('T', 't', "Attachments", "No attachments");
        value = names.join(QStringLiteral(", "));
    }
    // The first clause has nothing before it to join, so its conjunction is not shown.
    const QString prefix = first ? filterText("Match if") : conjLabel(clause.conjunction);
    return fillPercentS(clauseFormat(clause.op), {prefix, label, value});
}

QString actionDescription(const FilterAction &action)
{
    const QString arg = action.argument();
    const QString format = actionDescriptionFormat(action.type);
    switch (action.type) {
    case FilterActionType::CopyTo:
    case FilterActionType::MoveTo: {
        const Group *group = findGroupById(arg.toInt());
        return group ? fillPercentS(format, {group->name(true)}) : QString();
    }
    case FilterActionType::Colour: {
        // The colour is a decimal number with red in bits 16 to 23, green in 8 to 15 and blue in 0
        // to 7: 16711680 is 0xff0000, pure red.
        const uint v = arg.toUInt();
        return fillPercentS(format, {colourName(QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff))});
    }
    // Listed one by one without a default, so that compilers can warn when a new action type is
    // not handled here.
    case FilterActionType::None:
    case FilterActionType::Junk:
    case FilterActionType::Delete:
    case FilterActionType::IncreaseBy:
    case FilterActionType::DecreaseBy:
    case FilterActionType::MultiplyBy:
    case FilterActionType::DivideBy:
    case FilterActionType::SetTo:
    case FilterActionType::MarkRead:
    case FilterActionType::MarkUnread:
    case FilterActionType::MarkReplied:
    case FilterActionType::MarkUnreplied:
    case FilterActionType::MarkFlagged:
    case FilterActionType::MarkUnflagged:
    case FilterActionType::PlaySample:
    case FilterActionType::AddHeader:
    case FilterActionType::AppendFile:
    case FilterActionType::ExtractAttachments:
    case FilterActionType::AddToAddressBook:
    case FilterActionType::Reply:
    case FilterActionType::Forward:
    case FilterActionType::ForwardAttachment:
    case FilterActionType::Bounce:
        break;
    }
    return fillPercentS(format, {arg});
}

qint64 filterExpiryLimit(qint64 base, int interval, int age)
{
    // The base is taken as unsigned 32-bit seconds, so a negative value wraps to a large positive
    // one.
    const qint64 start = qint64(quint32(base));
    switch (interval) {
    case FilterInterval::Days: return start + qint64(age) * 86400;
    case FilterInterval::Weeks: return start + qint64(age) * 7 * 86400;
    case FilterInterval::Months:
        // Calendar months differ in length, so the date is moved rather than a count of seconds
        // added: 31 January plus one month is the last day of February.
        return QDateTime::fromSecsSinceEpoch(start).addMonths(age).toSecsSinceEpoch();
    default: return 0;
    }
}

void expireFilters()
{
    const qint64 now = currentTimeSeconds();
    // Deleting a filter changes the store's list, so the loop walks a copy.
    const FilterList snapshot = filterStore().filters();
    for (Filter *filter : snapshot) {
        qint64 base = 0;
        // runActions renews the time of last use, so each match that runs the actions postpones
        // this expiry.
        if (filter->expiry() == FilterExpiry::WhenUnused)
            base = filter->lastUsed();
        else if (filter->expiry() == FilterExpiry::AfterTime)
            base = filter->created();
        else
            continue;
        const qint64 limit = filterExpiryLimit(base, filter->interval(), filter->age());
        if (limit == 0 && filter->interval() < 1)
            continue;
        // For a unit outside 1 to 3 the limit is 0, which the present time exceeds, so without
        // this test the filter would be deleted at once.
        if (filter->interval() < 1 || filter->interval() > 3)
            continue;
        if (now > limit) {
            delete filter;
            filterStore().setDirty(true);
        }
    }
}

// A quoted phrase becomes one term and comes before the single words: cat "big dog" gives big dog,
// then cat.
QStringList searchBodyTerms(const QString &body)
{
    QStringList terms;
    QString rest = body;
    static const QRegularExpression quoted(QStringLiteral("\".*\""),
                                           QRegularExpression::DotMatchesEverythingOption);
    QRegularExpressionMatch match = quoted.match(rest);
    while (match.hasMatch()) {
        const QString stretch = match.captured(0);
        // An empty pair of quotes gives no term but is still removed below, so that the loop moves
        // on.
        if (stretch.size() > 2)
            terms.append(stretch.mid(1, stretch.size() - 2));
        rest.remove(match.capturedStart(0), match.capturedLength(0));
        match = quoted.match(rest);
    }
    // A quote mark without a partner stays part of its word.
    for (const QString &word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        terms.append(word);
    return terms;
}
