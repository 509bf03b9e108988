/*
 * Tests an online indicator button together with the outbox and unread buttons that show group
 * counts. Each test builds its buttons and indicators locally, changes the state through a
 * connection double, the config, scripted menu answers or group counts, and then reads the label,
 * pixmap and recorded calls. Qt Test runs init() and cleanup() around each test function and each
 * data row, so the double, the transfer record and the stored online choice start afresh every
 * time. A recurring theme is the difference between a state that is only mirrored and a choice of
 * the user that is stored.
 */
#include "connectiondouble.h"
#include "app/onlineindicator_p.h"
#include "app/statusbarcounts_p.h"
#include "app/statusbariconbutton_p.h"

#include "../store/groupfixture.h"
#include "scriptedprompts.h"
#include "statuspictures.h"
#include "testenvironment.h"
#include "toolkit/images.h"
#include "toolkit/platform/connectionstate.h"
#include "toolkit/platform/registry.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/onlinestate.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace groupfixture;
using namespace statuspictures;

namespace {

// Takes the place of the transfer side: it hands out callbacks and records how the indicator calls
// them.
struct TransferRecord
{
    int aborts = 0;
    // Also serves as a redraw counter: unchangedStateRedrawsNothing() takes an unchanged value as
    // proof that nothing was drawn.
    int errorQueries = 0;
    bool errors = false;
    // One (show, automatic) pair per call, in call order.
    QList<QPair<bool, bool>> windows;

    // The callbacks capture this, so the record must stay at its address and outlive every
    // indicator that was given them. Assigning a new TransferRecord, as init() does, keeps the
    // address and only resets the fields.
    TransferControl control()
    {
        return {[this] { ++aborts; },
                [this] {
                    ++errorQueries;
                    return errors;
                },
                [this](bool show, bool automatic) { windows.append({show, automatic}); }};
    }
};

} // namespace

class OnlineIndicatorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void indicatorText_data();
    void indicatorText();
    void startOffline();
    void lossOfConnectionIsMirroredNotStored();
    void unchangedStateRedrawsNothing();
    void userToggleStoresTheChoice();
    void popupChoices_data();
    void popupChoices();
    void popupSameChoiceRedrawsNothing();
    void onlineDoubleClick_data();
    void onlineDoubleClick();
    void countsFollowTheGroups();
    void indicatorRoutes_data();
    void indicatorRoutes();
    void unreadIndicatorOpensAutoOpenGroup();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptedPrompts> prompts;
    // Registered as backend by address, so it is a member that init() overwrites in place rather
    // than a local of a test.
    ConnectionDouble system;
    TransferRecord transfers;
};

void OnlineIndicatorTest::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    // The pictures go in before initImages() runs; indicatorText() and countsFollowTheGroups()
    // later compare what is drawn with the colours of these pictures.
    QVERIFY(installStatusPictures(environment->root()));
    initImages();
    QVERIFY(createConfigDirectories());
}

void OnlineIndicatorTest::cleanupTestCase()
{
    resetStore();
}

void OnlineIndicatorTest::init()
{
    prompts = std::make_unique<ScriptedPrompts>();
    system = ConnectionDouble();
    transfers = TransferRecord();
    setConnectionStateBackendForTesting(&system);
    Config::setBool(ConfigKey::IgnoreOnlineStatus, false);
    // Tests write this key: the "go offline" row of popupChoices() leaves it false, so it is set
    // back before each run.
    Config::setBool(ConfigKey::Online, true);
    // Comes last, once the backend and both config keys hold the values the next test starts from.
    resetOnlineStateForTesting();
}

void OnlineIndicatorTest::cleanup()
{
    setConnectionStateBackendForTesting(nullptr);
    // An answer that was queued but never asked for is still pending here and fails the test, so a
    // menu that did not open cannot go unnoticed.
    QCOMPARE(prompts->pending(), 0);
    prompts.reset();
    resetStore();
}

// All eight combinations of the three inputs. The count affects only the text and the errors only
// the picture: two running transfers with errors while online give "Online (2)" with "onlineerr".
// A count of zero is left out, so the text is plain "Online" and not "Online (0)".
void OnlineIndicatorTest::indicatorText_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("running");
    QTest::addColumn<bool>("errors");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pixmap");

    QTest::newRow("online, idle") << true << 0 << false << "Online" << "online";
    QTest::newRow("online, two running") << true << 2 << false << "Online (2)" << "online";
    QTest::newRow("online, errors") << true << 0 << true << "Online" << "onlineerr";
    QTest::newRow("online, two running, errors") << true << 2 << true << "Online (2)" << "onlineerr";
    QTest::newRow("offline, idle") << false << 0 << false << "Offline" << "offline";
    QTest::newRow("offline, two running") << false << 2 << false << "Offline (2)" << "offline";
    QTest::newRow("offline, errors") << false << 0 << true << "Offline" << "offlineerr";
    QTest::newRow("offline, two running, errors") << false << 2 << true << "Offline (2)" << "offlineerr";
}

void OnlineIndicatorTest::indicatorText()
{
    QFETCH(bool, online);
    QFETCH(int, running);
    QFETCH(bool, errors);
    QFETCH(QString, text);
    QFETCH(QString, pixmap);

    system.linkUp = online;
    transfers.errors = errors;
    IconTextButton button(*getPixmap(QStringLiteral("online"), QSize(18, 18)), nullptr);
    // Built without an action, and start() is not called: updateOnlineIndicator() alone has to
    // draw the text and the picture.
    OnlineIndicator indicator(&button, nullptr, transfers.control());
    indicator.updateOnlineIndicator(running);
    QCOMPARE(indicator.activeTransfers(), running);
    QCOMPARE(button.textLabel()->text(), text);
    // Compares the centre of the drawn pixmap with the colour that belongs to the named picture,
    // which tells the four pictures apart without comparing whole images.
    QCOMPARE(centre(button.pixmapLabel()->pixmap()), colourOf(pixmap));
}

// With the link already down, start() has to abort transfers once and check the action, yet must
// neither call the system's setter nor change the stored choice, which stays online.
void OnlineIndicatorTest::startOffline()
{
    system.linkUp = false;
    // A null pixmap is enough here, because the test reads only the text.
    IconTextButton button(QPixmap(), nullptr);
    QAction workOffline;
    workOffline.setCheckable(true);
    OnlineIndicator indicator(&button, &workOffline, transfers.control());
    indicator.start();
    QCOMPARE(transfers.aborts, 1);
    QVERIFY(workOffline.isChecked());
    QCOMPARE(button.textLabel()->text(), QStringLiteral("Offline"));
    QCOMPARE(system.setCalls, 0);
    QVERIFY(Config::getBool(ConfigKey::Online));
}

// Runs one indicator through online, link lost and link back. The action and the label follow the
// link both ways, while setCalls stays 0 and the stored key stays true. If the loss were stored,
// the user's choice would be overwritten by a mere network failure.
void OnlineIndicatorTest::lossOfConnectionIsMirroredNotStored()
{
    IconTextButton button(QPixmap(), nullptr);
    QAction workOffline;
    workOffline.setCheckable(true);
    OnlineIndicator indicator(&button, &workOffline, transfers.control());
    indicator.start();
    QVERIFY(!workOffline.isChecked());
    // Starting online aborts nothing, so the single abort counted below comes from the loss of the
    // link.
    QCOMPARE(transfers.aborts, 0);

    system.linkUp = false;
    indicator.refreshOnlineState(false);
    QVERIFY(workOffline.isChecked());
    QCOMPARE(transfers.aborts, 1);
    QCOMPARE(system.setCalls, 0);
    QVERIFY(Config::getBool(ConfigKey::Online));
    QCOMPARE(button.textLabel()->text(), QStringLiteral("Offline"));

    // The link alone brings the indicator back online; no click or config change is needed,
    // because the stored choice was online all the time.
    system.linkUp = true;
    indicator.refreshOnlineState(false);
    QVERIFY(!workOffline.isChecked());
    QCOMPARE(system.setCalls, 0);
    QVERIFY(Config::getBool(ConfigKey::Online));
    QCOMPARE(button.textLabel()->text(), QStringLiteral("Online"));
}

// Detects a redraw in two ways: the error callback would be asked again, and the label text
// planted by the test would be replaced.
void OnlineIndicatorTest::unchangedStateRedrawsNothing()
{
    IconTextButton button(QPixmap(), nullptr);
    OnlineIndicator indicator(&button, nullptr, transfers.control());
    indicator.start();
    // start() draws by itself, so the count reached by then is the baseline instead of an assumed
    // zero.
    const int drawn = transfers.errorQueries;
    button.textLabel()->setText(QStringLiteral("untouched"));
    for (int tick = 0; tick < 3; ++tick)
        indicator.refreshOnlineState(false);
    QCOMPARE(transfers.errorQueries, drawn);
    QCOMPARE(button.textLabel()->text(), QStringLiteral("untouched"));

    // The state is still the same, but passing true redraws anyway, which also proves that the
    // planted text would not have survived a redraw.
    indicator.refreshOnlineState(true);
    QCOMPARE(button.textLabel()->text(), QStringLiteral("Online"));
}

// The counterpart of lossOfConnectionIsMirroredNotStored(): here the change comes from the action,
// so it must reach both the config key and the system's offline mode, in either direction.
void OnlineIndicatorTest::userToggleStoresTheChoice()
{
    IconTextButton button(QPixmap(), nullptr);
    QAction workOffline;
    workOffline.setCheckable(true);
    OnlineIndicator indicator(&button, &workOffline, transfers.control());
    indicator.start();

    // setChecked() emits toggled() when the value changes, so this acts like the user switching
    // the menu entry.
    workOffline.setChecked(true);
    QVERIFY(!Config::getBool(ConfigKey::Online));
    QVERIFY(system.offlineMode);
    QCOMPARE(transfers.aborts, 1);
    QCOMPARE(button.textLabel()->text(), QStringLiteral("Offline"));

    workOffline.setChecked(false);
    QVERIFY(Config::getBool(ConfigKey::Online));
    QVERIFY(!system.offlineMode);
    QCOMPARE(button.textLabel()->text(), QStringLiteral("Online"));
}

// "checked" is the expected state of the offline action and is the inverse of storedOnline in each
// row. The last row covers a menu closed without a choice, after which everything stays online.
void OnlineIndicatorTest::popupChoices_data()
{
    QTest::addColumn<bool>("startOnline");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("storedOnline");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");

    QTest::newRow("go offline") << true << "Offline" << false << "Offline" << true;
    QTest::newRow("go online") << false << "Online" << true << "Online" << false;
    QTest::newRow("closed while online") << true << "" << true << "Online" << false;
}

void OnlineIndicatorTest::popupChoices()
{
    QFETCH(bool, startOnline);
    QFETCH(QString, choice);
    QFETCH(bool, storedOnline);
    QFETCH(QString, text);
    QFETCH(bool, checked);

    // The system's mode and the stored key are set to agree before the indicator is built, so that
    // start() begins from the state the row names and only the menu choice can change it.
    system.offlineMode = !startOnline;
    Config::setBool(ConfigKey::Online, startOnline);
    IconTextButton button(QPixmap(), nullptr);
    QAction workOffline;
    workOffline.setCheckable(true);
    OnlineIndicator indicator(&button, &workOffline, transfers.control());
    indicator.start();

    // The answer is queued before the click, since the menu has to be answered while the signal is
    // being emitted; the checks follow directly after it.
    prompts->menu(choice);
    emit button.menuClicked();
    const PromptRequest request = prompts->last();
    QVERIFY(request.kind == PromptKind::Menu);
    // The recorded texts keep their mnemonic markers, whereas the rows name the choice without
    // them: "Offline" selects "O&ffline".
    QCOMPARE(request.menuTexts, QStringList({"O&ffline", "O&nline"}));
    QCOMPARE(Config::getBool(ConfigKey::Online), storedOnline);
    QCOMPARE(button.textLabel()->text(), text);
    QCOMPARE(workOffline.isChecked(), checked);
}

// Choosing the state that already holds must not redraw: the planted text stays in the label. The
// slot is called directly, as popupChoices() already covers the path from the button's signal.
void OnlineIndicatorTest::popupSameChoiceRedrawsNothing()
{
    IconTextButton button(QPixmap(), nullptr);
    OnlineIndicator indicator(&button, nullptr, transfers.control());
    indicator.start();
    button.textLabel()->setText(QStringLiteral("untouched"));
    prompts->menu(QStringLiteral("Online"));
    indicator.slotOnlineMenuClicked();
    QVERIFY(Config::getBool(ConfigKey::Online));
    QCOMPARE(button.textLabel()->text(), QStringLiteral("untouched"));
}

// "windows" is the number of calls expected on the window callback: a plain double click makes
// one, and one with Shift makes none.
void OnlineIndicatorTest::onlineDoubleClick_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("windows");

    QTest::newRow("plain") << Qt::KeyboardModifiers() << 1;
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
}

void OnlineIndicatorTest::onlineDoubleClick()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, windows);

    IconTextButton button(QPixmap(), nullptr);
    OnlineIndicator indicator(&button, nullptr, transfers.control());
    button.show();
    QTest::mouseDClick(&button, Qt::LeftButton, modifiers);
    QCOMPARE(transfers.windows.size(), windows);
    // The Shift row leaves the list empty, and first() may not be called on an empty list. For the
    // plain row the pair means show = true, automatic = false.
    if (windows)
        QCOMPARE(transfers.windows.first(), qMakePair(true, false));
}

// Follows both count indicators through a series of setCounts() calls. The outbox button shows the
// first count, the unread button the second: an inbox with (5, 0, 0) gives plain "Inbox", while
// (6, 1, 0) gives "Inbox (1)". A button without a number also has its picture disabled.
void OnlineIndicatorTest::countsFollowTheGroups()
{
    resetStore();
    Group *inbox = new Group(QStringLiteral("Inbox"), GroupType::Inbox);
    Group *outbox = new Group(QStringLiteral("Outbox"), GroupType::Outbox);
    // Constructing a Group is enough to enter it in the store, which then finds it by its type.
    QCOMPARE(groupStore().inbox(), inbox);
    QCOMPARE(groupStore().outbox(), outbox);
    // Set before watchGroups(), so the texts checked first prove that existing counts are picked
    // up and not just later changes.
    inbox->setCounts(5, 0, 0);
    outbox->setCounts(3, 0, 0);

    QWidget window;
    IconTextButton outboxButton(*getPixmap(QStringLiteral("outbox"), QSize(18, 18)), &window);
    IconTextButton unreadButton(*getPixmap(QStringLiteral("message"), QSize(18, 18)), &window);
    // The open callback is left empty because nothing is double clicked in this test.
    GroupCountIndicators indicators(&outboxButton, &unreadButton, &window, true, {});
    indicators.watchGroups();

    QCOMPARE(outboxButton.textLabel()->text(), QStringLiteral("Outbox (3)"));
    QVERIFY(outboxButton.pixmapLabel()->isEnabled());
    QCOMPARE(unreadButton.textLabel()->text(), QStringLiteral("Inbox"));
    QVERIFY(!unreadButton.pixmapLabel()->isEnabled());
    // The program's own icon is compiled in, whatever the icons directory holds.
    QVERIFY(builtinPixmap(QStringLiteral("orvaneicon")));
    const QColor programIcon = centre(*builtinPixmap(QStringLiteral("orvaneicon")));
    // The two icons must differ, or the window icon checks below could not tell a switch from no
    // change.
    QVERIFY(programIcon != colourOf("message"));
    QCOMPARE(centre(window.windowIcon().pixmap(18, 18)), programIcon);

    inbox->setCounts(6, 1, 0);
    QCOMPARE(unreadButton.textLabel()->text(), QStringLiteral("Inbox (1)"));
    QVERIFY(unreadButton.pixmapLabel()->isEnabled());
    // The first unread message also switches the window's icon from the program's own to the
    // "message" picture.
    QCOMPARE(centre(window.windowIcon().pixmap(18, 18)), colourOf("message"));

    outbox->setCounts(0, 0, 0);
    QCOMPARE(outboxButton.textLabel()->text(), QStringLiteral("Outbox"));
    QVERIFY(!outboxButton.pixmapLabel()->isEnabled());

    // Another group's update changes neither indicator.
    Group *other = new Group(QStringLiteral("Folder"), GroupType::Folder);
    // The update is delivered both by a direct slot call and through setCounts(). With counts of
    // 9, a mix-up of groups would show up as "(9)" in one of the labels.
    indicators.slotGroupUpdated(other, 0);
    other->setCounts(9, 9, 0);
    QCOMPARE(unreadButton.textLabel()->text(), QStringLiteral("Inbox (1)"));
    QCOMPARE(outboxButton.textLabel()->text(), QStringLiteral("Outbox"));

    // The total stays at 6 and only the unread count falls to zero; that alone restores the plain
    // text and the program icon.
    inbox->setCounts(6, 0, 0);
    QCOMPARE(unreadButton.textLabel()->text(), QStringLiteral("Inbox"));
    QCOMPARE(centre(window.windowIcon().pixmap(18, 18)), programIcon);
}

// The group goes to a separate window if Shift is held or if there are no tabs; only a plain click
// with tabs stays in this window.
void OnlineIndicatorTest::indicatorRoutes_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("hasTabs");
    QTest::addColumn<bool>("separate");

    QTest::newRow("tabs, plain") << false << true << false;
    QTest::newRow("tabs, shift") << true << true << true;
    QTest::newRow("no tabs, plain") << false << false << true;
    QTest::newRow("no tabs, shift") << true << false << true;
}

void OnlineIndicatorTest::indicatorRoutes()
{
    QFETCH(bool, shift);
    QFETCH(bool, hasTabs);
    QFETCH(bool, separate);

    resetStore();
    Group *outbox = new Group(QStringLiteral("Outbox"), GroupType::Outbox);
    Group *inbox = new Group(QStringLiteral("Inbox"), GroupType::Inbox);
    // With 0 no group is chosen for opening, so the unread button falls back to the inbox, as
    // unreadIndicatorOpensAutoOpenGroup() checks.
    Config::setInt(ConfigKey::AutoOpenGroup, 0);

    QWidget window;
    IconTextButton outboxButton(QPixmap(), &window);
    IconTextButton unreadButton(QPixmap(), &window);
    // Declared before the indicators, whose callback holds a reference to it, so it is destroyed
    // after them.
    QList<QPair<Group *, IndicatorRoute>> opened;
    GroupCountIndicators indicators(&outboxButton, &unreadButton, &window, hasTabs,
                                    [&](Group *g, IndicatorRoute r) { opened.append({g, r}); });
    window.show();
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mouseDClick(&outboxButton, Qt::LeftButton, modifiers);
    QTest::mouseDClick(&unreadButton, Qt::LeftButton, modifiers);
    const IndicatorRoute route = separate ? IndicatorRoute::SeparateWindow : IndicatorRoute::ThisWindow;
    // The order is that of the two double clicks, not that in which the groups were created.
    const QList<QPair<Group *, IndicatorRoute>> expected = {{outbox, route}, {inbox, route}};
    QVERIFY(opened == expected);
}

// Three cases for the configured id: that of an existing group selects this group, while an id
// without a group and 0 both give the inbox.
void OnlineIndicatorTest::unreadIndicatorOpensAutoOpenGroup()
{
    resetStore();
    Group *inbox = new Group(QStringLiteral("Inbox"), GroupType::Inbox);
    Group *lists = new Group(QStringLiteral("Lists"), GroupType::Folder);
    Config::setInt(ConfigKey::AutoOpenGroup, lists->id);
    QCOMPARE(unreadIndicatorGroup(), lists);
    // The store holds just the two groups made above, so this id belongs to neither and stands for
    // a group that no longer exists.
    Config::setInt(ConfigKey::AutoOpenGroup, lists->id + 100);
    QCOMPARE(unreadIndicatorGroup(), inbox);
    Config::setInt(ConfigKey::AutoOpenGroup, 0);
    QCOMPARE(unreadIndicatorGroup(), inbox);
}

QTEST_MAIN(OnlineIndicatorTest)
#include "tst_onlineindicator.moc"
