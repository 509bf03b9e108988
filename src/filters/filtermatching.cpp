/*
 * Decides whether a filter's schedule admits the present moment and whether a message passes its
 * clauses. compileClauses builds matchFields, index for index with the clauses, and prepares the
 * quick tests, so it must run after the clauses change and before matching. consider and
 * considerWith lead to matchesWith, which reads the message's texts once into a FilterMatchTexts
 * and folds the results of matchClause from left to right. When an Overview is passed, text values
 * come from it instead of the message. The functions at the end find filters that refer to a given
 * account, identity or group.
 */
#include "filters/filter.h"
#include "filters/collapsedtext_p.h"
#include "filters/filtermatchtexts_p.h"
#include "filters/searchcandidates.h"
#include "filters/searchabsence.h"
#include "filters/summaryabsence_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "message/dates.h"
#include "message/message.h"
#include "message/mimestructure.h"
#include "message/searchtext.h"
#include "store/group.h"
#include "store/overview.h"
#include "store/overviewfields.h"
#include "store/storeports.h"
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

// The pattern must capture a letter as group 1 and the value as group 2; at(0) relies on the
// letter being there. The first occurrence in the schedule is the one used.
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
    // The cache lives as long as the program and has no lock, so calls must not overlap. The
    // returned reference points into the hash, where a later insert may move the entry, so a
    // caller should copy it at once.
    static QHash<QString, QRegularExpression> compiled;
    auto found = compiled.constFind(pattern);
    if (found == compiled.constEnd()) {
        // The dot has to cross line ends because a clause may run over a whole body or header
        // block. Expressions that fail to compile are cached as well, and compareWithClause checks
        // for them.
        found = compiled.insert(pattern,
                                QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption
                                                                | QRegularExpression::UseUnicodePropertiesOption));
    }
    return found.value();
}

// An upper-case letter demands the state, a lower-case one demands its absence, and a letter left
// out doesn't matter. "Rf" passes a message that is read and not flagged. An empty value passes
// every message, and "Rr" passes none.
bool flagsMatch(const Message &message, const QString &v)
{
    const auto clash = [&v](bool state, char setLetter, char clearLetter) {
        return state ? v.contains(QLatin1Char(clearLetter)) : v.contains(QLatin1Char(setLetter));
    };
    return !(clash(message.read, 'R', 'r') || clash(message.replied, 'A', 'a')
             || clash(message.flagged, 'F', 'f') || clash(message.hasAttachments, 'T', 't'));
}

} // namespace


// Checks the dates, then the times, then the weekdays; an item that is missing or holds no valid
// date or time is passed over. "T>0900T<1700" is active from 09:00 to 17:00, while "t>0900t<1700"
// is active at 08:00 and 18:00 but not at noon. A lower-case item that finds the moment outside
// its range ends the test with true, so later items are not read.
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
    // Returns false when the item excludes today. It sets decided when a lower-case item makes the
    // filter active at once; otherwise true means go on with the next item.
    const auto dateItem = [&](const QRegularExpression &pattern, bool from, bool &decided) {
        const ScheduleItem item = scheduleItem(scheduleText, pattern);
        if (!item.found)
            return true;
        const QDate date = QDate::fromString(item.value, QStringLiteral("ddMMyyyy"));
        if (!date.isValid())
            return true;
        // Both limits are inclusive: the day named in the schedule is still inside the range.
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
        // Milliseconds are dropped so that the limit itself stays inside: with "T<1700",
        // 17:00:00.500 still counts as 17:00:00, and 17:00:01 is past it.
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
    // decided doubles as the answer: it is still false when an upper-case item failed, and true
    // when a lower-case one settled the matter.
    if (!dateItem(fromDate, true, decided) || decided)
        return decided;
    if (!dateItem(untilDate, false, decided) || decided)
        return decided;
    // Tested after both ends of the pair, because being inside the first limit doesn't rule out
    // being outside the second.
    if (insideOutsideRange)
        return false;
    if (!timeItem(fromTime, true, decided) || decided)
        return decided;
    if (!timeItem(untilTime, false, decided) || decided)
        return decided;
    if (insideOutsideRange)
        return false;
    const ScheduleItem days = scheduleItem(scheduleText, weekdays);
    // The first digit is Monday, as dayOfWeek runs from 1 to 7. "1111100" keeps the filter off on
    // Saturday and Sunday. The pattern guarantees seven digits, so the index is in range.
    if (days.found && days.value.at(today.dayOfWeek() - 1) == QLatin1Char('0'))
        return false;
    return true;
}

// Derives from the clauses what the matching methods read, after resetting the results of an
// earlier run, so it can be called again. The absence tests, the text narrowing and the summary
// decision are independent shortcuts; a clause that doesn't suit one of them must switch that one
// off or stay out of it.
void Filter::compileClauses()
{
    static const QHash<QString, FieldKind> kinds = {
        {QStringLiteral("x-orvane-flags"), FieldKind::Flags}, {QStringLiteral("group"), FieldKind::Group},
        {QStringLiteral("account"), FieldKind::Account}, {QStringLiteral("identity"), FieldKind::Identity},
        {QStringLiteral("body"), FieldKind::Body}, {QStringLiteral("header"), FieldKind::Header},
        {QStringLiteral("date"), FieldKind::Date}, {QStringLiteral("expires"), FieldKind::Expires},
        {QStringLiteral("size"), FieldKind::Size}, {QStringLiteral("from"), FieldKind::From},
        {QStringLiteral("subject"), FieldKind::Subject}, {QStringLiteral("to"), FieldKind::To},
        {QStringLiteral("newsgroups"), FieldKind::Newsgroups},
        {QStringLiteral("references"), FieldKind::References},
        {QStringLiteral("message-id"), FieldKind::MessageId}};
    matchFields.clear();
    matchFields.reserve(clauses.size());
    summaryDecides = true;
    summaryFields = 0;
    clausesReadStates = false;
    bodyClauseAlone = false;
    bodyAbsence.reset();
    summaryAbsence.reset();
    textClauses.reset();
    auto narrowing = std::make_shared<QList<TextClause>>();
    auto absence = std::make_shared<BodyWordAbsence>();
    auto summaryWords = std::make_shared<SummaryWordAbsence>();
    bool allJoinedByAnd = true;
    for (const FilterClause &clause : std::as_const(clauses)) {
        MatchField field;
        field.lowerName = clause.field.toLower();
        field.kind = kinds.value(field.lowerName, FieldKind::Other);
        field.value = clause.value;
        // A date may be written out, but dates are compared as numbers, so the text is converted
        // here. A value that reads as 0 takes this path too.
        if ((field.kind == FieldKind::Date || field.kind == FieldKind::Expires) && numberOf(field.value) == 0)
            field.value = QString::number(parseDate(field.value));
        field.lowerValue = field.value.toLower();
        field.numberValue = numberOf(field.value);
        if (clause.op == 9 || clause.op == 10)
            field.expression = clauseExpression(field.value);
        // The finder serves the two containment operators on the body. Other body operators leave
        // it null and compare the simplified text.
        if (field.kind == FieldKind::Body && (clause.op == 1 || clause.op == 2))
            field.finder = std::make_shared<const CollapsedTextFinder>(field.value);
        // Operator 2 adds no word: a missing word can rule out a filter that requires it, not one
        // that forbids it.
        if (field.finder && clause.op == 1)
            absence->addWord(field.finder->requiredWord());
        if (clause.op == 1) {
            // The field's place in the Overview line.
            int position = 0;
            switch (field.kind) {
            case FieldKind::Subject: position = 2; break;
            case FieldKind::From: position = 3; break;
            case FieldKind::MessageId: position = 4; break;
            case FieldKind::References: position = 5; break;
            case FieldKind::To: position = 7; break;
            case FieldKind::Newsgroups: position = 9; break;
            default: break;
            }
            if (position != 0)
                summaryWords->addWord(position, field.value);
        }
        // The first clause's own conjunction is ignored, as in matchesWith. Once a clause is
        // joined otherwise than by And, a missing word no longer proves that the filter fails.
        if (matchFields.size() > 0 && clause.conjunction != FilterConj::And)
            allJoinedByAnd = false;
        // A "contains" on a text the index holds, as Message::header or the body text read
        // it (a summary's texts are not the index's).
        TextClause text;
        text.conjunction = clause.conjunction;
        if (clause.op == 1) {
            switch (field.kind) {
            case FieldKind::Body: text.field = TextField::Body; text.narrows = true; break;
            case FieldKind::Subject: text.field = TextField::Subject; text.narrows = true; break;
            case FieldKind::From: text.field = TextField::From; text.narrows = true; break;
            case FieldKind::To: text.field = TextField::To; text.narrows = true; break;
            default: break;
            }
        }
        if (text.narrows) {
            // A value that yields no keys can't narrow the search. Its entry is still appended
            // below, so that the list keeps the position and conjunction of each clause.
            text.keys = valueGrams(field.value, text.field);
            text.narrows = !text.keys.empty();
        }
        narrowing->append(std::move(text));
        // Collects which summary fields the clauses need. Flags, group, identity and account are
        // read from the message's state even when there is a summary, so they leave summaryDecides
        // alone. Body, header, expires and unnamed fields clear it.
        switch (field.kind) {
        case FieldKind::From: summaryFields |= OverviewField::From; break;
        case FieldKind::Subject: summaryFields |= OverviewField::Subject; break;
        case FieldKind::To: summaryFields |= OverviewField::To; break;
        case FieldKind::Date: summaryFields |= OverviewField::Sent; break;
        case FieldKind::Size: summaryFields |= OverviewField::Size; break;
        case FieldKind::Newsgroups: summaryFields |= OverviewField::Newsgroups; break;
        case FieldKind::References: summaryFields |= OverviewField::References; break;
        case FieldKind::MessageId: summaryFields |= OverviewField::MessageId; break;
        case FieldKind::Flags: case FieldKind::Group: case FieldKind::Identity: case FieldKind::Account:
            clausesReadStates = true;
            break;
        default:
            summaryDecides = false;
        }
        matchFields.append(field);
    }
    // The size test must come first, since constFirst needs a non-empty list.
    bodyClauseAlone = clauses.size() == 1 && matchFields.constFirst().finder;
    if (allJoinedByAnd && absence->usable())
        bodyAbsence = std::move(absence);
    if (allJoinedByAnd && summaryWords->usable())
        summaryAbsence = std::move(summaryWords);
    // Narrowing is kept just for filters that a summary can't decide.
    if (!summaryDecides && narrowsByText(*narrowing))
        textClauses = std::move(narrowing);
}

// True means that the message can't match; false proves nothing, and the full test must follow. A
// logging filter is not ruled out here, because its lines still have to be written.
bool Filter::ruledOutByBodyBytes(const QByteArray &raw) const
{
    return bodyAbsence && !hasFlag(FilterFlag::Log) && bodyAbsence->absentFromBytes(raw);
}

// Same contract as ruledOutByBodyBytes, but for an Overview line, whose field positions
// compileClauses has recorded with the words.
bool Filter::ruledOutBySummaryLine(QByteArrayView line) const
{
    return summaryAbsence && !hasFlag(FilterFlag::Log) && summaryAbsence->absentFromLine(line);
}

bool Filter::ruledOutByBodyParts(Message &message) const
{
    return bodyAbsence && !hasFlag(FilterFlag::Log) && bodyAbsence->absentFromParts(message);
}

// Callers should ask this before passing a summary to the matching methods: a field the summary
// lacks would be compared as an empty text.
bool Filter::isDecidableFromSummary() const
{
    return summaryDecides;
}

// The texts last for this one call. To test several filters on one message, share a
// FilterMatchTexts through matchesWith or considerWith.
bool Filter::matches(Message &message, Overview *summary) const
{
    FilterMatchTexts texts;
    return matchesWith(message, summary, texts);
}

namespace {

// A flag marks the work as done, since an empty result can't be told from one not yet taken.
const QString &simplifiedText(FilterMatchTexts &texts)
{
    if (!texts.simplifiedTaken) {
        texts.simplifiedTaken = true;
        texts.simplified = texts.text.simplified();
    }
    return texts.simplified;
}

// Keyed by the lower-case name, so clauses on "Subject" and "subject" share one lookup. The
// reference points into the hash and holds until the next insert. The texts must belong to this
// message.
FilterMatchTexts::HeaderValue &headerValue(Message &message, FilterMatchTexts &texts,
                                           const QString &lowerName, const QString &field)
{
    auto found = texts.headerValues.find(lowerName);
    if (found == texts.headerValues.end())
        found = texts.headerValues.insert(lowerName, {message.header(field), false, {}});
    return found.value();
}

// The operators on a message value s: lower is s lower-cased when the caller has it.
bool compareWithClause(int op, const QString &s, const QString *lower, const QString &v,
                       const QString &lowerValue, qint64 numberValue, const QRegularExpression &expression)
{
    switch (op) {
    case 1: return s.contains(v, Qt::CaseInsensitive);
    case 2: return !s.contains(v, Qt::CaseInsensitive);
    case 3: return (lower ? *lower : s.toLower()) == lowerValue;
    case 4: return (lower ? *lower : s.toLower()) != lowerValue;
    // A text that is no number counts as 0 here, so "abc" is less than 5.
    case 5: return numberOf(s) < numberValue;
    case 6: return numberOf(s) <= numberValue;
    case 7: return numberOf(s) > numberValue;
    case 8: return numberOf(s) >= numberValue;
    case 9:
    case 10: {
        // An expression that does not compile matches nothing.
        const bool found = expression.isValid() && expression.match(s).hasMatch();
        // With an expression that does not compile, found is false and operator 10 therefore
        // succeeds.
        return op == 9 ? found : !found;
    }
    default: return false;
    }
}

} // namespace

// Tests clause i alone; joining the results is left to matchesWith. The index must be valid in
// both clauses and matchFields. s holds the message's value, for the comparison and for the log
// line.
bool Filter::matchClause(Message &message, Overview *summary, FilterMatchTexts &texts, qsizetype i,
                         bool logging) const
{
    const FilterClause &clause = clauses.at(i);
    const MatchField &field = matchFields.at(i);
    const QString &v = field.value;
    QString s;
    bool m = false;
    switch (field.kind) {
    case FieldKind::Flags:
        // The operator plays no part here: the letters in the value say what is wanted.
        m = flagsMatch(message, v);
        break;
    case FieldKind::Group: {
        bool found = false;
        const int id = v.toInt();
        for (const Group *group : message.groups()) {
            if (group && logging)
                s += QString::number(group->id);
            // A value that is no number converts to 0, so id 0 is kept from matching.
            found = found || (group && group->id == id && id != 0);
        }
        // Containing and being equal both mean membership here. For a message in groups 4 and 7,
        // value 7 succeeds with operators 1 and 3 and fails with 2 and 4. Other operators fail
        // either way.
        m = (clause.op == 1 || clause.op == 3) ? found : (clause.op == 2 || clause.op == 4) ? !found : false;
        break;
    }
    case FieldKind::Account:
    case FieldKind::Identity: {
        bool same = false;
        if (field.kind == FieldKind::Account) {
            s = QString::number(message.account ? message.account->id() : 0);
            // Compares the account objects themselves, with the value looked up as an id; the
            // number in s is for the log.
            same = message.account == findAccount(v.toInt());
        } else {
            StoreIdentities &identities = *storeIdentities();
            Identity *own = message.identity(false);
            s = QString::number(own ? identities.identityId(own) : 0);
            Identity *named = identities.identityById(v.toInt());
            same = own == named;
        }
        m = (clause.op == 1 || clause.op == 3) ? same : (clause.op == 2 || clause.op == 4) ? !same : false;
        break;
    }
    default: {
        const QString *lower = nullptr;
        if (summary) {
            switch (field.kind) {
            case FieldKind::From: s = summary->from; break;
            case FieldKind::Subject: s = summary->subject; break;
            case FieldKind::To: s = summary->to; break;
            case FieldKind::Newsgroups: s = summary->newsgroups; break;
            case FieldKind::References: s = summary->references; break;
            case FieldKind::MessageId: s = summary->messageId; break;
            case FieldKind::Date: s = QString::number(summary->sent.toSecsSinceEpoch()); break;
            case FieldKind::Size: s = QString::number(summary->size); break;
            default: break;
            }
        } else if (field.kind == FieldKind::Body) {
            // The finder searches the text without building a simplified copy. A logging filter
            // takes the longer way because its line quotes the text. The break below leaves the
            // outer switch, so compareWithClause is skipped.
            if (field.finder && !logging) {
                const bool found = field.finder->foundIn(texts.text);
                m = clause.op == 1 ? found : !found;
                break;
            }
            s = simplifiedText(texts);
        } else if (field.kind == FieldKind::Header) {
            if (!texts.headerTextTaken) {
                texts.headerTextTaken = true;
                texts.headerText = QString::fromLatin1(texts.headers);
            }
            s = texts.headerText;
        } else if (field.kind == FieldKind::Date || field.kind == FieldKind::Expires) {
            if (!texts.dateTaken) {
                texts.dateTaken = true;
                texts.date = message.date();
            }
            s = QString::number(texts.date);
        } else if (field.kind == FieldKind::Size) {
            s = QString::number(message.rawData().size());
        } else {
            FilterMatchTexts::HeaderValue &header = headerValue(message, texts, field.lowerName, clause.field);
            s = header.value;
            // The lower-case copy is made at the first equality test and kept for later clauses
            // and filters.
            if (clause.op == 3 || clause.op == 4) {
                if (!header.lowerTaken) {
                    header.lowerTaken = true;
                    header.lower = header.value.toLower();
                }
                lower = &header.lower;
            }
        }
        m = compareWithClause(clause.op, s, lower, v, field.lowerValue, field.numberValue, field.expression);
        break;
    }
    }
    if (logging) {
        // The five texts go in with a single arg call, so a "%1" inside a message's header is not
        // taken for a place to fill.
        globalLog(matchText("%1 - %2: '%3' %4 '%5'")
                      .arg(m ? matchText("SUCCESS") : matchText("FAILURE"), clause.field, s,
                           matchText(opSymbol(clause.op).toLatin1().constData()), v));
    }
    return m;
}

// Clauses join strictly from left to right, without precedence: "A Or B And C" means (A or B) and
// C. An And that meets a false result ends the whole test, so "A And B Or C" fails when A fails,
// even if C would succeed; when A succeeds and B fails, C still decides.
bool Filter::matchesWith(Message &message, Overview *summary, FilterMatchTexts &texts) const
{
    // A filter without clauses matches every message, before any text is read.
    if (clauses.isEmpty())
        return true;
    if (!summary && !texts.taken) {
        // Set before the reading, so that a failed attempt isn't repeated for the next filter; ok
        // then stays false.
        texts.taken = true;
        QByteArray partHeaders;
        QByteArray body;
        texts.ok = message.searchTexts(texts.headers, partHeaders, texts.text, body);
        texts.headers += partHeaders;
    }
    // Without its texts the message fails, even for clauses that would not have read them.
    if (!summary && !texts.ok)
        return false;

    const bool logging = hasFlag(FilterFlag::Log);
    bool result = false;
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        const FilterClause &clause = clauses.at(i);
        // Unlogged, a clause whose join has decided the test already is not matched at all;
        // a logged filter writes its line first.
        const bool decided = i > 0
            && ((clause.conjunction == FilterConj::And && !result)
                || (clause.conjunction != FilterConj::And && clause.conjunction != FilterConj::Or));
        if (decided && !logging)
            return false;
        const bool m = matchClause(message, summary, texts, i, logging);
        if (i == 0) {
            result = m;
        } else if (clause.conjunction == FilterConj::And) {
            // A logging filter gets here after matchClause has written the line of the clause that
            // no longer counts.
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

// A single body containment clause can be settled from the text parts, without collecting the
// search texts. A summary or logging needs the full path.
bool Filter::consider(Message &message, Overview *summary) const
{
    if (bodyClauseAlone && !summary && !hasFlag(FilterFlag::Log))
        return bodyClauseByParts(message);
    FilterMatchTexts texts;
    return considerWith(message, summary, texts);
}

// Requires bodyClauseAlone, which guarantees one clause with a finder and so operator 1 or 2. A
// message that can't be parsed returns false for both operators.
bool Filter::bodyClauseByParts(Message &message) const
{
    // The body text is each text part's text and a line end, one after another. A value
    // found in one of those pieces is found in the whole (what is simplified of a piece
    // is a piece of what is simplified of the whole), so a match mostly needs only the
    // first text part, not the HTML copy of it behind; only a value in none of them is
    // looked for across their joins too.
    if (!message.mimeStructure() && !message.parseMIME(false, false))
        return false;
    const MIMEStructure *mime = message.mimeStructure();
    if (!mime)
        return false;
    const CollapsedTextFinder &finder = *matchFields.constFirst().finder;
    const bool contains = clauses.constFirst().op == 1;
    // The pieces are kept for the search across joins: "foo bar" may have "foo" at the end of one
    // part and "bar" at the start of the next.
    QStringList pieces;
    const int count = int(mime->parts.size());
    // Parts are numbered from 1.
    for (int number = 1; number <= count; ++number) {
        const MIMEPart part = mime->part(number);
        if (!isSearchedTextKind(part.kind))
            continue;
        pieces << MIMEStructure::partText(mime->parsedContent, part, true) + QLatin1Char('\n');
        // One hit settles both operators: true for "contains", false for "does not contain".
        if (finder.foundIn(pieces.constLast()))
            return contains;
    }
    // A single piece was looked in already; none is the empty text.
    const bool found = pieces.size() != 1 && finder.foundIn(pieces.join(QString()));
    return contains ? found : !found;
}

// Puts the opening and closing log lines round matchesWith. Passing the same texts for several
// filters on one message saves reading it again.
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

// Reads the clauses directly, so it doesn't depend on compileClauses. The operator is ignored: a
// clause that excludes the account refers to it as well.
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
    // Values that are no number convert to 0, so ids from 0 down must be refused before comparing.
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
    // A group can also be the target of a copy or move, named by id in the first argument. The
    // emptiness test has to precede first().
    for (const FilterAction &action : actionList) {
        if ((action.type == FilterActionType::CopyTo || action.type == FilterActionType::MoveTo)
            && !action.arguments.isEmpty() && action.arguments.first().toInt() == group->id)
            return true;
    }
    return false;
}

// Gives the first such filter in the store's order, or null. Others may follow, so a caller
// clearing all references has to ask again after dealing with one.
Filter *findFilterForAccount(const Account *account)
{
    for (Filter *filter : std::as_const(filterStore().filters())) {
        if (filter->refersToAccount(account))
            return filter;
    }
    return nullptr;
}

Filter *findFilterForIdentityId(int identityId)
{
    for (Filter *filter : std::as_const(filterStore().filters())) {
        if (filter->refersToIdentityId(identityId))
            return filter;
    }
    return nullptr;
}

// Counts a filter that files messages into the group as well as one that tests for it.
Filter *findFilterForGroup(const Group *group)
{
    for (Filter *filter : std::as_const(filterStore().filters())) {
        if (filter->refersToGroup(group))
            return filter;
    }
    return nullptr;
}
