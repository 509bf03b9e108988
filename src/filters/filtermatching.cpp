#include "filters/filter.h"
#include "filters/filtermatchtexts.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "message/dates.h"
#include "message/message.h"
#include "store/group.h"
#include "store/overview.h"
#include "store/storehooks.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/globallog.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

namespace {

QString matchText(const char *text)
{
    return QCoreApplication::translate("Filter", text);
}

struct ScheduleItem
{
    bool found = false;
    bool lowerCase = false;
    QString value;
};

ScheduleItem scheduleItem(const QString &schedule, const QRegularExpression &pattern)
{
    ScheduleItem item;
    const QRegularExpressionMatch match = pattern.match(schedule);
    if (!match.hasMatch())
        return item;
    item.found = true;
    item.lowerCase = match.captured(1).at(0).isLower();
    item.value = match.captured(2);
    return item;
}

// A text as an integer, 0 when it is no number.
qint64 numberOf(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// The regular expressions of the clauses, compiled once for the run.
const QRegularExpression &clauseExpression(const QString &pattern)
{
    static QHash<QString, QRegularExpression> compiled;
    auto found = compiled.constFind(pattern);
    if (found == compiled.constEnd()) {
        found = compiled.insert(pattern,
                                QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption
                                                                | QRegularExpression::UseUnicodePropertiesOption));
    }
    return found.value();
}

bool compareTexts(int op, const QString &s, const QString &v)
{
    switch (op) {
    case 1: return s.contains(v, Qt::CaseInsensitive);
    case 2: return !s.contains(v, Qt::CaseInsensitive);
    case 3: return s.toLower() == v.toLower();
    case 4: return s.toLower() != v.toLower();
    case 5: return numberOf(s) < numberOf(v);
    case 6: return numberOf(s) <= numberOf(v);
    case 7: return numberOf(s) > numberOf(v);
    case 8: return numberOf(s) >= numberOf(v);
    case 9:
    case 10: {
        const QRegularExpression &expression = clauseExpression(v);
        // An expression that does not compile matches nothing.
        const bool found = expression.isValid() && expression.match(s).hasMatch();
        return op == 9 ? found : !found;
    }
    default: return false;
    }
}

bool flagsMatch(const Message &message, const QString &v)
{
    const auto clash = [&v](bool state, char setLetter, char clearLetter) {
        return state ? v.contains(QLatin1Char(clearLetter)) : v.contains(QLatin1Char(setLetter));
    };
    return !(clash(message.read, 'R', 'r') || clash(message.replied, 'A', 'a')
             || clash(message.flagged, 'F', 'f') || clash(message.hasAttachments, 'T', 't'));
}

} // namespace


bool Filter::isActiveNow() const
{
    if (scheduleText.isEmpty())
        return true;
    static const QRegularExpression fromDate(QStringLiteral("([Dd])>(\\d{8})"));
    static const QRegularExpression untilDate(QStringLiteral("([Dd])<(\\d{8})"));
    static const QRegularExpression fromTime(QStringLiteral("([Tt])>(\\d{4})"));
    static const QRegularExpression untilTime(QStringLiteral("([Tt])<(\\d{4})"));
    static const QRegularExpression weekdays(QStringLiteral("(W)([01]{7})"));
    const QDateTime now = currentDateTime();
    const QDate today = now.date();
    const QTime time = now.time();

    // A lower-case pair means "only outside": outside it the filter is active at once,
    // inside it the filter is not.
    bool insideOutsideRange = false;
    const auto dateItem = [&](const QRegularExpression &pattern, bool from, bool &decided) {
        const ScheduleItem item = scheduleItem(scheduleText, pattern);
        if (!item.found)
            return true;
        const QDate date = QDate::fromString(item.value, QStringLiteral("ddMMyyyy"));
        if (!date.isValid())
            return true;
        const bool outside = from ? today < date : today > date;
        if (item.lowerCase) {
            if (outside) {
                decided = true;
                return true;
            }
            insideOutsideRange = true;
            return true;
        }
        return !outside;
    };
    const auto timeItem = [&](const QRegularExpression &pattern, bool from, bool &decided) {
        const ScheduleItem item = scheduleItem(scheduleText, pattern);
        if (!item.found)
            return true;
        const QTime limit(item.value.left(2).toInt(), item.value.mid(2).toInt());
        if (!limit.isValid())
            return true;
        const QTime current(time.hour(), time.minute(), time.second());
        const bool outside = from ? current < limit : current > limit;
        if (item.lowerCase) {
            if (outside) {
                decided = true;
                return true;
            }
            insideOutsideRange = true;
            return true;
        }
        return !outside;
    };

    bool decided = false;
    if (!dateItem(fromDate, true, decided) || decided)
        return decided;
    if (!dateItem(untilDate, false, decided) || decided)
        return decided;
    if (insideOutsideRange)
        return false;
    if (!timeItem(fromTime, true, decided) || decided)
        return decided;
    if (!timeItem(untilTime, false, decided) || decided)
        return decided;
    if (insideOutsideRange)
        return false;
    const ScheduleItem days = scheduleItem(scheduleText, weekdays);
    if (days.found && days.value.at(today.dayOfWeek() - 1) == QLatin1Char('0'))
        return false;
    return true;
}

bool Filter::isDecidableFromSummary() const
{
    static const QStringList fields = {
        QStringLiteral("from"), QStringLiteral("subject"), QStringLiteral("to"),
        QStringLiteral("date"), QStringLiteral("x-orvane-flags"), QStringLiteral("size"),
        QStringLiteral("group"), QStringLiteral("identity"), QStringLiteral("account"),
        QStringLiteral("newsgroups"), QStringLiteral("references"), QStringLiteral("message-id")};
    for (const FilterClause &clause : clauses) {
        if (!fields.contains(clause.field.toLower()))
            return false;
    }
    return true;
}

bool Filter::matches(Message &message, Overview *summary) const
{
    FilterMatchTexts texts;
    return matchesWith(message, summary, texts);
}

bool Filter::matchesWith(Message &message, Overview *summary, FilterMatchTexts &texts) const
{
    if (clauses.isEmpty())
        return true;
    if (!summary && !texts.taken) {
        texts.taken = true;
        QByteArray partHeaders;
        QByteArray body;
        texts.ok = message.searchTexts(texts.headers, partHeaders, texts.text, body);
        texts.headers += partHeaders;
        texts.text = texts.text.simplified();
    }
    if (!summary && !texts.ok)
        return false;

    const bool logging = hasFlag(FilterFlag::Log);
    bool result = false;
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        const FilterClause &clause = clauses.at(i);
        const QString f = clause.field.toLower();
        QString v = clause.value;
        QString s;
        bool m = false;
        if (f == QLatin1String("x-orvane-flags")) {
            m = flagsMatch(message, v);
        } else if (f == QLatin1String("group")) {
            bool found = false;
            const int id = v.toInt();
            for (const Group *group : message.groups()) {
                if (group)
                    s += QString::number(group->id);
                found = found || (group && group->id == id && id != 0);
            }
            m = (clause.op == 1 || clause.op == 3) ? found : (clause.op == 2 || clause.op == 4) ? !found : false;
        } else if (f == QLatin1String("account") || f == QLatin1String("identity")) {
            bool same = false;
            if (f == QLatin1String("account")) {
                s = QString::number(message.account ? message.account->id() : 0);
                same = message.account == findAccount(v.toInt());
            } else {
                const StoreHooks &hooks = storeHooks();
                Identity *own = message.identity(false);
                s = QString::number(own && hooks.identityId ? hooks.identityId(own) : 0);
                Identity *named = hooks.identityById ? hooks.identityById(v.toInt()) : nullptr;
                same = own == named;
            }
            m = (clause.op == 1 || clause.op == 3) ? same : (clause.op == 2 || clause.op == 4) ? !same : false;
        } else {
            const bool isDate = f == QLatin1String("date") || f == QLatin1String("expires");
            if (summary) {
                if (f == QLatin1String("from")) s = summary->from;
                else if (f == QLatin1String("subject")) s = summary->subject;
                else if (f == QLatin1String("to")) s = summary->to;
                else if (f == QLatin1String("newsgroups")) s = summary->newsgroups;
                else if (f == QLatin1String("references")) s = summary->references;
                else if (f == QLatin1String("message-id")) s = summary->messageId;
                else if (f == QLatin1String("date")) s = QString::number(summary->sent.toSecsSinceEpoch());
                else if (f == QLatin1String("size")) s = QString::number(summary->size);
            } else if (f == QLatin1String("body")) {
                s = texts.text;
            } else if (f == QLatin1String("header")) {
                s = QString::fromLatin1(texts.headers);
            } else if (isDate) {
                s = QString::number(message.date());
            } else if (f == QLatin1String("size")) {
                s = QString::number(message.rawData().size());
            } else {
                s = message.header(clause.field);
            }
            if (isDate && numberOf(v) == 0)
                v = QString::number(parseDate(v));
            m = compareTexts(clause.op, s, v);
        }
        if (logging) {
            globalLog(matchText("%1 - %2: '%3' %4 '%5'")
                          .arg(m ? matchText("SUCCESS") : matchText("FAILURE"), clause.field, s,
                               matchText(opSymbol(clause.op).toLatin1().constData()), v));
        }
        if (i == 0) {
            result = m;
        } else if (clause.conjunction == FilterConj::And) {
            if (!result)
                return false;
            result = m;
        } else if (clause.conjunction == FilterConj::Or) {
            result = result || m;
        } else {
            return false;
        }
    }
    return result;
}

bool Filter::consider(Message &message, Overview *summary) const
{
    FilterMatchTexts texts;
    return considerWith(message, summary, texts);
}

bool Filter::considerWith(Message &message, Overview *summary, FilterMatchTexts &texts) const
{
    const bool logging = hasFlag(FilterFlag::Log);
    if (logging)
        globalLog(matchText("Considering filter '%1'...").arg(filterName));
    const bool matched = matchesWith(message, summary, texts);
    if (logging)
        globalLog(matchText("Filter match %1").arg(matched ? matchText("successful") : matchText("failed")));
    return matched;
}

bool Filter::refersToAccount(const Account *account) const
{
    if (!account)
        return false;
    for (const FilterClause &clause : clauses) {
        if (clause.field.toLower() == QLatin1String("account") && findAccount(clause.value.toInt()) == account)
            return true;
    }
    return false;
}

bool Filter::refersToIdentityId(int identityId) const
{
    if (identityId <= 0)
        return false;
    for (const FilterClause &clause : clauses) {
        if (clause.field.toLower() == QLatin1String("identity") && clause.value.toInt() == identityId)
            return true;
    }
    return false;
}

bool Filter::refersToGroup(const Group *group) const
{
    if (!group)
        return false;
    for (const FilterClause &clause : clauses) {
        if (clause.field.toLower() == QLatin1String("group") && clause.value.toInt() == group->id)
            return true;
    }
    for (const FilterAction &action : actionList) {
        if ((action.type == FilterActionType::CopyTo || action.type == FilterActionType::MoveTo)
            && !action.arguments.isEmpty() && action.arguments.first().toInt() == group->id)
            return true;
    }
    return false;
}

Filter *findFilterForAccount(const Account *account)
{
    for (Filter *filter : std::as_const(filterList)) {
        if (filter->refersToAccount(account))
            return filter;
    }
    return nullptr;
}

Filter *findFilterForIdentityId(int identityId)
{
    for (Filter *filter : std::as_const(filterList)) {
        if (filter->refersToIdentityId(identityId))
            return filter;
    }
    return nullptr;
}

Filter *findFilterForGroup(const Group *group)
{
    for (Filter *filter : std::as_const(filterList)) {
        if (filter->refersToGroup(group))
            return filter;
    }
    return nullptr;
}
