#pragma once

#include "store/listdisplaymode.h"

#include <QByteArrayView>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Account;
class BodyWordAbsence;
class SummaryWordAbsence;
class CollapsedTextFinder;
class Group;
class Identity;
class Message;
class Overview;
class SearchSink;
struct FilterMatchTexts;
struct SearchGroupState;
struct TextClause;

// The conjunction joining a clause to the clauses before it.
namespace FilterConj {
enum : int { And = 1, Or = 2 };
}

// What an action does, numbered in the order of the editor's list and the keyword table.
// None is a keyword the Filters reader did not know: such an action does nothing.
enum class FilterActionType : int {
    None = 0,
    Junk = 1, Delete, CopyTo, MoveTo, IncreaseBy, DecreaseBy, MultiplyBy, DivideBy, SetTo,
    MarkRead, MarkUnread, MarkReplied, MarkUnreplied, MarkFlagged, MarkUnflagged, Colour,
    PlaySample, AddHeader, AppendFile, ExtractAttachments, AddToAddressBook, Reply, Forward,
    ForwardAttachment, Bounce
};

namespace FilterExpiry {
enum : int { Never = 1, WhenUnused = 2, AfterTime = 3 };
}

namespace FilterInterval {
enum : int { Days = 1, Weeks = 2, Months = 3 };
}

namespace FilterFlag {
enum : quint32 {
    Log = 0x001,
    MailingList = 0x002,
    ReceivingMail = 0x004,
    ReceivingNews = 0x008,
    Tidy = 0x010,
    Chain = 0x020,
    SendingMail = 0x040,
    SendingNews = 0x080,
    Open = 0x100,
    Disabled = 0x200,
    AllowJunk = 0x400,
};
}

struct FilterClause
{
    int conjunction = FilterConj::And;
    QString field;
    int op = 0;
    QString value;
    bool operator==(const FilterClause &other) const = default;
};

struct FilterAction
{
    FilterActionType type = FilterActionType::None;
    QStringList arguments;
    bool operator==(const FilterAction &other) const = default;
    QString argument() const { return arguments.isEmpty() ? QString() : arguments.first(); }
};

using FilterClauseList = QList<FilterClause>;
using FilterActions = QList<FilterAction>;

// What the search form asks for; the states are Qt::CheckState values (1: any).
struct SearchForm
{
    QString from;
    QString to;
    QString subject;
    QString body;
    qint64 after = 0;
    qint64 before = 0;
    int read = 1;
    int replied = 1;
    int flagged = 1;
    int attachments = 1;
};

// A user's rule: criteria deciding whether a message matches, actions run on a match, the
// occasions it runs on, a schedule and an expiry. Registered filters (id > 0) live in
// the filter store; a filter with id -1 is its creator's alone.
class Filter
{
public:
    // The general constructor of the Filters reader and the editors; id 0 asks for a new id.
    Filter(int id, const QString &name, int expiry, int interval, int age, qint64 lastUsed,
           qint64 created, int ordering, const FilterClauseList &criteria,
           const FilterActions &actions, const QList<int> &openGroups, quint32 flags,
           const QString &schedule);
    // A mailing list's routing filter: its criteria and a move into target.
    Filter(const QString &name, const FilterClauseList &criteria, Group *target);
    // The search form's temporary filter.
    explicit Filter(const SearchForm &form);
    ~Filter();
    Filter(const Filter &) = delete;
    Filter &operator=(const Filter &) = delete;

    int id() const { return filterId; }
    QString name() const { return filterName; }
    QString schedule() const { return scheduleText; }
    FilterClauseList criteria() const { return clauses; }
    FilterActions actions() const { return actionList; }
    int expiry() const { return expiryKind; }
    int interval() const { return intervalUnit; }
    int age() const { return ageUnits; }
    qint64 lastUsed() const { return lastUsedTime; }
    qint64 created() const { return createdTime; }
    int ordering() const { return orderingKey; }
    QList<int> openGroupIds() const { return openGroupList; }
    quint32 flags() const { return flagBits; }
    bool hasFlag(quint32 mask) const { return (flagBits & mask) != 0; }

    void setName(const QString &text);
    void setSchedule(const QString &text);
    void setCriteria(const FilterClauseList &list);
    void setActions(const FilterActions &list);
    void setExpiry(int value);
    void setInterval(int value);
    void setAge(int value);
    void setLastUsed(qint64 value);
    void setCreated(qint64 value);
    void setOrdering(int value);
    void setFlags(quint32 value);
    void setFlag(quint32 mask, bool on);
    // The groups of the opening-group ids that still name one, in list order.
    QList<Group *> openGroups() const;
    void setOpenGroups(const QList<Group *> &groups);

    QString description() const;

    // --- Matching and application (filtermatching.cpp, filterpasses.cpp) ---
    bool isActiveNow() const;
    bool isDecidableFromSummary() const;
    bool matches(Message &message, Overview *summary) const;
    bool consider(Message &message, Overview *summary) const;
    // The same with the message's search texts shared between the filters of one pass.
    bool matchesWith(Message &message, Overview *summary, FilterMatchTexts &texts) const;
    bool considerWith(Message &message, Overview *summary, FilterMatchTexts &texts) const;
    // state, when given, is the search's own for the group, kept from step to step: its
    // reader, and the messages the group's text index left to test.
    bool applyToMessages(Group *group, SearchSink *results, qint64 cutoff, ListDisplayMode displayMode,
                         QList<int> &numbers, SearchGroupState *state = nullptr);
    bool applyToGroup(Group *group, qint64 cutoff, ListDisplayMode displayMode);
    // state, when given, is the search's own for the group, kept from step to step: its
    // reader, and the messages the group's text index leaves to test.
    bool applyToGroupStep(Group *group, SearchSink *results, int &done, QList<int> &numbers,
                          SearchGroupState *state = nullptr);
    bool refersToAccount(const Account *account) const;
    bool refersToIdentityId(int identityId) const;
    bool refersToGroup(const Group *group) const;

    // --- Actions (filteractions.cpp) ---
    void runActions(Message &message, Group **target, bool keepTarget);

private:
    void registerFilter(bool writeNow);
    void touch();
    // Works out matchFields from the clauses; every change of the clauses calls it.
    void compileClauses();

    // What a clause's field names, decided once when the clauses are set rather than for
    // every message a pass tests.
    enum class FieldKind { Flags, Group, Account, Identity, Body, Header, Date, Expires, Size,
                           From, Subject, To, Newsgroups, References, MessageId, Other };
    struct MatchField
    {
        FieldKind kind = FieldKind::Other;
        QString lowerName;
        // The clause value as the comparisons read it: lower-cased, as a number, for
        // dates after the conversion of a date text.
        QString value;
        QString lowerValue;
        qint64 numberValue = 0;
        QRegularExpression expression;
        // Containment in the body, read from the text as it is.
        std::shared_ptr<const CollapsedTextFinder> finder;
    };
    bool matchClause(Message &message, Overview *summary, FilterMatchTexts &texts, qsizetype i,
                     bool logging) const;
    // A message the filter cannot match, told by its body words alone without building the
    // body text: from the stored bytes, or from the parsed parts. False is no verdict.
    bool ruledOutByBodyBytes(const QByteArray &raw) const;
    bool ruledOutByBodyParts(Message &message) const;
    // The answer of a filter that is one body clause with a finder, read part by part.
    bool bodyClauseByParts(Message &message) const;
    // The same for a search the summaries decide, from the message's Overview line.
    bool ruledOutBySummaryLine(QByteArrayView line) const;

    int filterId = -1;
    QString filterName;
    QString scheduleText;
    FilterClauseList clauses;
    FilterActions actionList;
    int expiryKind = 0;
    int intervalUnit = 0;
    int ageUnits = 0;
    qint64 lastUsedTime = 0;
    qint64 createdTime = 0;
    int orderingKey = 0;
    QList<int> openGroupList;
    quint32 flagBits = 0;
    QList<MatchField> matchFields;
    bool summaryDecides = true;
    // The parts of a summary the clauses read (OverviewField bits), and whether they read
    // the message's states (flags, groups, account, identity) too.
    quint32 summaryFields = 0;
    bool clausesReadStates = false;
    // The clauses are one "contains" or "does not contain" on the body, read by a finder.
    bool bodyClauseAlone = false;
    // With all clauses joined by And, the body words whose absence alone rules a message
    // out; null when there are none.
    std::shared_ptr<const BodyWordAbsence> bodyAbsence;
    // The same for the words of clauses on summary texts.
    std::shared_ptr<const SummaryWordAbsence> summaryAbsence;
    // The clauses as a group's text index can narrow them; null when it cannot.
    std::shared_ptr<const QList<TextClause>> textClauses;
};

using FilterList = QList<Filter *>;

// The registered filters, sorted by ordering after loading and reordering, the last id and
// the highest ordering handed out, and whether the Filters file must be written. The list
// does not own its filters: whoever removes one deletes it, and its destructor unlists it.
class FilterStore
{
public:
    FilterList &filters() { return list; }
    const FilterList &filters() const { return list; }
    int lastId() const { return lastGivenId; }
    void setLastId(int id) { lastGivenId = id; }
    int takeNextId() { return ++lastGivenId; }
    int maxOrdering() const { return highestOrdering; }
    void setMaxOrdering(int ordering) { highestOrdering = ordering; }
    int takeNextOrdering() { return ++highestOrdering; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }
    // Set while the Filters file is read: constructors then write nothing.
    bool isLoading() const { return loading; }
    void setLoading(bool on) { loading = on; }

private:
    FilterList list;
    int lastGivenId = 0;
    int highestOrdering = 0;
    bool dirty = false;
    bool loading = false;
};

// The program's one set of filters.
FilterStore &filterStore();

// While a batch lives, a filter created with a new id leaves the Filters file to the end of
// the outermost batch, which writes it once for all of them.
class FilterBatch
{
public:
    FilterBatch();
    ~FilterBatch();
    FilterBatch(const FilterBatch &) = delete;
    FilterBatch &operator=(const FilterBatch &) = delete;
};

void sortFilterList();
// Deletes every registered filter (for a reload and for tests).
void deleteAllFilters();

Filter *findFilterByName(const QString &name);
Filter *findFilterById(int id);
Filter *findFilterByOrdering(int ordering);
QStringList filterNames();

// Code tables: lookups give the text or empty out of range; parsers compare exactly.
QString conjKeyword(int value);
QString conjLabel(int value);
QString opSymbol(int value);
QString clauseFormat(int value);
QString actionKeyword(FilterActionType value);
QString actionDescriptionFormat(FilterActionType value);
QString expiryKeyword(int value);
QString expiryLabel(int value);
QString intervalName(int value);
int conjFromKeyword(const QString &text);
int opFromSymbol(const QString &text);
FilterActionType actionFromKeyword(const QString &text);
int expiryFromKeyword(const QString &text);
int intervalFromName(const QString &text);
QStringList operatorNames();
QStringList actionDescriptions();

QString clauseDescription(const FilterClause &clause, bool first);
QString actionDescription(const FilterAction &action);

// Deletes the registered filters whose expiry has passed.
void expireFilters();

// The whole-day limit a filter's expiry reaches from base; 0 when the interval is unset.
qint64 filterExpiryLimit(qint64 base, int interval, int age);

// The body words of the search form as the clause values they give.
QStringList searchBodyTerms(const QString &body);

// Where a search puts the messages its filter matches: the search-results list. summary is
// the message's summary when the match was decided from one (valid during the call), else
// null and line is the message's Overview line. False stops the pass.
class SearchSink
{
public:
    virtual ~SearchSink() = default;
    virtual bool addMatch(Group *group, int number, Overview *summary, const QString &line) = 0;
};

// The first filter naming the account, identity or group; deletions of those are refused
// while one exists.
Filter *findFilterForAccount(const Account *account);
Filter *findFilterForIdentityId(int identityId);
Filter *findFilterForGroup(const Group *group);

// Every suitable filter on one arriving or outgoing message; target may be replaced (null:
// the message is dropped). *junkAllowed tells whether the junk decision ran.
bool applyFilters(Message &message, Group **target, bool sending, bool mail, bool news,
                  bool *junkAllowed);
bool filterMessage(Message &message, Group **target, bool sending, bool mail, bool news);
bool applyTidyFilters(Group *group, qint64 cutoff);
bool applyOpenFilters(Group *group, ListDisplayMode displayMode);
