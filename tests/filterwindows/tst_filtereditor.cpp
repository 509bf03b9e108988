// The filter editor: the schedule text it writes and reads, expiry and opening-groups rules,
// new filters made once, the logging notice, and an editor whose filter goes.
#include "windowfixture.h"

#include "filterwindows/filtereditor_p.h"
#include "filterwindows/filterschedule_p.h"

#include "folders/groupedit.h"
#include "store/group.h"
#include "toolkit/dateedit.h"
#include "toolkit/settings/config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

using namespace windowfixture;

// Works FilterEditor through its own widgets: a test opens an editor on a filter, on a template or
// on nothing, sets boxes, dates and combos as a user would, clicks Apply or OK, and then reads the
// filter or filterStore() for what was written. filterWith() supplies the filters, so a test names
// just the schedule, expiry or flags it is about. dateCoupling and expiryChoice never apply; they
// check how one widget moves another. Slots ending in _data feed rows to the slot they are named
// after.
class TestFilterEditor : public QObject, private WindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { startWindowProcess(); }
    // init() and cleanup() run around every data row, not just around every slot.
    // flagsOfANewFilter relies on that: each of its three rows expects exactly one filter in the
    // store and deletes none itself.
    void init() { startWindowTest(); }
    void cleanup() { endWindowTest(); }

    void scheduleText_data();
    void scheduleText();
    void scheduleOpens_data();
    void scheduleOpens();
    void scheduleRoundTrip_data();
    void scheduleRoundTrip();
    void dateCoupling();
    void expiryChoice_data();
    void expiryChoice();
    void expiryZeroKept();
    void applyTwiceMakesOneFilter();
    void flagsOfANewFilter_data();
    void flagsOfANewFilter();
    void loggingNoticeOnce();
    void openGroupsStoredWhileUnticked();
    void otherFlagsKept();
    void editorClosesWhenFilterGoes();
};

namespace {

// The order is expiry, interval, age, as Filter's constructor takes them, whereas the rows of
// expiryChoice list age before interval. Both are ints, so a swap would compile unnoticed.
Filter *filterWith(const QString &schedule, int expiry = FilterExpiry::Never, int interval = 0, int age = 0,
                   quint32 flags = FilterFlag::ReceivingMail)
{
    return new Filter(0, QStringLiteral("F"), expiry, interval, age, 0, 0, 0, {}, {}, {}, flags, schedule);
}

} // namespace

void TestFilterEditor::scheduleText_data()
{
    // The text serves twice: scheduleText() cuts the dates and times to enter out of it, and then
    // expects the editor to write the very same text. The other columns say which boxes to tick.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("dates");
    QTest::addColumn<bool>("outsideDates");
    QTest::addColumn<bool>("times");
    QTest::addColumn<bool>("outsideTimes");
    QTest::addColumn<QString>("days");
    // A text with dates has fixed places: "D>" at 0 with its eight digits from 2, "D<" at 10 with
    // its digits from 12, and here "T>" at 20. A new row with dates must start this way, or the
    // wrong characters are read as dates.
    QTest::newRow("weekdays in office hours of 2009") << "D>01012009D<31122009T>0900T<1730W1111100"
                                                      << true << false << true << false << "1111100";
    // Small letters mark the outside variant, d for dates and t for times; the day mask has no
    // such variant.
    QTest::newRow("outside June") << "d>01062009d<30062009" << true << true << false << false << "";
    QTest::newRow("only at night") << "t>2200t<2359" << false << false << true << true << "";
    QTest::newRow("weekends") << "W0000011" << false << false << false << false << "0000011";
    QTest::newRow("no restriction") << "" << false << false << false << false << "";
}

// The Schedule page writes the items in their fixed order.
void TestFilterEditor::scheduleText()
{
    QFETCH(QString, text);
    QFETCH(bool, dates);
    QFETCH(bool, outsideDates);
    QFETCH(bool, times);
    QFETCH(bool, outsideTimes);
    QFETCH(QString, days);
    FilterEditor editor(nullptr, filterWith(QString()));
    // In rows without dates these cuts are not dates at all: "t>2200t<2359" gives "2200t<23" and
    // so an invalid QDate. The values are used only when the dates column is true.
    const QDate from = QDate::fromString(text.mid(2, 8), QStringLiteral("ddMMyyyy"));
    const QDate to = QDate::fromString(text.mid(12, 8), QStringLiteral("ddMMyyyy"));
    editor.datesBox()->setChecked(dates);
    editor.outsideDatesBox()->setChecked(outsideDates);
    if (dates) {
        // The two edits pull each other along (see dateCoupling). Setting the end may move the
        // start, but the start is set next, to a day no later than the end, so both finish with
        // the row's dates.
        editor.toDateEdit()->setDate(to);
        editor.fromDateEdit()->setDate(from);
    }
    editor.timesBox()->setChecked(times);
    editor.outsideTimesBox()->setChecked(outsideTimes);
    if (times) {
        // The times have no fixed place, since dates may or may not precede them. In the first row
        // "T>" is found at 20, so the start is read from 22 ("0900") and the end from 28 ("1730");
        // in "t>2200t<2359" it is found at 0.
        const int at = text.indexOf(QRegularExpression(QStringLiteral("[Tt]>")));
        editor.toTimeEdit()->setTime(QTime::fromString(text.mid(at + 8, 4), QStringLiteral("hhmm")));
        editor.fromTimeEdit()->setTime(QTime::fromString(text.mid(at + 2, 4), QStringLiteral("hhmm")));
    }
    editor.daysBox()->setChecked(!days.isEmpty());
    // An empty mask means the days box stays unticked. The emptiness test in the condition also
    // keeps days.at(i) from reading past the end of an empty string.
    for (int i = 0; i < 7 && !days.isEmpty(); ++i)
        editor.dayBox(i)->setChecked(days.at(i) == QLatin1Char('1'));
    editor.applyButton()->click();
    QCOMPARE(editor.filter()->schedule(), text);
}

void TestFilterEditor::scheduleOpens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<bool>>("boxes");   // dates, outside dates, times, outside times, days
    QTest::addColumn<QString>("days");
    QTest::addColumn<QList<bool>>("rows");    // dates row, times row, days row enabled
    QTest::newRow("weekends only") << "W0000011" << QList<bool>{false, false, false, false, true}
                                   << "0000011" << QList<bool>{false, false, true};
    // The start is written with a capital and the end with a small letter. The small one comes
    // last, so the outside box is expected ticked for the pair as a whole.
    QTest::newRow("the later date letter decides") << "D>01062009d<30062009"
                                                   << QList<bool>{true, true, false, false, false}
                                                   << "0000000" << QList<bool>{true, false, false};
    // Unknown characters between items are skipped, and the end may come before the start; both
    // times still count, so the times box is ticked and its row enabled.
    QTest::newRow("items anywhere") << "xxT<1200yyT>0800" << QList<bool>{false, false, true, false, false}
                                    << "0000000" << QList<bool>{false, true, false};
    // 31 February does not exist. The dates box is still ticked because the item is there, but the
    // date edit is left on the day it started with.
    QTest::newRow("an impossible date keeps today") << "D>31022009" << QList<bool>{true, false, false, false, false}
                                                    << "0000000" << QList<bool>{true, false, false};
}

void TestFilterEditor::scheduleOpens()
{
    QFETCH(QString, text);
    QFETCH(QList<bool>, boxes);
    QFETCH(QString, days);
    QFETCH(QList<bool>, rows);
    FilterEditor editor(nullptr, filterWith(text));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas in the list would otherwise split QCOMPARE's arguments.
    QCOMPARE((QList<bool>{editor.datesBox()->isChecked(), editor.outsideDatesBox()->isChecked(),
                          editor.timesBox()->isChecked(), editor.outsideTimesBox()->isChecked(),
                          editor.daysBox()->isChecked()}),
             boxes);
    QString ticked;
    for (int i = 0; i < 7; ++i)
        ticked += QLatin1Char(editor.dayBox(i)->isChecked() ? '1' : '0');
    QCOMPARE(ticked, days);
    // Each row of widgets follows its own main box, so in every data row these three values equal
    // the dates, times and days entries of the boxes column.
    QCOMPARE((QList<bool>{editor.datesRow()->isEnabled(), editor.timesRow()->isEnabled(),
                          editor.daysRow()->isEnabled()}),
             rows);
    // Picks out the impossible-date row alone. The expected day is a fixed one, so this holds only
    // while the test's idea of today is 15 December 2026.
    if (text.startsWith(QLatin1String("D>3102")))
        QCOMPARE(editor.fromDateEdit()->date(), QDate(2026, 12, 15));
}

void TestFilterEditor::scheduleRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("outside June") << "d>01062009d<30062009";
    QTest::newRow("everything") << "D>01012009D<31122009T>0900T<1730W1111100";
    QTest::newRow("outside times and days") << "t>0800t<1800W1000001";
}

// Opening a filter and applying without a change writes its schedule back as it was.
void TestFilterEditor::scheduleRoundTrip()
{
    QFETCH(QString, text);
    Filter *filter = filterWith(text);
    FilterEditor editor(nullptr, filter);
    editor.applyButton()->click();
    QCOMPARE(filter->schedule(), text);
    // The same text also goes through the reading and writing functions without a window, which
    // tells a fault in them from one in the widgets. The leading :: is needed because inside this
    // class the plain name finds the test slot.
    FilterScheduleForm form;
    readScheduleText(text, form);
    QCOMPARE(::scheduleText(form), text);
}

void TestFilterEditor::dateCoupling()
{
    FilterEditor editor(nullptr, filterWith(QStringLiteral("D>01062009D<30062009")));
    // 4 July lies past the end of 30 June, so the end is pushed to 4 July. The next step goes the
    // other way: an end of 1 May pulls the start back with it.
    editor.fromDateEdit()->setDate(QDate(2009, 7, 4));
    QCOMPARE(editor.toDateEdit()->date(), QDate(2009, 7, 4));
    editor.toDateEdit()->setDate(QDate(2009, 5, 1));
    QCOMPARE(editor.fromDateEdit()->date(), QDate(2009, 5, 1));
    // Brings the times to 9:00 to 10:00 whatever they were at first, so that 11:30 is certain to
    // overtake the end and push it along.
    editor.toTimeEdit()->setTime(QTime(10, 0));
    editor.fromTimeEdit()->setTime(QTime(9, 0));
    editor.fromTimeEdit()->setTime(QTime(11, 30));
    QCOMPARE(editor.toTimeEdit()->time(), QTime(11, 30));
}

void TestFilterEditor::expiryChoice_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("shownAge");
    QTest::addColumn<int>("shownInterval");
    QTest::addColumn<bool>("enabled");
    // The chosen column is the combo's index: 0 keeps forever, 1 is unused for, 2 is remove after.
    // An age of 0 is no usable period, so choosing an expiry shows 7 with the first interval, and
    // the stored interval 2 is dropped.
    QTest::newRow("remove after, age 0") << 0 << 2 << 2 << 7 << 0 << true;
    // With an age above 0 the stored values are shown. The combo counts from 0 and the filter from
    // 1, so interval 3 appears as index 2.
    QTest::newRow("remove after, age 3") << 3 << 3 << 2 << 3 << 2 << true;
    QTest::newRow("unused for, age 0") << 0 << 3 << 1 << 7 << 0 << true;
    // Keeping forever disables the age and interval but does not clear them: 3 and index 1
    // (interval 2) stay visible.
    QTest::newRow("keep forever") << 3 << 2 << 0 << 3 << 1 << false;
}

void TestFilterEditor::expiryChoice()
{
    QFETCH(int, age);
    QFETCH(int, interval);
    QFETCH(int, chosen);
    QFETCH(int, shownAge);
    QFETCH(int, shownInterval);
    QFETCH(bool, enabled);
    FilterEditor editor(nullptr, filterWith(QString(), FilterExpiry::Never, interval, age));
    editor.expiryCombo()->setCurrentIndex(chosen);
    // setCurrentIndex() does not emit activated(), which QComboBox sends only for a user's choice,
    // so the signal is sent by hand.
    emit editor.expiryCombo()->activated(chosen);
    QCOMPARE(editor.ageSpin()->value(), shownAge);
    QCOMPARE(editor.intervalCombo()->currentIndex(), shownInterval);
    QCOMPARE(editor.ageSpin()->isEnabled(), enabled);
    QCOMPARE(editor.intervalCombo()->isEnabled(), enabled);
}

// A mailing list's filter has expiry 0: no entry shows, and applying keeps it.
void TestFilterEditor::expiryZeroKept()
{
    Filter *filter = filterWith(QString(), 0, 0, 0);
    FilterEditor editor(nullptr, filter);
    QCOMPARE(editor.expiryCombo()->currentIndex(), -1);
    editor.applyButton()->click();
    QCOMPARE(filter->expiry(), 0);
    QCOMPARE(filter->interval(), 0);
}

void TestFilterEditor::applyTwiceMakesOneFilter()
{
    FilterEditor editor({.name = QStringLiteral("Kill"),
                         .criteria = {FilterClause{1, QStringLiteral("From"), 1, QStringLiteral("x")}},
                         .actions = {FilterAction{FilterActionType::MarkRead, {QString()}}},
                         .receivingMail = true,
                         .expireWhenUnusedForAWeek = true},
                        nullptr);
    // Opening an editor on a template creates nothing yet; the filter comes into being at the
    // first apply, and the editor then holds it for the later ones.
    QVERIFY(!editor.filter());
    editor.applyButton()->click();
    Filter *made = editor.filter();
    QVERIFY(made);
    editor.nameEdit()->setText(QStringLiteral("Kill x"));
    editor.applyButton()->click();
    // Comparing the whole list with the one pointer shows both that no second filter was made and
    // that the renamed one is the same object.
    QCOMPARE(filterStore().filters(), FilterList{made});
    QCOMPARE(made->name(), QStringLiteral("Kill x"));
    QCOMPARE(made->expiry(), int(FilterExpiry::WhenUnused));
    QCOMPARE(made->age(), 7);
    QCOMPARE(made->interval(), int(FilterInterval::Days));
    // The template asks for received mail only, yet Chain is expected as well. The blank editor of
    // flagsOfANewFilter adds no flag beyond the ticked ones.
    QCOMPARE(made->flags(), quint32(FilterFlag::ReceivingMail | FilterFlag::Chain));
}

void TestFilterEditor::flagsOfANewFilter_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<quint32>("flags");
    using E = FilterEditor;
    // The casts matter: QTest checks that each value streamed into a row has exactly the type its
    // column was declared with.
    QTest::newRow("disabled") << QList<int>{E::DisabledBox} << quint32(FilterFlag::Disabled);
    QTest::newRow("sending news and junk") << QList<int>{E::SendingNewsBox, E::AllowJunkBox}
                                           << quint32(FilterFlag::SendingNews | FilterFlag::AllowJunk);
    QTest::newRow("opening and tidying") << QList<int>{E::OpeningGroupsBox, E::TidyingGroupsBox}
                                         << quint32(FilterFlag::Open | FilterFlag::Tidy);
}

void TestFilterEditor::flagsOfANewFilter()
{
    QFETCH(QList<int>, ticked);
    QFETCH(quint32, flags);
    FilterEditor editor(nullptr, nullptr);
    for (int box : ticked)
        editor.flagBox(box)->setChecked(true);
    editor.okButton()->click();
    QCOMPARE(filterStore().filters().size(), qsizetype(1));
    QCOMPARE(filterStore().filters().first()->flags(), flags);
    QCOMPARE(filterStore().filters().first()->expiry(), int(FilterExpiry::Never));
}

void TestFilterEditor::loggingNoticeOnce()
{
    // Logging must start switched off, or there would be nothing to report. Applying switches it
    // on and reports that once; the second apply adds no report.
    Config::setBool(ConfigKey::EnableLogging, false);
    FilterEditor editor(nullptr, filterWith(QString()));
    editor.flagBox(FilterEditor::LogBox)->setChecked(true);
    editor.applyButton()->click();
    editor.applyButton()->click();
    QVERIFY(Config::getBool(ConfigKey::EnableLogging));
    QCOMPARE(reports().size(), qsizetype(1));
    QVERIFY(reports().first().startsWith(QLatin1String("Filter logging requires global logging to be enabled.\n")));
}

void TestFilterEditor::openGroupsStoredWhileUnticked()
{
    Group *folder = keep(new Group(QStringLiteral("Opened"), GroupType::Folder));
    Filter *filter = filterWith(QString());
    FilterEditor editor(nullptr, filter);
    QVERIFY(!editor.openGroupsEdit()->isEnabled());
    // The disabled edit is filled from code, and its group must be written although the opening
    // box is unticked, so that unticking the box does not lose the chosen groups.
    editor.openGroupsEdit()->setGroup(folder);
    editor.applyButton()->click();
    QCOMPARE(filter->openGroupIds(), QList<int>{folder->id});
    editor.flagBox(FilterEditor::OpeningGroupsBox)->click();
    QVERIFY(editor.openGroupsEdit()->isEnabled());
}

// The editor sets and clears only its ten flags: a mailing list's filter stays one.
void TestFilterEditor::otherFlagsKept()
{
    Filter *filter = filterWith(QString(), 0, 0, 0, FilterFlag::MailingList | FilterFlag::ReceivingMail);
    FilterEditor editor(nullptr, filter);
    editor.flagBox(FilterEditor::ReceivingMailBox)->setChecked(false);
    editor.applyButton()->click();
    QCOMPARE(filter->flags(), quint32(FilterFlag::MailingList));
}

void TestFilterEditor::editorClosesWhenFilterGoes()
{
    Filter *filter = filterWith(QString());
    // This editor is on the heap because it deletes itself; the QPointer turns null when it does.
    // QTRY_VERIFY runs the event loop meanwhile, as the deletion need not happen within delete
    // filter.
    QPointer<FilterEditor> editor = new FilterEditor(nullptr, filter);
    editor->show();
    delete filter;
    QTRY_VERIFY(!editor);
    QVERIFY(filterStore().filters().isEmpty());
}

QTEST_MAIN(TestFilterEditor)
#include "tst_filtereditor.moc"
