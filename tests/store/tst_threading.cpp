/*
 * Checks how messages are linked into threads and put in order, on caches built in memory with no
 * files behind them. A test adds rows to a Fixture, may place parent numbers in its stored map,
 * and then runs threadAll, which reads and writes that map through two callbacks. After that it
 * looks at the parent and children links, or calls order(), which flattens the threads into
 * message numbers. Rows and stored numbers must be in place before threadAll, and order() comes
 * after it. The last test leaves threading aside and checks the lookup by number against a plain
 * set.
 */
#include "store/threading.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

// A cache built from (number, subject, Message-ID, references, sent hour) rows, with the
// stored parent numbers kept in a map as the index would keep them.
struct Fixture
{
    // The cache works with bare pointers into these objects. Holding each one through unique_ptr
    // keeps its address fixed while the vector grows, and being declared before the cache makes
    // them outlive it.
    std::vector<std::unique_ptr<Overview>> owned;
    OverviewCache cache;
    // A number that is not in the map reads as 0, meaning no parent is remembered. -1 marks a
    // root, and a positive value is the parent's number.
    QMap<int, int> stored;
    // Both callbacks capture this, so a Fixture must stay where it was made: a copied or moved one
    // would still read and write the first one's map.
    ThreadParents parents{[this](int number) { return stored.value(number); },
                          [this](int number, int parent) { stored[number] = parent; }};

    // The hour counts from the epoch in UTC, so 10 becomes 36,000 seconds. The returned pointer is
    // good for as long as the Fixture lives.
    Overview *add(int number, const QString &subject, const QString &id, const QString &refs,
                  int hour)
    {
        owned.push_back(std::make_unique<Overview>(
            nullptr, number, id, QDateTime::fromSecsSinceEpoch(hour * 3600, Qt::UTC), QString(),
            subject, referencesWithoutOwnId(refs, id), 0, 0, QString(), QString(), 0));
        insertIntoCache(cache, owned.back().get());
        return owned.back().get();
    }

    // Call this after threadAll. Building the order can also link roots with the same subject, so
    // it may change parent fields although it is const here.
    QList<int> order() const
    {
        QList<int> numbers;
        for (const Overview *overview : buildThreadOrder(cache))
            numbers.append(overview->number);
        return numbers;
    }
};

// For threads broken out of a loop, where either message may end up first. A set hides duplicates,
// so the callers check the list's size as well.
QSet<int> asSet(const QList<int> &numbers)
{
    return QSet<int>(numbers.cbegin(), numbers.cend());
}

// 0 stands for a root; no message added by these tests has that number.
int parentNumber(const Overview *overview)
{
    return overview->parent ? overview->parent->number : 0;
}

} // namespace

class TestThreading : public QObject
{
    Q_OBJECT

private slots:
    void simpleThread();
    void nearestReferenceWins();
    void mutualReferences();
    void ownIdInReferences();
    void storedParentClimb();
    void storedParentLoopNotCached();
    void storedRootEndsClimb();
    void replyRootsJoin();
    void differentSubjectsStayApart();
    void parentLoopOfThree();
    void deepThreadOrder();
    void subjectsTogether_data();
    void subjectsTogether();
    void rootOrderBySubject();
    void numbersFoundAcrossGaps_data();
    void numbersFoundAcrossGaps();
};

void TestThreading::simpleThread()
{
    Fixture f;
    Overview *root = f.add(1, "Plans", "<1@x>", "", 10);
    Overview *reply = f.add(2, "Re: Plans", "<2@x>", "<1@x>", 11);
    Overview *other = f.add(3, "Apples", "<3@x>", "", 12);
    Overview *second = f.add(4, "Re: Plans", "<4@x>", "<1@x>", 9);
    threadAll(f.cache, f.parents);
    QCOMPARE(parentNumber(reply), 1);
    QCOMPARE(parentNumber(second), 1);
    // The reply of hour 11 stands before the one of hour 9, so children are not sorted by when
    // they were sent.
    QCOMPARE(root->children, (OverviewList{reply, second}));
    QVERIFY(!other->parent);
    // Apples comes before Plans by subject although it was sent last, and each thread stays in one
    // piece.
    QCOMPARE(f.order(), (QList<int>{3, 1, 2, 4}));
    // The direct parents are remembered; a root without references is marked as one.
    QCOMPARE(f.stored.value(2), 1);
    QCOMPARE(f.stored.value(4), 1);
    QCOMPARE(f.stored.value(1), -1);
}

void TestThreading::nearestReferenceWins()
{
    Fixture f;
    f.add(1, "s", "<1@x>", "", 1);
    f.add(2, "s", "<2@x>", "<1@x>", 2);
    // Its direct parent <9@x> is not stored: the nearest known one is taken, not remembered.
    Overview *late = f.add(3, "s", "<3@x>", "<1@x> <2@x> <9@x>", 3);
    threadAll(f.cache, f.parents);
    QCOMPARE(parentNumber(late), 2);
    // 0 is the map's answer for a missing entry: the link to 2 was made without being written back
    // as the direct parent.
    QCOMPARE(f.stored.value(3), 0);
}

void TestThreading::mutualReferences()
{
    Fixture f;
    Overview *a = f.add(1, "Loop", "<a@x>", "<b@x>", 10);
    Overview *b = f.add(2, "Loop", "<b@x>", "<a@x>", 11);
    threadAll(f.cache, f.parents);
    // Comparing the two tests with != demands that exactly one of the messages has a parent. Which
    // one is left open, so the root and child are worked out from the result.
    QVERIFY((a->parent == nullptr) != (b->parent == nullptr));
    Overview *root = a->parent ? b : a;
    Overview *child = a->parent ? a : b;
    QCOMPARE(child->parent, root);
    QCOMPARE(root->children, OverviewList{child});
    QVERIFY(child->children.isEmpty());
    QCOMPARE(f.order().size(), 2);
    QCOMPARE(asSet(f.order()), (QSet<int>{1, 2}));

    // Opened again, the stored numbers form the same loop and it is broken again.
    threadAll(f.cache, f.parents);
    QVERIFY((a->parent == nullptr) != (b->parent == nullptr));
    QCOMPARE(f.order().size(), 2);
}

void TestThreading::ownIdInReferences()
{
    Fixture f;
    Overview *self = f.add(1, "s", "<1@x>", "<1@x>", 1);
    // The ID was taken out while the row was added, so threadAll never sees a message that names
    // itself.
    QCOMPARE(self->references.trimmed(), QString());
    threadAll(f.cache, f.parents);
    QVERIFY(!self->parent);
    QCOMPARE(f.order(), QList<int>{1});
}

void TestThreading::storedParentClimb()
{
    Fixture f;
    Overview *root = f.add(1, "s", "<1@x>", "", 1);
    // Message 5 (not cached, a hidden deleted one) was the parent of 6.
    Overview *grandchild = f.add(6, "s", "<6@x>", "<1@x> <5@x>", 3);
    // The climb goes from 6 to 5, which is not in the cache, and on to 1, which is.
    f.stored[6] = 5;
    f.stored[5] = 1;
    threadAll(f.cache, f.parents);
    QCOMPARE(grandchild->parent, root);
    // The remembered parent is still 5: the ancestor that the climb reached does not replace the
    // direct parent.
    QCOMPARE(f.stored.value(6), 5);
}

void TestThreading::storedParentLoopNotCached()
{
    Fixture f;
    Overview *root = f.add(1, "s", "<1@x>", "", 1);
    Overview *child = f.add(2, "s", "<2@x>", "<1@x>", 2);
    // 7 and 8 name each other and neither is cached: the climb must end and fall back on
    // the references.
    f.stored[2] = 7;
    // From 2 the climb would go 7, 8, 7, 8 and so on, without ever reaching a cached message.
    f.stored[7] = 8;
    f.stored[8] = 7;
    threadAll(f.cache, f.parents);
    QCOMPARE(child->parent, root);
    // The fallback found <1@x>, the last reference and so the direct parent, and wrote it over the
    // useless 7.
    QCOMPARE(f.stored.value(2), 1);

    Fixture self;
    Overview *lone = self.add(3, "s", "<3@x>", "<0@x>", 1);
    // The shortest loop, a message stored as its own parent. Its only reference is unknown too, so
    // nothing is left to link it to and it stays a root.
    self.stored[3] = 3;
    threadAll(self.cache, self.parents);
    QVERIFY(!lone->parent);
}

void TestThreading::storedRootEndsClimb()
{
    Fixture f;
    f.add(1, "s", "<1@x>", "", 1);
    Overview *child = f.add(2, "s", "<2@x>", "<1@x>", 2);
    // The climb runs from 2 to 4 and meets -1 there. That settles the matter: the reference to
    // <1@x> is not tried, though that message is cached.
    f.stored[2] = 4;
    f.stored[4] = -1;
    threadAll(f.cache, f.parents);
    // Read before any call to order(), because both messages have the subject "s" and roots of one
    // subject are linked when the order is built.
    QVERIFY(!child->parent);
}

void TestThreading::replyRootsJoin()
{
    Fixture f;
    Overview *meeting = f.add(1, "Meeting", "<1@x>", "", 10);
    // Its reference names a message that is not in the cache, so threadAll leaves it a root and
    // only the subject can bring it to the meeting.
    Overview *reply = f.add(2, "Re: Meeting", "<2@x>", "<gone@x>", 11);
    Overview *other = f.add(3, "Lunch", "<3@x>", "", 9);
    Overview *third = f.add(4, "re:  meeting", "<4@x>", "", 12);
    threadAll(f.cache, f.parents);
    // Lunch sorts before Meeting; the three meeting roots then follow by hour, 10, 11 and 12. The
    // parents are checked after this call since the joining belongs to it.
    QCOMPARE(f.order(), (QList<int>{3, 1, 2, 4}));
    QCOMPARE(reply->parent, meeting);
    QCOMPARE(third->parent, meeting);
    QVERIFY(!other->parent);
    // The join changes the parent link only, not the order or the children.
    QVERIFY(meeting->children.isEmpty());
}

void TestThreading::differentSubjectsStayApart()
{
    QVERIFY(sameThreadSubject("Meeting", "Re: Meeting"));
    QVERIFY(sameThreadSubject("  MEETING ", "re:meeting"));
    // One "Re:" is dropped, no more: "Re: Re: Meeting" becomes "Re: Meeting", which is not
    // "Meeting".
    QVERIFY(!sameThreadSubject("Meeting", "Re: Re: Meeting"));
    QVERIFY(!sameThreadSubject("Meeting", "Meetings"));

    Fixture f;
    f.add(1, "Alpha", "<1@x>", "", 1);
    Overview *beta = f.add(2, "Beta", "<2@x>", "", 2);
    threadAll(f.cache, f.parents);
    QCOMPARE(f.order(), (QList<int>{1, 2}));
    QVERIFY(!beta->parent);
}

void TestThreading::parentLoopOfThree()
{
    Fixture f;
    Overview *a = f.add(1, "s", "<a@x>", "<c@x>", 1);
    Overview *b = f.add(2, "s", "<b@x>", "<a@x>", 2);
    Overview *c = f.add(3, "s", "<c@x>", "<b@x>", 3);
    threadAll(f.cache, f.parents);
    int roots = 0;
    for (Overview *o : {a, b, c})
        roots += o->parent ? 0 : 1;
    // The references run from 1 to 3 to 2 and back to 1. One link has to be given up and no more
    // than one, or the thread would fall into pieces.
    QCOMPARE(roots, 1);
    const QList<int> order = f.order();
    QCOMPARE(order.size(), 3);
    QCOMPARE(asSet(order), (QSet<int>{1, 2, 3}));
}

void TestThreading::deepThreadOrder()
{
    Fixture f;
    // Each message answers the one before it, so the tree is 20,000 levels deep. A walk that
    // called itself once a level could run out of stack here.
    constexpr int depth = 20000;
    f.add(1, "deep", "<1@x>", "", 0);
    for (int n = 2; n <= depth; ++n)
        f.add(n, "Re: deep", QStringLiteral("<%1@x>").arg(n), QStringLiteral("<%1@x>").arg(n - 1), n);
    threadAll(f.cache, f.parents);
    const QList<int> order = f.order();
    QCOMPARE(order.size(), depth);
    for (int i = 0; i < depth; ++i)
        QCOMPARE(order.at(i), i + 1);
}

void TestThreading::subjectsTogether_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("together");
    QTest::newRow("case and blanks") << QStringLiteral("Meeting  plan") << QStringLiteral("meeting plan")
                                     << true;
    QTest::newRow("TAB, CR and LF are blanks")
        << QStringLiteral("\tMeeting\r\nplan ") << QStringLiteral("meeting plan") << true;
    // The second literal is split because a hex escape takes every hex digit after it: written in
    // one piece, the b would become part of \x0c.
    QTest::newRow("vertical tab and form feed")
        << QStringLiteral("a\x0b\x0c" "b") << QStringLiteral("A B") << true;
    QTest::newRow("reply with blanks") << QStringLiteral("Re:   Meeting") << QStringLiteral(" meeting")
                                       << true;
    QTest::newRow("reply, capitals") << QStringLiteral("RE:meeting") << QStringLiteral("Meeting")
                                     << true;
    QTest::newRow("two replies") << QStringLiteral("Re: Re: meeting") << QStringLiteral("meeting")
                                 << false;
    // 0x1F is just below the space at 0x20, so code that took everything up to 0x20 for a blank
    // would fail this row.
    QTest::newRow("control character is no blank")
        << QStringLiteral("meeting\x1f") << QStringLiteral("meeting") << false;
    QTest::newRow("no-break space is a blank")
        << QStringLiteral("Caf\u00E9\u00A0Bar") << QStringLiteral("caf\u00C9 bar") << true;
    QTest::newRow("accented capitals") << QStringLiteral("\u00C9T\u00C9") << QStringLiteral("\u00E9t\u00E9")
                                       << true;
    // A null string and one of blanks alone both come down to an empty subject.
    QTest::newRow("empty and blank") << QString() << QStringLiteral("  ") << true;
}

void TestThreading::subjectsTogether()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, together);
    QCOMPARE(sameThreadSubject(first, second), together);
    // Asked the other way round as well, since the answer must not depend on which subject comes
    // first.
    QCOMPARE(sameThreadSubject(second, first), together);
}

void TestThreading::rootOrderBySubject()
{
    // Roots sorted by subject (case, blanks and one "re:" ignored), then by date; a root
    // whose subject matches the one before joins it.
    Fixture f;
    f.add(1, QStringLiteral("zebra"), QStringLiteral("<1@x>"), QString(), 9);
    f.add(2, QStringLiteral("Re:  Apple\tpie"), QStringLiteral("<2@x>"), QString(), 8);
    f.add(3, QStringLiteral("apple pie"), QStringLiteral("<3@x>"), QString(), 10);
    f.add(4, QStringLiteral("Mango"), QStringLiteral("<4@x>"), QString(), 7);
    f.add(5, QStringLiteral("APPLE PIE"), QStringLiteral("<5@x>"), QString(), 11);
    threadAll(f.cache, f.parents);
    // Message 2 is the earliest of the apple pies, at hour 8, yet it is expected after 3 and 5,
    // the two without "Re:". Mango and zebra follow.
    QCOMPARE(f.order(), (QList<int>{3, 5, 2, 4, 1}));
    QCOMPARE(parentNumber(f.cache.byNumber.value(5)), 3);
    // Both joined roots hang on 3, the first of their subject, and not on each other in a chain.
    QCOMPARE(parentNumber(f.cache.byNumber.value(2)), 3);
    QCOMPARE(parentNumber(f.cache.byNumber.value(3)), 0);
}

void TestThreading::numbersFoundAcrossGaps_data()
{
    // Summaries inserted, then some removed, then some inserted again.
    QTest::addColumn<QList<int>>("inserted");
    QTest::addColumn<QList<int>>("removed");
    QTest::addColumn<QList<int>>("insertedAfter");
    QTest::newRow("no gaps") << QList<int>{1, 2, 3, 4, 5} << QList<int>{} << QList<int>{};
    QTest::newRow("not starting at one") << QList<int>{7, 8, 9, 10} << QList<int>{}
                                         << QList<int>{};
    QTest::newRow("gaps") << QList<int>{3, 4, 9, 10, 11, 40, 41} << QList<int>{}
                          << QList<int>{};
    QTest::newRow("one") << QList<int>{5} << QList<int>{} << QList<int>{};
    QTest::newRow("out of order") << QList<int>{20, 3, 11, 4, 12, 1} << QList<int>{}
                                  << QList<int>{};
    QTest::newRow("removed from a run") << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{1, 4}
                                        << QList<int>{};
    // Puts 3 back into the hole it left, then adds 0, which lies below the first number held.
    QTest::newRow("removed, then put back") << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{3}
                                            << QList<int>{3, 0};
    // The largest int, far from its neighbours: adding one to it would overflow, and a table with
    // a place for every number would be huge.
    QTest::newRow("a large number") << QList<int>{1, 2, 2147483647} << QList<int>{}
                                    << QList<int>{};
}

void TestThreading::numbersFoundAcrossGaps()
{
    QFETCH(QList<int>, inserted);
    QFETCH(QList<int>, removed);
    QFETCH(QList<int>, insertedAfter);
    std::vector<std::unique_ptr<Overview>> owned;
    // Holds pointers only; the objects live in owned, declared before it.
    OverviewsByNumber byNumber;
    QSet<int> expected;
    const auto insert = [&](int number) {
        owned.push_back(std::make_unique<Overview>(nullptr, number, QString(), QString()));
        byNumber.insert(owned.back().get());
        expected.insert(number);
    };
    for (const int number : std::as_const(inserted))
        insert(number);
    for (const int number : std::as_const(removed)) {
        QVERIFY(byNumber.remove(number));
        expected.remove(number);
    }
    for (const int number : std::as_const(insertedAfter))
        insert(number);

    QList<int> sorted = expected.values();
    // A set gives its values in no fixed order, while keys() is expected to be ascending.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(byNumber.keys(), sorted);
    // Picked to fall on, just inside and just outside the ends of the runs above, such as 39 to 42
    // around the run 40, 41.
    const QList<int> probes{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 19, 20, 21, 39,
                            40, 41, 42, 2147483646, 2147483647};
    for (const int n : probes) {
        const Overview *found = byNumber.value(n);
        // A number that is not held must give null, not a neighbour's summary.
        QCOMPARE(found != nullptr, expected.contains(n));
        if (found)
            QCOMPARE(found->number, n);
    }
}

QTEST_GUILESS_MAIN(TestThreading)
#include "tst_threading.moc"
