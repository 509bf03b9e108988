// A large folder's rows, made from the group's summary table, against the same summaries
// threaded and listed the plain way: one Overview object a message threaded by threadAll and
// buildThreadOrder, each handed to the list's threading rules in the display order, each level
// sorted by the rows' comparison. The head of the list (its first screen while a sliced open
// runs, its first rows after) must be the reference's, row for row.
#include "listfixture.h"

#include "folders/messagecolumns.h"
#include "message/headerfields.h"
#include "store/groupopening.h"
#include "store/summarybuilding.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <memory>
#include <vector>

using namespace listfixture;

namespace {

constexpr int folderSize = 10000;
constexpr int comparedRows = 200;

// Threads by references, some replies stored before the message they answer, roots that
// begin with "Re:", runs of reference-less messages sharing a subject, references to
// messages the folder never had; dates with ties; some read, flagged or deleted.
QList<Mail> generatedMails()
{
    QRandomGenerator random(63);
    QList<Mail> mails;
    for (int n = 1; n <= folderSize; ++n) {
        Mail m;
        m.number = n;
        const int kind = int(random.bounded(20));
        if (kind < 7 && n > 1) {
            const int parent = qMax(1, n - 1 - int(random.bounded(40)));
            m.subject = QStringLiteral("Re: Topic %1").arg(parent);
            m.references = (random.bounded(4) == 0 ? QStringLiteral("<gone%1@x> ").arg(n) : QString()) + ref(parent);
        } else if (kind < 9 && n + 6 <= folderSize) {
            // Its parent arrives later.
            const int parent = n + 1 + int(random.bounded(5));
            m.subject = QStringLiteral("Re: Topic %1").arg(parent);
            m.references = ref(parent);
        } else if (kind < 12) {
            m.subject = QStringLiteral("%1Run %2").arg(random.bounded(3) == 0 ? "Re: " : "")
                            .arg(random.bounded(folderSize / 25));
        } else if (kind < 13) {
            m.subject = QStringLiteral("Re: Topic %1").arg(n);
            m.references = QStringLiteral("<lost%1@x>").arg(n);
        } else {
            m.subject = QStringLiteral("Topic %1").arg(n);
        }
        m.from = QStringLiteral("Sender %1 <s%1@example.org>").arg(random.bounded(300));
        m.received = noon - 60 * qint64(random.bounded(90 * 24 * 60 / 7)) * 7;
        m.sent = m.received - 60 * qint64(random.bounded(3));
        m.size = 100 + int(random.bounded(5000));
        quint32 flags = IndexFlag::Stored;
        if (random.bounded(10) < 7)
            flags |= IndexFlag::Read;
        if (random.bounded(10) == 0)
            flags |= IndexFlag::Flagged;
        if (random.bounded(20) == 0)
            flags |= IndexFlag::Deleted;
        m.flags = flags;
        mails << m;
    }
    return mails;
}

// One row of the reference: the summary, its rows below, its depth when listed.
struct ReferenceRow
{
    const Overview *summary = nullptr;
    std::vector<ReferenceRow *> children;
    ReferenceRow *parent = nullptr;
};

struct Sort
{
    QString keys;
    bool promote = true;
};

// "a before b" among siblings, as the list's comparison and its turning round of a
// descending order give it, for the number keys and the subject.
bool sortsFirst(const Sort &sort, const QHash<int, quint32> &flags, const Overview *a, const Overview *b)
{
    const auto flagged = [&flags](const Overview *o) { return (flags.value(o->number) & IndexFlag::Flagged) != 0; };
    if (sort.promote && flagged(a) != flagged(b))
        return flagged(a);
    for (const QChar letter : sort.keys) {
        qint64 d = 0;
        switch (columnForSortLetter(QString(letter))) {
        case MessageColumnKind::Received:
            d = a->received.toSecsSinceEpoch() - b->received.toSecsSinceEpoch();
            if (d == 0)
                d = a->number - b->number;
            break;
        case MessageColumnKind::Sent: d = a->sent.toSecsSinceEpoch() - b->sent.toSecsSinceEpoch(); break;
        case MessageColumnKind::Number: d = a->number - b->number; break;
        case MessageColumnKind::Subject: d = compareSubjects(a->subject, b->subject); break;
        default: break;
        }
        if (d != 0)
            return letter.isUpper() ? d < 0 : d > 0;
    }
    // Equal on every key: by number, turned round with the whole order when it descends.
    return sort.keys.isEmpty() || sort.keys.at(0).isUpper() ? a->number < b->number : a->number > b->number;
}

struct Case
{
    QString sort;
    bool threads = true;
    ListDisplayMode mode = ListDisplayMode::EveryMessage;
    bool hideDeleted = false;
    bool subjectNewThread = false;
    bool expanded = false;
};

} // namespace

Q_DECLARE_METATYPE(Case)

namespace {

// The reference outline: the summaries as the open caches and threads them, listed by the
// list's rules one at a time in the store's display order, then sorted level by level.
QStringList referenceOutline(const QList<Mail> &mails, const Case &c)
{
    std::vector<std::unique_ptr<Overview>> owned;
    OverviewCache cache;
    QMap<int, int> stored;
    ThreadParents parents{[&stored](int number) { return stored.value(number); },
                          [&stored](int number, int parent) { stored[number] = parent; }};
    QHash<int, quint32> flags;
    for (const Mail &m : mails) {
        flags.insert(m.number, m.flags);
        if (c.hideDeleted && (m.flags & IndexFlag::Deleted))
            continue;
        owned.push_back(std::make_unique<Overview>(
            nullptr, m.number, idOf(m), QDateTime::fromSecsSinceEpoch(m.sent, Qt::UTC), m.from,
            m.subject, referencesWithoutOwnId(m.references, idOf(m)), m.received, m.received, m.to,
            m.newsgroups, m.size));
        insertIntoCache(cache, owned.back().get());
    }
    threadAll(cache, parents);
    const OverviewList order = buildThreadOrder(cache);

    std::vector<std::unique_ptr<ReferenceRow>> rows;
    QHash<const Overview *, ReferenceRow *> rowOf;
    std::vector<ReferenceRow *> top;
    // The top-level rows by subject without case, blanks or one "re:", in the order made.
    QHash<QString, std::vector<ReferenceRow *>> topBySubject;
    const auto normalForm = [](const QString &subject) {
        QString text = subject.simplified().toLower();
        if (text.startsWith(QLatin1String("re:")))
            text = text.mid(3).simplified();
        return text;
    };
    const auto findSubjectThread = [&](const QString &subject) -> ReferenceRow * {
        for (ReferenceRow *row : topBySubject.value(normalForm(subject)))
            if (compareSubjects(row->summary->subject, subject) == 0)
                return row;
        return nullptr;
    };
    for (const Overview *summary : order) {
        const quint32 f = flags.value(summary->number);
        if (c.mode == ListDisplayMode::UnreadOrFlagged && (f & IndexFlag::Read)
            && !(f & IndexFlag::Flagged))
            continue;
        ReferenceRow *parent = nullptr;
        if (c.threads) {
            if (summary->parent && c.subjectNewThread
                && compareSubjects(summary->subject, summary->parent->subject) != 0) {
                parent = findSubjectThread(summary->subject);
            } else {
                for (const Overview *above = summary->parent; above && !parent; above = above->parent)
                    parent = rowOf.value(above);
                if (!parent)
                    parent = findSubjectThread(summary->subject);
            }
        }
        rows.push_back(std::make_unique<ReferenceRow>());
        ReferenceRow *row = rows.back().get();
        row->summary = summary;
        row->parent = parent;
        rowOf.insert(summary, row);
        if (parent) {
            parent->children.push_back(row);
        } else {
            top.push_back(row);
            topBySubject[normalForm(summary->subject)].push_back(row);
        }
    }
    const Sort sort{c.sort, true};
    const auto sortLevel = [&](std::vector<ReferenceRow *> &level) {
        if (c.sort.isEmpty())
            return;
        std::stable_sort(level.begin(), level.end(), [&](const ReferenceRow *a, const ReferenceRow *b) {
            return sortsFirst(sort, flags, a->summary, b->summary);
        });
    };
    sortLevel(top);
    for (auto &row : rows)
        sortLevel(row->children);

    QStringList lines;
    std::vector<std::pair<ReferenceRow *, int>> pending;
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.push_back({*it, 0});
    while (!pending.empty() && lines.size() < comparedRows) {
        auto [row, depth] = pending.back();
        pending.pop_back();
        lines << QString(depth * 2, QLatin1Char(' ')) + QString::number(row->summary->number)
                     + QLatin1Char(' ') + row->summary->subject.simplified();
        for (auto it = row->children.rbegin(); it != row->children.rend(); ++it)
            pending.push_back({*it, depth + 1});
    }
    return lines;
}

// The list's rows the same way: depth, number and the subject column's text; with topOnly
// the top-level rows alone, as a list of closed threads shows them.
QStringList listOutline(MessageList *list, int limit, bool topOnly = false)
{
    QStringList lines;
    list->forEachRow([&lines, limit, topOnly](GroupViewerItem *row) {
        if (lines.size() >= limit)
            return;
        int depth = 0;
        for (GroupViewerItem *p = row->parent(); p; p = p->parent())
            ++depth;
        if (topOnly && depth > 0)
            return;
        lines << QString(depth * 2, QLatin1Char(' ')) + QString::number(row->number())
                     + QLatin1Char(' ') + row->text(0);
    });
    return lines;
}

Group *shownFolder(const QList<Mail> &mails, const Case &c, const QString &name)
{
    Group *group = folderOf(mails, name);
    group->columnString = QStringLiteral("SFR");
    group->sortString = c.sort;
    group->setFlag(GroupFlag::Threads, c.threads);
    group->setFlag(GroupFlag::HideDeleted, c.hideDeleted);
    group->flags &= ~quint32(GroupFlag::ShowReadAndUnread);
    return group;
}

} // namespace

class TestReferenceRows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void headOfTheListIsTheReference_data();
    void headOfTheListIsTheReference();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestReferenceRows::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestReferenceRows::init()
{
    resetAll();
}

void TestReferenceRows::cleanup()
{
    GroupOpening::setSlicingForTesting(-1, 0);
}

void TestReferenceRows::headOfTheListIsTheReference_data()
{
    QTest::addColumn<Case>("c");
    QTest::addColumn<bool>("sliced");
    using enum ListDisplayMode;
    const QList<std::pair<const char *, Case>> cases{
        {"threaded, newest first", Case{"r"}},
        {"threaded, oldest first, threads open", Case{"R", true, EveryMessage, false, false, true}},
        {"threaded, unread or flagged only", Case{"r", true, UnreadOrFlagged}},
        {"threaded, deleted hidden", Case{"r", true, EveryMessage, true}},
        {"threaded, a new subject starts a thread", Case{"r", true, EveryMessage, false, true}},
        {"threaded, sent then number", Case{"dm"}},
        {"threaded, by subject", Case{"S"}},
        {"threaded, the store's order", Case{""}},
        {"flat, newest first", Case{"r", false}},
    };
    for (const auto &[name, c] : cases) {
        QTest::addRow("%s, whole", name) << c << false;
        QTest::addRow("%s, sliced", name) << c << true;
    }
}

void TestReferenceRows::headOfTheListIsTheReference()
{
    QFETCH(Case, c);
    QFETCH(bool, sliced);
    Config::setBool(ConfigKey::SubjectNewThread, c.subjectNewThread);
    Config::setBool(ConfigKey::ExpandThreadsByDefault, c.expanded);
    const QList<Mail> mails = generatedMails();
    const QStringList expected = referenceOutline(mails, c);
    QCOMPARE(expected.size(), comparedRows);

    GroupOpening::setSlicingForTesting(sliced ? 0 : -1, 0);
    Group *group = shownFolder(mails, c, QStringLiteral("Generated"));
    auto list = std::make_unique<MessageList>(nullptr);
    list->resize(800, 600);
    QVERIFY(list->setGroup(group, c.mode, true));
    // While a sliced open runs, what the list shows first must already be the head of it.
    const bool topOnly = c.threads && !c.expanded;
    QStringList firstScreen;
    QElapsedTimer waited;
    waited.start();
    while ((group->isOpening() || list->isWaitingForRows()) && waited.elapsed() < 60000) {
        QCoreApplication::processEvents();
        if (firstScreen.isEmpty() && list->isWaitingForRows())
            firstScreen = listOutline(list.get(), comparedRows, topOnly);
    }
    QVERIFY(!list->isWaitingForRows());
    // A sort on numbers alone shows its head before the rows are made; one on texts, or the
    // store's own order, needs them all.
    const bool numbersOnly = !c.sort.isEmpty() && !c.sort.contains(QLatin1Char('S'), Qt::CaseInsensitive);
    QCOMPARE(!firstScreen.isEmpty(), sliced && numbersOnly);
    QCOMPARE(listOutline(list.get(), comparedRows), expected);
    if (!firstScreen.isEmpty())
        QCOMPARE(firstScreen, listOutline(list.get(), int(firstScreen.size()), topOnly));
    // The second open finds the parents the first one stored in the index.
    list->setGroup(nullptr, ListDisplayMode::EveryMessage, true);
    QVERIFY(list->setGroup(group, c.mode, true));
    waited.restart();
    while ((group->isOpening() || list->isWaitingForRows()) && waited.elapsed() < 60000)
        QCoreApplication::processEvents();
    QCOMPARE(listOutline(list.get(), comparedRows), expected);
}

QTEST_MAIN(TestReferenceRows)
#include "tst_referencerows.moc"
