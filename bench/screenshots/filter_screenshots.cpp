// Run by hand under Xvfb (see bench/README): saves pictures of the filter, mailing-list, junk
// and search windows over a small generated store.
//
//   filter_screenshots <output directory>
#include "accounts/accountsregistration.h"
#include "compose/identityhooks.h"
#include "filterwindows/filteractioneditor_p.h"
#include "filterwindows/filteractionlist_p.h"
#include "filterwindows/filterclauseeditor_p.h"
#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/filtereditor_p.h"
#include "filterwindows/filtermanager_p.h"
#include "filterwindows/filterwindowsregistration.h"
#include "filterwindows/filterwizard_p.h"
#include "filterwindows/flagedit_p.h"
#include "filterwindows/junkmanager_p.h"
#include "filterwindows/listeditor_p.h"
#include "filterwindows/listmanager_p.h"
#include "filterwindows/listwizard_p.h"
#include "filterwindows/search.h"

#include "filters/filter.h"
#include "filters/filtersregistration.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"
#include "filters/mailinglist.h"
#include "folders/folderregistration.h"
#include "folders/groupedit.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "message/messagefileports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "toolkit/addressedit.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWizard>

namespace {

// Builds a throwaway store in memory and in a temporary home, then drives the real windows from
// code and saves what they paint. main() first fixes the environment, the clock and the hooks
// between subsystems, then creates groups, lists and filters, and only then opens windows that
// show them. fill() supplies the messages and shoot() takes each picture, writing to the directory
// held in the shared string out. No event loop is started, so windows advance only when shoot() or
// the search loop at the end processes events.
constexpr qint64 shotNow = 1797336000;

// Set once in main() before the first shoot() call, which puts it in front of every file name.
QString out;

// Shows the window if it is still hidden, lets it lay itself out and paint, and saves its
// contents. QPixmap::save() picks the image format from the suffix of the name, so each name has
// to end in one, such as .png.
void shoot(QWidget *window, const QString &name)
{
    window->show();
    // Handling show and layout events can post further ones, so a single pass could catch the
    // window half laid out.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    window->grab().save(out + QLatin1Char('/') + name);
}

// Stores count generated messages in the group through its normal storing call. The seed starts
// the random sequence and is also part of each Message-ID, so two groups need different seeds to
// keep their IDs apart: message 0 is <1.0@shot> with seed 1 and <2.0@shot> with seed 2.
void fill(Group *group, int count, quint32 seed)
{
    const char *const people[] = {"Ann Example <ann@example.org>", "Bob Builder <bob@example.net>",
                                  "Carol Singer <carol@example.com>", "dave@example.org"};
    const char *const subjects[] = {"Quarterly report", "Lunch on Friday?", "Build broken", "Holiday plans",
                                    "Release notes draft"};
    const char *const words[] = {"report", "budget", "lunch", "build", "release", "draft", "holiday", "final"};
    QRandomGenerator random(seed);
    for (int n = 0; n < count; ++n) {
        QByteArray body;
        // Twelve words drawn from the eight above give the search at the end of main() something
        // to find, as its query uses "budget", "final" and "report".
        for (int w = 0; w < 12; ++w)
            body += QByteArray(words[random.bounded(8)]) + ' ';
        // The literal 0 before the random digit keeps the hour at two figures: a draw of 7 gives
        // 07:15:28. The empty line after the Message-ID ends the header, so everything from body
        // on is message text.
        const QByteArray raw = QByteArray("From: ") + people[random.bounded(4)] + "\nTo: team@example.org\nSubject: "
                               + subjects[random.bounded(5)] + "\nDate: Tue, 14 Dec 2026 0" + QByteArray::number(random.bounded(10))
                               + ":15:28 +0000\nMessage-ID: <" + QByteArray::number(seed) + '.' + QByteArray::number(n)
                               + "@shot>\n\n" + body + "\n";
        // The sixth argument is true for about half of the messages and the eighth for about a
        // fifth, so the group holds a mixture of states.
        group->storeMessageData(raw, false, nullptr, 0, 0, random.bounded(2) == 0, false, random.bounded(5) == 0, 0, 0,
                                false);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Declared before the application object, so it is destroyed after it, and the directory with
    // all generated files goes away when main() returns.
    QTemporaryDir home;
    // The variables have to be set before anything works out its paths; otherwise the run would
    // use the settings and mail of whoever starts it.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    // Times are shown in local time, so a fixed zone keeps the pictures the same on every machine.
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    // Read after QApplication has taken its own options out of argv, so argv[1] is what is left
    // for this program. Without an argument the pictures go to the current directory.
    out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    createConfigDirectories();
    Config::resetToDefaults();
    initImages();
    // Must come before groups and windows are made, so that whatever asks this clock for the time
    // gets the same moment in each run.
    setClockForTesting([] { return shotNow; });
    // The lower layers reach the upper ones through these installed hooks. This group is in place
    // before loadGroups(), and the remaining hooks before the first group and message are created
    // below.
    messageFiling().install(storeForMessageFiles());
    // What a message asks of the subsystems above it, answered as the program answers.
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    loadGroups();
    registerFolders();
    listRows().install(messageListsForStore());
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    registerFilterWindows();

    // The groups are used by pointer until the end of main(): as filter targets, in the group
    // fields and in the search. Nothing here deletes them.
    Group *projects = new Group(QStringLiteral("Projects"), GroupType::Folder);
    Group *archive = new Group(QStringLiteral("Archive"), GroupType::Folder);
    fill(projects, 60, 1);
    fill(archive, 40, 2);
    // Gets no messages; it serves as the target of the filter and the list made next.
    Group *devFolder = new Group(QStringLiteral("dev"), GroupType::MailingListFolder);
    auto *devFilter = new Filter(QStringLiteral("dev"),
                                 {FilterClause{1, QStringLiteral("List-Post"), 1, QStringLiteral("dev@lists.example.org")}},
                                 devFolder);
    // The pointer is not kept, because the list editor further down fetches its list from
    // mailingListStore().
    new MailingList(0, QStringLiteral("dev"), QStringLiteral("dev@lists.example.org"),
                    QStringLiteral("mailto:dev-join@lists.example.org"), QStringLiteral("https://lists.example.org/leave"),
                    devFolder, devFilter, MailingListFlag::StripPrefix, QStringLiteral("[dev]"));
    new MailingList(0, QStringLiteral("Users"), QStringLiteral("users@example.com"), QString(), QString(), archive,
                    nullptr, 0, QString());
    // The only filter whose pointer is kept, since the editor is opened on it. Its move action
    // stores the target as the group's id in text form, so archive has to exist by now.
    auto *invoices = new Filter(0, QStringLiteral("Invoices to Archive"), FilterExpiry::Never, 0, 0, 0, 0, 0,
                                {FilterClause{1, QStringLiteral("Subject"), 1, QStringLiteral("invoice")},
                                 FilterClause{2, QStringLiteral("From"), 1, QStringLiteral("billing@")}},
                                {FilterAction{FilterActionType::MoveTo, {QString::number(archive->id)}},
                                 FilterAction{FilterActionType::MarkRead, {QString()}}},
                                {}, FilterFlag::ReceivingMail | FilterFlag::Tidy,
                                QStringLiteral("D>01012026D<31122026T>0900T<1730W1111100"));
    // This filter and the two after it are there to give the manager window varied rows: different
    // expiry, flags and actions, one disabled, and one with no clauses at all.
    new Filter(0, QStringLiteral("Kill build bot"), FilterExpiry::WhenUnused, FilterInterval::Days, 7, 0, 0, 0,
               {FilterClause{1, QStringLiteral("From"), 1, QStringLiteral("bot@ci.example.org")}},
               {FilterAction{FilterActionType::MarkRead, {QString()}}}, {},
               FilterFlag::ReceivingMail | FilterFlag::Chain, QString());
    new Filter(0, QStringLiteral("Score news replies"), FilterExpiry::Never, 0, 0, 0, 0, 0,
               {FilterClause{1, QStringLiteral("References"), 1, QStringLiteral("@me.example.org")}},
               {FilterAction{FilterActionType::IncreaseBy, {QStringLiteral("50")}}}, {},
               FilterFlag::ReceivingNews | FilterFlag::Disabled, QString());
    new Filter(0, QStringLiteral("Sign outgoing"), FilterExpiry::Never, 0, 0, 0, 0, 0, {},
               {FilterAction{FilterActionType::AddHeader, {QStringLiteral("X-Sorted: yes")}}}, {},
               FilterFlag::SendingMail, QString());

    FilterManager::open(nullptr);
    FilterManager::instance()->resize(720, 360);
    // The tab is chosen by position, so this number has to follow any change in the manager's tab
    // order.
    FilterManager::instance()->tabWidget()->setCurrentIndex(6);
    shoot(FilterManager::instance(), QStringLiteral("filters.png"));

    auto *editor = new FilterEditor(nullptr, invoices);
    editor->resize(560, 520);
    // Entry i names the picture of tab i, so the order here must match the editor's tabs and the
    // length must match the loop below.
    const char *const pages[] = {"editor-details.png", "editor-criteria.png", "editor-actions.png",
                                 "editor-schedule.png"};
    for (int i = 0; i < 4; ++i) {
        editor->tabWidget()->setCurrentIndex(i);
        shoot(editor, QString::fromLatin1(pages[i]));
    }

    // Belongs to the open editor and is handed to every clause editor below, which is why the
    // editor is closed only after the last clause and action picture.
    FilterCriteriaList *criteria = editor->criteriaList();
    // Opens a clause editor, selects one place, fills the field that place uses and takes the
    // picture. Places without a branch of their own, such as the subject, fall through to the
    // plain value field.
    const auto clauseShot = [&](int place, const QString &name) {
        auto *clause = new FilterClauseEditor(nullptr, criteria, false);
        // click() sends the same signals as a user's click, so the editor can switch its fields
        // before they are filled in.
        clause->placeButton(place)->click();
        if (place == FilterClauseEditor::SpecificHeaderPlace) {
            clause->headerCombo()->setEditText(QStringLiteral("List-ID"));
            clause->valueEdit()->setText(QStringLiteral("dev.lists.example.org"));
        } else if (place == FilterClauseEditor::GroupPlace) {
            clause->groupEdit()->setGroup(archive);
            clause->groupEdit()->updateDisplay();
        } else if (place == FilterClauseEditor::FlagsPlace) {
            clause->flagEdit()->setFlags(QStringLiteral("Rf"));
        } else {
            clause->valueEdit()->setText(QStringLiteral("invoice"));
        }
        shoot(clause, name);
        clause->close();
    };
    clauseShot(FilterClauseEditor::SubjectPlace, QStringLiteral("clause-subject.png"));
    clauseShot(FilterClauseEditor::SpecificHeaderPlace, QStringLiteral("clause-header.png"));
    clauseShot(FilterClauseEditor::GroupPlace, QStringLiteral("clause-group.png"));
    clauseShot(FilterClauseEditor::FlagsPlace, QStringLiteral("clause-flags.png"));

    FilterActionList *actions = editor->actionList();
    // Does for actions what clauseShot does for clauses. A type without a branch would be pictured
    // with its fields as the editor first shows them.
    const auto actionShot = [&](FilterActionType type, const QString &name) {
        auto *action = new FilterActionEditor(nullptr, actions);
        // Combo rows count from 0 and the action types from 1, so the type with value 1 is row 0.
        action->actionCombo()->setCurrentIndex(int(type) - 1);
        // Called directly because setCurrentIndex() does not emit activated(), and emits no
        // currentIndexChanged() when the row is already the current one. The fields then match the
        // type in either case.
        action->slotActionChanged(int(type) - 1);
        if (type == FilterActionType::MoveTo) {
            action->groupEdit()->setGroup(archive);
            action->groupEdit()->updateDisplay();
        } else if (type == FilterActionType::SetTo) {
            action->scoreSpin()->setValue(-100);
        } else if (type == FilterActionType::Forward) {
            action->addressEdit()->lineEdit()->setText(QStringLiteral("Ann Example <ann@example.org>"));
        } else if (type == FilterActionType::AddHeader) {
            action->headerEdit()->setText(QStringLiteral("X-Sorted: yes"));
        }
        // The height is asked for only now, after the fields for this action have been chosen,
        // while the width stays equal in all action pictures.
        action->resize(440, action->sizeHint().height());
        shoot(action, name);
        action->close();
    };
    actionShot(FilterActionType::MoveTo, QStringLiteral("action-move.png"));
    actionShot(FilterActionType::SetTo, QStringLiteral("action-score.png"));
    actionShot(FilterActionType::Forward, QStringLiteral("action-forward.png"));
    actionShot(FilterActionType::AddHeader, QStringLiteral("action-header.png"));
    editor->close();

    auto *wizard = new FilterWizard(3, nullptr);
    wizard->resize(560, 420);
    // A QWizard enters its first page when it is first shown, so next() has a page to leave only
    // after this.
    wizard->show();
    shoot(wizard, QStringLiteral("filter-wizard-intro.png"));
    wizard->next();
    shoot(wizard, QStringLiteral("filter-wizard-when.png"));
    wizard->next();
    // Filled in before the picture and before next(), which moves on only if the current page
    // accepts its contents.
    wizard->criteriaList()->setCriteria({FilterClause{1, QStringLiteral("Newsgroups"), 1, QStringLiteral("comp.lang")}});
    shoot(wizard, QStringLiteral("filter-wizard-criteria.png"));
    // Two steps in a row: the page between criteria and finish gets no picture.
    wizard->next();
    wizard->next();
    shoot(wizard, QStringLiteral("filter-wizard-finish.png"));
    wizard->close();

    auto *listWizard = new ListWizard(nullptr);
    listWizard->resize(560, 420);
    // Needed here because next() is called before the first shoot(), which would otherwise do the
    // showing.
    listWizard->show();
    listWizard->next();
    // Chosen before leaving the page, so that the wizard carries on with this choice and reaches
    // the group page two steps later.
    listWizard->choiceButton(ListWizard::FilterIntoExistingGroup)->setChecked(true);
    shoot(listWizard, QStringLiteral("list-wizard-filtering.png"));
    listWizard->next();
    listWizard->next();
    shoot(listWizard, QStringLiteral("list-wizard-group.png"));
    listWizard->groupEdit()->setGroup(projects);
    listWizard->groupEdit()->updateDisplay();
    // Sent by hand to stand for a user's pick, so that whatever listens to the group field learns
    // of the group before the next page is entered.
    emit listWizard->groupEdit()->groupsChanged({projects});
    listWizard->next();
    listWizard->addressEdit()->setText(QStringLiteral("projects@lists.example.org"));
    shoot(listWizard, QStringLiteral("list-wizard-address.png"));
    listWizard->close();

    ListManager::open(nullptr);
    ListManager::instance()->resize(560, 300);
    shoot(ListManager::instance(), QStringLiteral("lists.png"));
    // first() requires a list that is not empty, which the mailing lists created above provide.
    auto *listEditor = new ListEditor(mailingListStore().lists().first(), nullptr);
    listEditor->resize(520, 520);
    shoot(listEditor, QStringLiteral("list-editor-details.png"));
    listEditor->tabWidget()->setCurrentIndex(1);
    shoot(listEditor, QStringLiteral("list-editor-criteria.png"));
    listEditor->close();

    // Known senders and the learning figures below are put in place before the junk window is
    // opened, so that it finds them there.
    new KnownSender(QStringLiteral("ann@example.org"), false, true, false);
    new KnownSender(QStringLiteral("*@example.net"), false, true, false);
    new KnownSender(QStringLiteral("newsletter@shop.example.com"), false, true, true);
    new KnownSender(QStringLiteral("me@example.org"), true, true, false);
    new KnownSender(QStringLiteral("me@work.example.com"), true, true, false);
    JunkState &state = junkState();
    state.goodLearned = 412;
    state.junkLearned = 1290;
    state.correctedToJunk = 14;
    state.correctedToGood = 6;
    state.junkByAdaptive = 1011;
    state.junkByBasic = 180;
    QRandomGenerator random(7);
    const char *const stems[] = {"offer", "meeting", "viagra", "report", "free", "budget", "winner", "lunch"};
    // The remainder picks the stem and the quotient the number, so all 400 keys differ and no
    // insert replaces an earlier one: i = 0 gives offer0, i = 9 gives meeting1 and i = 399 gives
    // lunch49.
    for (int i = 0; i < 400; ++i)
        state.tokens.insert(QString::fromLatin1(stems[i % 8]) + QString::number(i / 8),
                            JunkToken{quint32(random.bounded(40)), quint32(random.bounded(40)), 20000});
    JunkManager::open(nullptr);
    JunkManager *junk = JunkManager::instance();
    junk->resize(600, 560);
    junk->senderEditButton();
    // In tab order, as the loop uses one index for both the tab and the file name.
    const char *const junkPages[] = {"junk-general.png", "junk-basic.png", "junk-adaptive.png", "junk-senders.png",
                                     "junk-statistics.png"};
    for (int i = 0; i < 5; ++i) {
        junk->tabWidget()->setCurrentIndex(i);
        // Two pages need a step after their tab is selected and before the picture: the senders
        // page has a folder opened, and the statistics page is refreshed.
        if (i == JunkManager::SendersPage)
            junk->automaticFolder()->setExpanded(true);
        if (i == JunkManager::StatisticsPage)
            junk->slotRefresh(true);
        shoot(junk, QString::fromLatin1(junkPages[i]));
    }

    auto *search = new Search(projects, nullptr);
    search->resize(760, 640);
    // Covers both filled folders, 60 and 40 messages, instead of just the one passed to the
    // constructor.
    search->groupEdit()->setGroupList({projects, archive});
    search->groupEdit()->updateDisplay();
    search->messageEdit()->setText(QStringLiteral("budget \"final report\""));
    search->stateBox(Search::ReadState)->setCheckState(Qt::Unchecked);
    search->show();
    search->searchButton()->click();
    // The search advances through the event loop, so it would never end without these calls. If
    // the click started none, the loop is left at once and the window is pictured as it is.
    while (search->isSearching())
        QApplication::processEvents();
    shoot(search, QStringLiteral("search.png"));
    return 0;
}
