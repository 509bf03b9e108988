/*
 * Checks the menus and actions a main window builds for itself in each of its five arrangements.
 * Most tests are table-driven: a data slot lists expected strings, the matching test builds a
 * fresh window through the fixture and compares what it finds. Menus are compared as flattened
 * text, while actions are looked up by object name and read through their properties and the list
 * of toolbar codes. Settings are read while a window is built, so a test that changes one must
 * write it before calling buildWindow. The remaining tests trigger commands or listen for the
 * signal that lets other parts add menu entries.
 */
#include "mainwindowfixture.h"
#include "scriptedprompts.h"
#include "app/mainwindowevents.h"
#include "testenvironment.h"

#include "toolkit/util/onlinestate.h"

#include <QActionGroup>
#include <QSignalSpy>
#include <QtTest>

// Qt Test finds the test functions through the meta-object, so a new test must be declared as a
// private slot. A slot whose name ends in _data supplies the rows for the slot with the same name
// before the suffix.
class TestMainWindowMenus : public QObject
{
    Q_OBJECT

private slots:
    // initTestCase and init are names Qt Test treats specially. The first runs once ahead of all
    // tests, the second before each test and, for a table-driven test, before each single row.
    // Every row therefore starts from what init leaves behind.
    void initTestCase();
    void init();
    void menuTrees_data();
    void menuTrees();
    void actionAttributes_data();
    void actionAttributes();
    void checkStates();
    void groupingActionsExclusive();
    void junkEntriesFollowSetting_data();
    void junkEntriesFollowSetting();
    void onlyBuiltCommandsEnabled_data();
    void onlyBuiltCommandsEnabled();
    void checkUpdatesRunsAManualCheck();
    void toolbarOnlyActionsInNoMenu();
    void customActionsInCreationOrder_data();
    void customActionsInCreationOrder();
    void exitClosesWindow();
    void menuFillersAddEntries();

private:
    // Created in initTestCase and held by the test object, so it outlives every window the tests
    // build. It goes away with the test object itself, after the last test has run.
    std::unique_ptr<TestEnvironment> environment;
};

void TestMainWindowMenus::initTestCase()
{
    // Made here rather than in a constructor so that it happens within the run, after the
    // application object exists and before any test builds a window.
    environment = std::make_unique<TestEnvironment>();
}

void TestMainWindowMenus::init()
{
    // Some tests write settings, such as the junk flags or the toolbar layout, and do not put them
    // back themselves. menuTrees never sets the junk flag yet expects a status menu without junk
    // entries, so it depends on this reset between rows.
    resetWindowState();
}

namespace {

// These strings use the flattened form that menuTree is compared with. A bar separates entries, a
// lone minus is a menu separator, and a trailing > marks a submenu, whose own entries appear under
// a separate path. Ampersands are the keyboard mnemonics and are part of the comparison, so moving
// one letter's mnemonic fails the row. "&New>|&Open...|-" reads as a New submenu, an Open entry,
// then a separator.
const char *const fileTree = "&New>|&Open...|-|&Import Messages...|&Export Messages...|-|&Save...|&Print...|Print Pre&view...|-|P&roperties...|-|&Work Offline|E&xit";
// The same menu without Save, Print and Print Preview, and without the separator that closes that
// block. It serves both layouts that have no message pane but still end in Exit, namely the main
// window without pane and the group list.
const char *const fileNoPane = "&New>|&Open...|-|&Import Messages...|&Export Messages...|-|P&roperties...|-|&Work Offline|E&xit";
// Used where the window shows the group tree. The variant below stops after the news entry,
// dropping the folder, account and identity entries together with the separators before them, so
// no separator is left dangling at the end.
const char *const newTree = "&Mail Message|Mail Message using &Template>|&News or Mailing List Message|-|&Folder...|-|&Account...|&Identity...";
const char *const newNoTree = "&Mail Message|Mail Message using &Template>|&News or Mailing List Message";
// The message toolbar entry goes with the message pane: the full main window and the message view
// expect it, the layouts using the next string do not.
const char *const toolbarsPane = "&Main Toolbar|&Group Toolbar|M&essage Toolbar|-|Customi&ze...";
const char *const toolbarsNoPane = "&Main Toolbar|&Group Toolbar|-|Customi&ze...";
// The first eight named entries are the mutually exclusive choices that groupingActionsExclusive
// counts. The last one, after the separator, is a plain command outside that group.
const char *const grouping = "N&o Grouping|Group Into &Threads|-|Group By &Date|Group By &Sender|Group By &Recipient|Group By &Newsgroup|Group By &Account|Group By &Group|-|E&xpand/Contract Groupings";
const char *const columns = "Select &Columns...|&Save Column Settings...|&Reset Column Settings...";
const char *const messagePane = "&Reply by Mail|Reply to &All|&Followup to Newsgroup or Mailing List|For&ward by Mail|Forward as A&ttachment|&Other Send Operations>|-|Mar&k as Read|Mark as &Unread|&Flag Message|Unfla&g Message|S&et Message Status>|-|UU&Decode Messages|&YDecode Messages|Apply Rot&13|-|Ed&it Message|Request &Body|&Verify Signature|Correct &Junk Misclassification|Uti&lities>";
// Against the string above, this loses the decoding, Rot13, edit, body and signature entries along
// with the two separators around them. As a result the junk correction entry follows the status
// submenu directly, with no separator between them.
const char *const messageNoPane = "&Reply by Mail|Reply to &All|&Followup to Newsgroup or Mailing List|For&ward by Mail|Forward as A&ttachment|&Other Send Operations>|-|Mar&k as Read|Mark as &Unread|&Flag Message|Unfla&g Message|S&et Message Status>|Correct &Junk Misclassification|Uti&lities>";
const char *const otherSend = "Followup and &CC to Sender|-|Resend by &Mail|Resend by &News|-|&Bounce Message...|-|Send Cance&l Message|&Supersede Message|-|Respond using &Template>";
// The two status strings differ in one entry, Mark All as Read, which the message view does not
// have. Both describe the menu with the junk flag setting off; with it on, two more entries appear
// before Reset Colour, as junkEntriesFollowSetting checks.
const char *const statusTabs = "Mark &All as Read|Mark as &Replied|Mark as &Unreplied|-|&Lock Message|L&ock as Unread|Unloc&k Message|-|Reset &Colour";
const char *const statusNoTabs = "Mark as &Replied|Mark as &Unreplied|-|&Lock Message|L&ock as Unread|Unloc&k Message|-|Reset &Colour";
const char *const utilities = "Create &Filter from Messages...|Create Mailing &List from Message...|-|Add Sender to Address &Book...|Add Sender to A&pproved Sender List...|-|Add &Kill Rule for this Sender...|Add Kill Rule for this &Subject...|Add Kill Rule for &Descendants...|-|&Junk Mail Filtering>|Change Send &Account>";
const char *const junk = "&Learn Message|&Unlearn Message|-|Calculate Junk &Probability";
// Tools, its transfer and database submenus, and Help are expected to be identical in all five
// layouts, so each has one string that menuTrees_data reuses in a loop. A change to one of these
// menus needs one edit here, not five.
const char *const tools = "&Send and Receive>|-|&Calendar|Address Boo&k...|Key&ring...|-|IMA&P Folder Subscription...|Newsgroup Su&bscription...|-|&Database Maintenance>|-|&Accounts...|&Filters...|&Identities...|&Junk Mail Filtering...|Keyboard S&hortcuts...|Mailing &Lists...|Te&mplates...|&URLs...|-|&Options...";
const char *const sendReceive = "Send and Receive &All|-|Send and Receive &Mail|Send and Receive &News|-|&Send All|&Receive All|-|Accoun&t>";
const char *const database = "&Tidy Old Messages|-|Repair Groups|Repair Groups (Undelete)|Scan for Lost &Groups|Rebuild Message &ID Index";
// Menu text is compared after the application name has been put in, so the name is written out
// here. The rows of actionAttributes_data keep the %1 placeholder instead and fill it in at
// comparison time.
const char *const help = "User &Manual|Check for &Updates|&Subscribe to the Sorvelle Users List|-|About Sorvelle...";
// The message view uses this as its whole Go menu. The main window appends a separator and the
// reopen entry, and the two layouts without a pane have only that reopen entry.
const char *const goPane = "&Previous Message|&Next Message|Next &Unread Message|-|P&revious Thread|Ne&xt Thread|S&kip Current Thread";

} // namespace

void TestMainWindowMenus::menuTrees_data()
{
    // The column types must match what each row streams in, and the names must match the QFETCH
    // calls in menuTrees, since Qt Test checks both at run time rather than when compiling.
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("entries");

    // The same text is the fallback in menuTrees when a path has no entry in the tree. A row
    // expecting it passes only if the menu does not exist, which is a different result from a menu
    // that exists and is empty.
    const QString absent = QStringLiteral("<absent>");
    struct Layout
    {
        const char *tag;
        Arrangement arrangement;
    };
    // Five layouts times the five rows below give 25 rows. The tags are repeated by hand in the
    // add calls further down, so a row can be picked on the command line by the same prefix, for
    // example "main: &File".
    const Layout all[] = {{"main", Arrangement::Main},
                          {"main without pane", Arrangement::MainNoPane},
                          {"group list", Arrangement::GroupList},
                          {"group view", Arrangement::GroupView},
                          {"message view", Arrangement::MessageView}};
    // Menus every layout has with the same entries.
    for (const Layout &layout : all) {
        // Captures the loop's layout by reference, which is fine because it is only called within
        // the same iteration. The path goes into both the row name and the data, so a failure
        // report names the menu concerned.
        auto row = [&](const char *path, const QString &entries) {
            QTest::addRow("%s: %s", layout.tag, path) << layout.arrangement << QString::fromLatin1(path) << entries;
        };
        row("&Tools", QLatin1String(tools));
        row("&Tools/&Send and Receive", QLatin1String(sendReceive));
        row("&Tools/&Database Maintenance", QLatin1String(database));
        // An empty string means the submenu must exist with no entries in it. Were the submenu not
        // there at all, the lookup would give the absent marker and the row would fail.
        row("&Tools/&Send and Receive/Accoun&t", QString());
        row("&Help", QLatin1String(help));
    }

    // Same as the lambda above but with the layout passed in, for menus that differ between
    // layouts. Each combination of tag and path should be used once, so that row names stay
    // distinct; shared menus already have their rows from the loop.
    auto add = [](const char *tag, Arrangement arrangement, const char *path, const QString &entries) {
        QTest::addRow("%s: %s", tag, path) << arrangement << QString::fromLatin1(path) << entries;
    };
    // Wraps the literals as QString so that two of them can be joined with +, as the Go menu of
    // the main window does. Plain char pointers could not be added.
    const auto L = [](const char *text) { return QString::fromLatin1(text); };

    // The empty path stands for the menu bar itself. Its titles are listed without the > marker
    // even though each is a menu, and the separator before Help is expected as an entry of the
    // bar.
    add("main", Arrangement::Main, "", L("&File|&Edit|&View|&Go|&Message|&Tools|-|&Help"));
    add("main", Arrangement::Main, "&File", L(fileTree));
    add("main", Arrangement::Main, "&File/&New", L(newTree));
    add("main", Arrangement::Main, "&Edit", L("Cu&t|&Copy|&Paste|Select &All|Cl&ear Selection|-|Mo&ve Messages...|Copy &Messages...|-|&Search Messages...|&Find Text...|Find &Next|Replace Text...|-|Re&wrap Paragraph|-|&Rename Folder...|Delete F&older|-|&Delete Message|Permanently Delete Messa&ge|&Undelete Message|E&xpunge Deleted Messages|Empt&y Waste Basket|-|&Launch URL..."));
    add("main", Arrangement::Main, "&View", L("Tool&bars>|&Status Bar|-|&Transfer Status|Global &Log|Trans&fer Logs>|-|Show &Unread/All Groups|Show Unread/&All Messages|Message Gr&ouping>|&Columns>|Refres&h|-|Message S&ource|Show &Images"));
    add("main", Arrangement::Main, "&View/Tool&bars", L(toolbarsPane));
    add("main", Arrangement::Main, "&View/Message Gr&ouping", L(grouping));
    add("main", Arrangement::Main, "&View/&Columns", L(columns));
    // Expands to the seven navigation entries and their separator, then another separator and
    // Reopen Message. This is the one layout that combines both parts.
    add("main", Arrangement::Main, "&Go", L(goPane) + L("|-|Re&open Message..."));
    add("main", Arrangement::Main, "&Message", L(messagePane));
    add("main", Arrangement::Main, "&Message/&Other Send Operations", L(otherSend));
    add("main", Arrangement::Main, "&Message/S&et Message Status", L(statusTabs));
    add("main", Arrangement::Main, "&Message/Uti&lities", L(utilities));
    add("main", Arrangement::Main, "&Message/Uti&lities/&Junk Mail Filtering", L(junk));

    // Without the message pane, commands that work on displayed text go: Cut, the find and replace
    // entries, rewrapping and URL launching leave Edit, and source and images leave View. Entries
    // that work on selected messages or on folders stay. The bar itself is the same as with the
    // pane.
    add("main without pane", Arrangement::MainNoPane, "", L("&File|&Edit|&View|&Go|&Message|&Tools|-|&Help"));
    add("main without pane", Arrangement::MainNoPane, "&File", L(fileNoPane));
    add("main without pane", Arrangement::MainNoPane, "&Edit", L("&Copy|&Paste|Select &All|Cl&ear Selection|-|Mo&ve Messages...|Copy &Messages...|-|&Search Messages...|-|&Rename Folder...|Delete F&older|-|&Delete Message|Permanently Delete Messa&ge|&Undelete Message|E&xpunge Deleted Messages|Empt&y Waste Basket"));
    add("main without pane", Arrangement::MainNoPane, "&View", L("Tool&bars>|&Status Bar|-|&Transfer Status|Global &Log|Trans&fer Logs>|-|Show &Unread/All Groups|Show Unread/&All Messages|Message Gr&ouping>|&Columns>|Refres&h"));
    add("main without pane", Arrangement::MainNoPane, "&View/Tool&bars", L(toolbarsNoPane));
    add("main without pane", Arrangement::MainNoPane, "&Go", L("Re&open Message..."));
    add("main without pane", Arrangement::MainNoPane, "&Message", L(messageNoPane));
    add("main without pane", Arrangement::MainNoPane, "&Message/S&et Message Status", L(statusTabs));

    // With only the group tree shown there are no messages to select, so Edit keeps just
    // selection, search, folder and waste basket entries, and View drops the message display and
    // column entries.
    add("group list", Arrangement::GroupList, "", L("&File|&Edit|&View|&Go|&Tools|-|&Help"));
    add("group list", Arrangement::GroupList, "&File", L(fileNoPane));
    add("group list", Arrangement::GroupList, "&File/&New", L(newTree));
    add("group list", Arrangement::GroupList, "&Edit", L("Select &All|Cl&ear Selection|-|&Search Messages...|-|&Rename Folder...|Delete F&older|-|Empt&y Waste Basket"));
    add("group list", Arrangement::GroupList, "&View", L("Tool&bars>|&Status Bar|-|&Transfer Status|Global &Log|Trans&fer Logs>|-|Show &Unread/All Groups"));
    add("group list", Arrangement::GroupList, "&View/Tool&bars", L(toolbarsNoPane));
    add("group list", Arrangement::GroupList, "&Go", L("Re&open Message..."));
    // The Message menu must not be built at all here. Expecting an empty string instead would ask
    // for a menu with nothing in it.
    add("group list", Arrangement::GroupList, "&Message", absent);

    // The reverse case, messages without the group tree. Folder, account and import entries are
    // gone, and so are the transfer and log entries in View. File ends in Close rather than Exit,
    // because this window is a secondary one, and there is no Go menu.
    add("group view", Arrangement::GroupView, "", L("&File|&Edit|&View|&Message|&Tools|-|&Help"));
    add("group view", Arrangement::GroupView, "&File", L("&New>|&Open...|-|&Export Messages...|-|P&roperties...|-|Close"));
    add("group view", Arrangement::GroupView, "&File/&New", L(newNoTree));
    add("group view", Arrangement::GroupView, "&Edit", L("&Copy|&Paste|Select &All|Cl&ear Selection|-|Mo&ve Messages...|Copy &Messages...|-|&Search Messages...|-|&Delete Message|Permanently Delete Messa&ge|&Undelete Message|E&xpunge Deleted Messages"));
    add("group view", Arrangement::GroupView, "&View", L("Tool&bars>|&Status Bar|-|Show Unread/&All Messages|Message Gr&ouping>|&Columns>|Refres&h"));
    add("group view", Arrangement::GroupView, "&Go", absent);
    add("group view", Arrangement::GroupView, "&Message", L(messageNoPane));
    add("group view", Arrangement::GroupView, "&Message/S&et Message Status", L(statusTabs));

    // A window for a single message has the text commands that the group view lacks, but nothing
    // that acts on a whole group: no export, expunge, columns or grouping, and a status submenu
    // without Mark All as Read.
    add("message view", Arrangement::MessageView, "", L("&File|&Edit|&View|&Go|&Message|&Tools|-|&Help"));
    add("message view", Arrangement::MessageView, "&File", L("&New>|&Open...|-|&Save...|&Print...|Print Pre&view...|-|P&roperties...|-|Close"));
    add("message view", Arrangement::MessageView, "&File/&New", L(newNoTree));
    add("message view", Arrangement::MessageView, "&Edit", L("Cu&t|&Copy|&Paste|Select &All|Cl&ear Selection|-|Mo&ve Messages...|Copy &Messages...|-|&Search Messages...|&Find Text...|Find &Next|Replace Text...|-|Re&wrap Paragraph|-|&Delete Message|Permanently Delete Messa&ge|&Undelete Message|-|&Launch URL..."));
    add("message view", Arrangement::MessageView, "&View", L("Tool&bars>|&Status Bar|-|Message S&ource|Show &Images"));
    add("message view", Arrangement::MessageView, "&View/Tool&bars", L(toolbarsPane));
    add("message view", Arrangement::MessageView, "&Go", L(goPane));
    add("message view", Arrangement::MessageView, "&Message", L(messagePane));
    add("message view", Arrangement::MessageView, "&Message/S&et Message Status", L(statusNoTabs));
}

void TestMainWindowMenus::menuTrees()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, path);
    QFETCH(QString, entries);

    auto window = buildWindow(arrangement);
    const QMap<QString, QString> tree = menuTree(window->menuBar());
    // The whole entry string is compared at once, so order, separators and mnemonics all count.
    // For a path the tree does not contain, value returns the absent marker, so a wrong path in a
    // row shows up as that marker in the failure text.
    QCOMPARE(tree.value(path, QStringLiteral("<absent>")), entries);
}

void TestMainWindowMenus::actionAttributes_data()
{
    // Name, text, image, toolbar code, slot signature and status tip, in that order. The code is
    // streamed as char('\0') and not as a number because the value must have exactly the column's
    // type. A zero code means the action is not registered for toolbars.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("image");
    QTest::addColumn<char>("code");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("tip");

    QTest::newRow("OpenMessage") << "OpenMessage" << "&Open..." << "" << char('\0') << "slotFileOpen()" << "Open a message file from disk";
    QTest::newRow("ImportBatch") << "ImportBatch" << "&Import Messages..." << "" << char('\0') << "slotImportBatch()" << "Import a set of messages stored as batch files";
    QTest::newRow("ExportBatch") << "ExportBatch" << "&Export Messages..." << "" << char('\0') << "slotExport()" << "Export selected groups/messages to a file";
    QTest::newRow("Save") << "Save" << "&Save..." << "filesave" << char('S') << "slotFileSave()" << "Save the current message";
    QTest::newRow("Print") << "Print" << "&Print..." << "printer" << char('P') << "slotPrint()" << "Print the current message";
    QTest::newRow("PrintPreview") << "PrintPreview" << "Print Pre&view..." << "" << char('\0') << "slotPrintPreview()" << "Display a preview of how the current message will appear when printed";
    QTest::newRow("Properties") << "Properties" << "P&roperties..." << "" << char('\0') << "slotEditGroupProperties()" << "Edit the properties of the selected items";
    // The slot text is the full signature as stored on the action, parameters included. The
    // toggles that show or hide something carry (bool) and take the checked state, so changing a
    // slot's parameters means changing its row too.
    QTest::newRow("WorkOffline") << "WorkOffline" << "&Work Offline" << "" << char('\0') << "slotWorkOffline(bool)" << "Work offline, with no connection attempts made to accounts, or online";
    // Exit and Close name the same slot and differ in text, tip and the layouts that have them.
    // The %1 in the tip is replaced by the application name before comparing.
    QTest::newRow("Exit") << "Exit" << "E&xit" << "" << char('\0') << "close()" << "Exit %1, closing all windows";
    QTest::newRow("Close") << "Close" << "Close" << "" << char('\0') << "close()" << "Close this window";
    QTest::newRow("SendMail") << "SendMail" << "&Mail Message" << "sendmail" << char('M') << "slotSendMail()" << "Create a new outgoing mail message";
    QTest::newRow("PostNews") << "PostNews" << "&News or Mailing List Message" << "postnews" << char('N') << "slotPostNews()" << "Create a new outgoing news or mailing list posting";
    // Codes are case sensitive, and several pairs differ in case alone: 'c' creates a folder while
    // 'C' copies messages, and 's' searches while 'S' saves. A new action needs a character that
    // no other row uses.
    QTest::newRow("CreateFolder") << "CreateFolder" << "&Folder..." << "createfolder" << char('c') << "slotCreateFolder()" << "Create a new folder";
    QTest::newRow("CreateAccount") << "CreateAccount" << "&Account..." << "" << char('\0') << "slotToolsNewAccount()" << "Create a new account";
    QTest::newRow("CreateIdentity") << "CreateIdentity" << "&Identity..." << "" << char('\0') << "slotToolsNewIdentity()" << "Create a new identity";
    QTest::newRow("Cut") << "Cut" << "Cu&t" << "editcut" << char('\0') << "slotEditCut()" << "Cut the current selection to the clipboard";
    QTest::newRow("Copy") << "Copy" << "&Copy" << "editcopy" << char('\0') << "slotEditCopy()" << "Copy the current selection to the clipboard";
    QTest::newRow("Paste") << "Paste" << "&Paste" << "editpaste" << char('\0') << "slotEditPaste()" << "Paste the current clipboard contents";
    QTest::newRow("SelectAll") << "SelectAll" << "Select &All" << "" << char('\0') << "slotSelectAll()" << "Select all items or text in the currently active pane";
    QTest::newRow("ClearSelection") << "ClearSelection" << "Cl&ear Selection" << "" << char('\0') << "slotClearSelection()" << "Clear the selection in the currently active pane";
    QTest::newRow("MoveMessage") << "MoveMessage" << "Mo&ve Messages..." << "filemsg" << char('V') << "slotMoveMessage()" << "Move the selected messages to another group";
    QTest::newRow("CopyMessage") << "CopyMessage" << "Copy &Messages..." << "copymsg" << char('C') << "slotCopyMessage()" << "Copy the selected messages to another group";
    QTest::newRow("Search") << "Search" << "&Search Messages..." << "search" << char('s') << "slotSearch()" << "Search groups for messages matching certain criteria";
    QTest::newRow("FindText") << "FindText" << "&Find Text..." << "" << char('\0') << "slotFindText()" << "Find a piece of text within the current message";
    QTest::newRow("FindNext") << "FindNext" << "Find &Next" << "" << char('\0') << "slotFindAgain()" << "Find the next occurrence of the entered text within the current message";
    QTest::newRow("ReplaceText") << "ReplaceText" << "Replace Text..." << "" << char('\0') << "slotReplace()" << "Find and replace a piece of text within the current message";
    QTest::newRow("RewrapParagraph") << "RewrapParagraph" << "Re&wrap Paragraph" << "" << char('\0') << "slotWrapText()" << "Manually reformat the current paragraph";
    QTest::newRow("RenameFolder") << "RenameFolder" << "&Rename Folder..." << "" << char('\0') << "slotRenameFolder()" << "Rename the selected folders";
    QTest::newRow("DeleteFolder") << "DeleteFolder" << "Delete F&older" << "" << char('\0') << "slotDeleteFolder()" << "Delete the selected folders";
    QTest::newRow("DeleteMessage") << "DeleteMessage" << "&Delete Message" << "deletemsg" << char('D') << "slotDeleteMessage()" << "Delete the selected messages";
    QTest::newRow("PermanentDelete") << "PermanentDelete" << "Permanently Delete Messa&ge" << "" << char('\0') << "slotPermanentDelete()" << "Delete the selected messages without first moving them to the waste basket";
    QTest::newRow("UndeleteMessage") << "UndeleteMessage" << "&Undelete Message" << "" << char('\0') << "slotUndeleteMessage()" << "Unmark the selected messages for deletion";
    QTest::newRow("Expunge") << "Expunge" << "E&xpunge Deleted Messages" << "" << char('\0') << "slotExpunge()" << "Permanently remove all messages marked for deletion";
    QTest::newRow("EmptyWaste") << "EmptyWaste" << "Empt&y Waste Basket" << "" << char('\0') << "slotEmptyWasteBasket()" << "Permanently remove all messages currently stored in the waste basket";
    QTest::newRow("LaunchURL") << "LaunchURL" << "&Launch URL..." << "" << char('\0') << "slotLaunchURL()" << "Launch the selected text as a URL";
    QTest::newRow("StatusBar") << "StatusBar" << "&Status Bar" << "" << char('\0') << "slotStatusBarToggled(bool)" << "Show or hide the status bar";
    QTest::newRow("TransferStatus") << "TransferStatus" << "&Transfer Status" << "" << char('\0') << "slotShowFetcherStatus()" << "Show the status of all current message transfers";
    QTest::newRow("GlobalLog") << "GlobalLog" << "Global &Log" << "" << char('\0') << "slotShowGlobalLog()" << "Show the status of all current message transfers";
    QTest::newRow("ToggleAllGroups") << "ToggleAllGroups" << "Show &Unread/All Groups" << "listmode" << char('L') << "slotToggleListMode()" << "Show all groups or only those containing unread messages";
    QTest::newRow("ToggleAllMessages") << "ToggleAllMessages" << "Show Unread/&All Messages" << "togglereadmode" << char('G') << "slotToggleGroupMode()" << "Show all messages or only unread messages";
    QTest::newRow("Refresh") << "Refresh" << "Refres&h" << "" << char('\0') << "slotRefresh()" << "Refresh the group display, removing messages that should no longer be displayed";
    QTest::newRow("ViewSource") << "ViewSource" << "Message S&ource" << "viewsource" << char('O') << "slotViewSource()" << "View message source";
    QTest::newRow("ShowImages") << "ShowImages" << "Show &Images" << "" << char('\0') << "slotViewImages()" << "Show any disabled images in the current message";
    QTest::newRow("MainToolbar") << "MainToolbar" << "&Main Toolbar" << "" << char('\0') << "slotMainToolbarToggled(bool)" << "Show or hide the main toolbar";
    QTest::newRow("GroupToolbar") << "GroupToolbar" << "&Group Toolbar" << "" << char('\0') << "slotGroupToolbarToggled(bool)" << "Show or hide the group toolbar";
    QTest::newRow("MessageToolbar") << "MessageToolbar" << "M&essage Toolbar" << "" << char('\0') << "slotMessageToolbarToggled(bool)" << "Show or hide the message toolbar";
    QTest::newRow("CustomizeToolbars") << "CustomizeToolbars" << "Customi&ze..." << "" << char('\0') << "slotCustomize()" << "Customize toolbars";
    // The eight grouping choices have no slot property to compare, so the column is empty. An
    // unset property and an empty one read the same in actionAttributes, since both convert to an
    // empty string.
    QTest::newRow("NoGrouping") << "NoGrouping" << "N&o Grouping" << "" << char('\0') << "" << "Don't perform any grouping of messages";
    QTest::newRow("GroupIntoThreads") << "GroupIntoThreads" << "Group Into &Threads" << "thread" << char('T') << "" << "Thread messages into conversations";
    QTest::newRow("GroupByDate") << "GroupByDate" << "Group By &Date" << "" << char('\0') << "" << "Group messages by date";
    QTest::newRow("GroupBySender") << "GroupBySender" << "Group By &Sender" << "" << char('\0') << "" << "Group messages by sender";
    QTest::newRow("GroupByRecipient") << "GroupByRecipient" << "Group By &Recipient" << "" << char('\0') << "" << "Group messages by recipient";
    QTest::newRow("GroupByNewsgroup") << "GroupByNewsgroup" << "Group By &Newsgroup" << "" << char('\0') << "" << "Group messages by newsgroup";
    QTest::newRow("GroupByAccount") << "GroupByAccount" << "Group By &Account" << "" << char('\0') << "" << "Group messages by account";
    QTest::newRow("GroupByGroup") << "GroupByGroup" << "Group By &Group" << "" << char('\0') << "" << "Group messages by group";
    QTest::newRow("ExpandContract") << "ExpandContract" << "E&xpand/Contract Groupings" << "" << char('\0') << "slotToggleExpandThreads()" << "Expand/contract all the groupings in the current group";
    QTest::newRow("SelectColumns") << "SelectColumns" << "Select &Columns..." << "" << char('\0') << "slotSelectColumns()" << "Change the columns that are displayed for the current group";
    QTest::newRow("SaveColumns") << "SaveColumns" << "&Save Column Settings..." << "" << char('\0') << "slotSaveColumnSettings()" << "Apply the current column settings to a selection of groups";
    QTest::newRow("ResetColumns") << "ResetColumns" << "&Reset Column Settings..." << "" << char('\0') << "slotResetColumnSettings()" << "Reset the column settings to their defaults for a selection of groups";
    QTest::newRow("PreviousMessage") << "PreviousMessage" << "&Previous Message" << "backwards" << char('<') << "slotPreviousMessage()" << "Go to the previous message in the group";
    QTest::newRow("NextMessage") << "NextMessage" << "&Next Message" << "forwards" << char('>') << "slotNextMessage()" << "Go to the next message in the group";
    QTest::newRow("NextUnreadMessage") << "NextUnreadMessage" << "Next &Unread Message" << "" << char('\0') << "slotNextUnreadMessage()" << "Go to the next message in the group that hasn't been read yet";
    QTest::newRow("PreviousThread") << "PreviousThread" << "P&revious Thread" << "prevthread" << char('p') << "slotPreviousThread()" << "Go to the first message in the previous thread";
    QTest::newRow("NextThread") << "NextThread" << "Ne&xt Thread" << "nextthread" << char('n') << "slotNextThread()" << "Go to the first message in the next thread";
    QTest::newRow("SkipThread") << "SkipThread" << "S&kip Current Thread" << "" << char('\0') << "slotSkipThread()" << "Mark the current thread as read and move on to the next one";
    QTest::newRow("MessageHistory") << "MessageHistory" << "Re&open Message..." << "" << char('\0') << "slotShowHistory()" << "Display a list of messages you've recently viewed";
    QTest::newRow("Reply") << "Reply" << "&Reply by Mail" << "reply" << char('R') << "slotReply()" << "Compose a reply to this message and send it by mail";
    QTest::newRow("ReplyAll") << "ReplyAll" << "Reply to &All" << "replyall" << char('r') << "slotReplyAll()" << "Compose a reply to this message and send it by mail to all who received the original";
    QTest::newRow("Followup") << "Followup" << "&Followup to Newsgroup or Mailing List" << "followup" << char('F') << "slotFollowup()" << "Compose a followup to this message and post it to the newsgroup or mailing list";
    QTest::newRow("Forward") << "Forward" << "For&ward by Mail" << "forward" << char('f') << "slotForward()" << "Forward a copy of this message to somebody else";
    QTest::newRow("ForwardAttachment") << "ForwardAttachment" << "Forward as A&ttachment" << "" << char('\0') << "slotForwardAttachment()" << "Compose a new message, including this message in full as an attachment";
    QTest::newRow("MarkRead") << "MarkRead" << "Mar&k as Read" << "" << char('\0') << "slotMarkRead()" << "Mark the selected messages as read";
    QTest::newRow("MarkUnread") << "MarkUnread" << "Mark as &Unread" << "" << char('\0') << "slotMarkUnread()" << "Mark the selected messages as unread";
    QTest::newRow("FlagMessage") << "FlagMessage" << "&Flag Message" << "" << char('\0') << "slotMarkFlagged()" << "Flag the selected messages for further attention";
    QTest::newRow("UnflagMessage") << "UnflagMessage" << "Unfla&g Message" << "" << char('\0') << "slotMarkUnflagged()" << "Unflag the selected messages";
    QTest::newRow("UUDecode") << "UUDecode" << "UU&Decode Messages" << "" << char('\0') << "slotUUDecode()" << "Join the selected messages together and uudecode them";
    QTest::newRow("YDecode") << "YDecode" << "&YDecode Messages" << "" << char('\0') << "slotYDecode()" << "Join the selected messages together and ydecode them";
    QTest::newRow("Rot13") << "Rot13" << "Apply Rot&13" << "" << char('\0') << "slotRot13()" << "Apply Rot13 transformation to the currently displayed message";
    QTest::newRow("EditMessage") << "EditMessage" << "Ed&it Message" << "editmsg" << char('E') << "slotEditMessage()" << "Make the current message editable so that changes can be made";
    QTest::newRow("RequestBody") << "RequestBody" << "Request &Body" << "" << char('\0') << "slotFetchBody()" << "Request that the body of this message is downloaded on the next fetch";
    QTest::newRow("VerifySig") << "VerifySig" << "&Verify Signature" << "" << char('\0') << "slotVerifySig()" << "Verify the signature attached to this message for authenticity";
    QTest::newRow("CorrectJunk") << "CorrectJunk" << "Correct &Junk Misclassification" << "" << char('\0') << "slotSpamCorrect()" << "Mark a message as junk or an incorrectly junked message as not junk";
    // These two have a toolbar code but sit in no menu, which toolbarOnlyActionsInNoMenu checks.
    // The menus offer separate read, unread, flag and unflag entries instead.
    QTest::newRow("ToggleRead") << "ToggleRead" << "Toggle Read/Unread" << "markread" << char('U') << "slotToggleMarkRead()" << "Toggle the selected messages between read and unread";
    QTest::newRow("ToggleFlagged") << "ToggleFlagged" << "Toggle Flagged/Unflagged" << "markflag" << char('g') << "slotToggleMarkFlag()" << "Toggle the selected messages between flagged and unflagged";
    QTest::newRow("FollowupCC") << "FollowupCC" << "Followup and &CC to Sender" << "" << char('\0') << "slotFollowupCC()" << "Compose a followup to this message then post it to the newsgroup and send a copy to the sender by mail";
    QTest::newRow("ResendMail") << "ResendMail" << "Resend by &Mail" << "" << char('\0') << "slotResendMail()" << "Compose a new mail message, using this one as a starting point";
    QTest::newRow("ResendNews") << "ResendNews" << "Resend by &News" << "" << char('\0') << "slotResendNews()" << "Compose a new news posting, using this one as a starting point";
    QTest::newRow("Bounce") << "Bounce" << "&Bounce Message..." << "bounce" << char('b') << "slotBounce()" << "Forward (bounce) an exact copy of the message to somebody else";
    QTest::newRow("SendCancel") << "SendCancel" << "Send Cance&l Message" << "" << char('\0') << "slotCancelMessage()" << "Send a message cancelling one of your news postings";
    QTest::newRow("Supersede") << "Supersede" << "&Supersede Message" << "" << char('\0') << "slotSupersedeMessage()" << "Send a message superseding one of your news postings";
    QTest::newRow("Catchup") << "Catchup" << "Mark &All as Read" << "catchup" << char('u') << "slotCatchup()" << "Mark all the message in the group as read";
    QTest::newRow("MarkReplied") << "MarkReplied" << "Mark as &Replied" << "" << char('\0') << "slotMarkReplied()" << "Mark the selected messages as replied";
    QTest::newRow("MarkUnreplied") << "MarkUnreplied" << "Mark as &Unreplied" << "" << char('\0') << "slotMarkUnreplied()" << "Mark the selected messages as unreplied";
    QTest::newRow("LockMessage") << "LockMessage" << "&Lock Message" << "" << char('\0') << "slotMarkLocked()" << "Lock the selected messages to prevent them from being deleted";
    QTest::newRow("LockAsUnread") << "LockAsUnread" << "L&ock as Unread" << "" << char('\0') << "slotLockUnread()" << "Lock the selected messages to prevent them from being deleted or marked as read";
    QTest::newRow("UnlockMessage") << "UnlockMessage" << "Unloc&k Message" << "" << char('\0') << "slotMarkUnlocked()" << "Unlock the selected messages";
    QTest::newRow("ResetColour") << "ResetColour" << "Reset &Colour" << "" << char('\0') << "slotResetColour()" << "Remove any colouring applied to the selected messages by filters";
    QTest::newRow("DeriveFilter") << "DeriveFilter" << "Create &Filter from Messages..." << "" << char('\0') << "slotDeriveFilter()" << "Create a filter capable of identifying the selected messages";
    QTest::newRow("DeriveList") << "DeriveList" << "Create Mailing &List from Message..." << "" << char('\0') << "slotDeriveList()" << "Create a mailing list based on this message";
    QTest::newRow("DeriveContact") << "DeriveContact" << "Add Sender to Address &Book..." << "" << char('\0') << "slotDeriveContact()" << "Add the sender of this message to your address book";
    QTest::newRow("DeriveSender") << "DeriveSender" << "Add Sender to A&pproved Sender List..." << "" << char('\0') << "slotDeriveSender()" << "Add the sender of this message to the list of senders you don't want to junk filter";
    QTest::newRow("KillSender") << "KillSender" << "Add &Kill Rule for this Sender..." << "" << char('\0') << "slotKillSender()" << "Automatically mark all future messages from this sender as read";
    QTest::newRow("KillSubject") << "KillSubject" << "Add Kill Rule for this &Subject..." << "" << char('\0') << "slotKillSubject()" << "Automatically mark all future messages with this subject as read";
    QTest::newRow("KillDescendants") << "KillDescendants" << "Add Kill Rule for &Descendants..." << "" << char('\0') << "slotKillDescendants()" << "Automatically mark all future messages replying to this one (and their replies) as read";
    QTest::newRow("JunkLearn") << "JunkLearn" << "&Learn Message" << "" << char('\0') << "slotSpamLearn()" << "Learn the selected messages for adaptive (Bayesian) junk mail filtering";
    QTest::newRow("JunkUnlearn") << "JunkUnlearn" << "&Unlearn Message" << "" << char('\0') << "slotSpamUnlearn()" << "Unlearn the selected messages for adaptive (Bayesian) junk mail filtering";
    QTest::newRow("JunkScore") << "JunkScore" << "Calculate Junk &Probability" << "" << char('\0') << "slotSpamScore()" << "Calculate the probability that the selected message is junk";
    QTest::newRow("Calendar") << "Calendar" << "&Calendar" << "calendar" << char('d') << "slotViewCalendar()" << "Display your calendar";
    QTest::newRow("AddressBook") << "AddressBook" << "Address Boo&k..." << "addrbook" << char('A') << "slotToolsAddressBook()" << "Display your address book";
    QTest::newRow("Keyring") << "Keyring" << "Key&ring..." << "" << char('\0') << "slotShowKeyring()" << "Display your keyring";
    QTest::newRow("IMAPSubscription") << "IMAPSubscription" << "IMA&P Folder Subscription..." << "" << char('\0') << "slotIMAPFolders()" << "Alter subscription to IMAP folders";
    QTest::newRow("NewsgroupSubscription") << "NewsgroupSubscription" << "Newsgroup Su&bscription..." << "subscribe" << char('B') << "slotSubscription()" << "Alter subscription to newsgroups";
    QTest::newRow("Accounts") << "Accounts" << "&Accounts..." << "" << char('\0') << "slotToolsAccounts()" << "Configure accounts";
    QTest::newRow("Filters") << "Filters" << "&Filters..." << "" << char('\0') << "slotToolsFilters()" << "Configure filters";
    QTest::newRow("Identities") << "Identities" << "&Identities..." << "" << char('\0') << "slotToolsIdentities()" << "Configure identities";
    QTest::newRow("JunkFiltering") << "JunkFiltering" << "&Junk Mail Filtering..." << "" << char('\0') << "slotToolsJunk()" << "Configure automatic filtering of junk mail";
    QTest::newRow("Shortcuts") << "Shortcuts" << "Keyboard S&hortcuts..." << "" << char('\0') << "slotEditShortcuts()" << "Configure keyboard shortcuts";
    QTest::newRow("MailingLists") << "MailingLists" << "Mailing &Lists..." << "" << char('\0') << "slotToolsMailingLists()" << "Configure mailing lists";
    QTest::newRow("Templates") << "Templates" << "Te&mplates..." << "" << char('\0') << "slotShowTemplates()" << "Show saved templates";
    QTest::newRow("URLs") << "URLs" << "&URLs..." << "" << char('\0') << "slotDeferredURLs()" << "Show saved URLs";
    // Any row may use %1 in its text or tip. For rows without it the replacement changes nothing,
    // so the test needs no special case.
    QTest::newRow("Options") << "Options" << "&Options..." << "" << char('\0') << "slotOptions()" << "Configure %1";
    QTest::newRow("TransferAll") << "TransferAll" << "Send and Receive &All" << "transfer" << char('t') << "slotToolsFetch()" << "Fetch new messages and send any waiting outgoing messages";
    QTest::newRow("TransferMail") << "TransferMail" << "Send and Receive &Mail" << "" << char('\0') << "slotToolsFetchMail()" << "Fetch new mail and send any waiting mail";
    QTest::newRow("TransferNews") << "TransferNews" << "Send and Receive &News" << "" << char('\0') << "slotToolsFetchNews()" << "Fetch new news and send any waiting news";
    QTest::newRow("SendAll") << "SendAll" << "&Send All" << "" << char('\0') << "slotToolsSend()" << "Send any waiting messages";
    QTest::newRow("ReceiveAll") << "ReceiveAll" << "&Receive All" << "" << char('\0') << "slotToolsRecv()" << "Fetch new messages";
    QTest::newRow("Tidy") << "Tidy" << "&Tidy Old Messages" << "" << char('\0') << "slotToolsTidy()" << "Automatically tidy old messages";
    QTest::newRow("Repair") << "Repair" << "Repair Groups" << "" << char('\0') << "slotRepairGroups()" << "Check selected groups for corruption and repair them";
    QTest::newRow("RepairUndelete") << "RepairUndelete" << "Repair Groups (Undelete)" << "" << char('\0') << "slotRepairUndeleteGroups()" << "Check selected groups for corruption and repair them, undeleting all messages";
    QTest::newRow("ScanLostGroups") << "ScanLostGroups" << "Scan for Lost &Groups" << "" << char('\0') << "slotScanGroups()" << "Scan database for groups that exist but aren't being displayed";
    QTest::newRow("RebuildIDIndex") << "RebuildIDIndex" << "Rebuild Message &ID Index" << "" << char('\0') << "slotRebuildIDIndex()" << "Rebuild the message ID index";
    QTest::newRow("UserManual") << "UserManual" << "User &Manual" << "" << char('\0') << "slotUserManual()" << "View the online user menual";
    QTest::newRow("CheckUpdates") << "CheckUpdates" << "Check for &Updates" << "" << char('\0') << "slotCheckUpdates()" << "Check if a newer version of %1 is available";
    QTest::newRow("SubscribeOrvaneUsers") << "SubscribeOrvaneUsers" << "&Subscribe to the %1 Users List" << "" << char('\0') << "slotSubscribeOrvaneUsers()" << "Set up and subscribe to the mailing list of %1 users";
    QTest::newRow("AboutOrvane") << "AboutOrvane" << "About %1..." << "" << char('\0') << "slotHelpAbout()" << "Display information about %1";
    // These two actions exist only while the junk flag setting is on, which is why
    // actionAttributes turns it on before building the window.
    QTest::newRow("MarkJunk") << "MarkJunk" << "Mark as Junk" << "" << char('\0') << "slotMarkJunk()" << "Mark the selected messages as junk";
    QTest::newRow("MarkNotJunk") << "MarkNotJunk" << "Unmark as Junk" << "" << char('\0') << "slotMarkNotJunk()" << "Unmark the selected messages as junk";
}

// Every action as the Main window (and, for Close, a message window) builds it.
void TestMainWindowMenus::actionAttributes()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, image);
    QFETCH(char, code);
    QFETCH(QString, slot);
    QFETCH(QString, tip);

    // Must come before buildWindow, since the actions are created during building. Without it the
    // MarkJunk and MarkNotJunk rows would find no action. The other rows do not depend on it.
    Config::setBool(ConfigKey::SupportIMAPJunkFlags, true);
    // The main window ends its File menu with Exit and has no Close action, so that single row
    // needs a window that does. The message view is used for it.
    auto window = buildWindow(name == QLatin1String("Close") ? Arrangement::MessageView
                                                             : Arrangement::Main);
    hQAction *found = window->action(name);
    // Stops the row here with the action's name in the report. The lines below dereference the
    // pointer.
    QVERIFY2(found, qPrintable(name));
    QCOMPARE(found->objectName(), name);
    // The row's text is copied before replacing, because replace works in place. "About %1..."
    // becomes the full title with the application name, and the same is done for the status tip.
    QCOMPARE(found->text(), QString(text).replace(QLatin1String("%1"), QLatin1String("Sorvelle")));
    QCOMPARE(found->statusTip(), QString(tip).replace(QLatin1String("%1"), QLatin1String("Sorvelle")));
    QCOMPARE(QString::fromLatin1(found->property("image").toByteArray()), image);
    QCOMPARE(QString::fromLatin1(found->property("slot").toByteArray()), slot);

    // Stays zero when the action is not in the toolbar list, which is what rows with char('\0')
    // expect. The check therefore works both ways: an action that gains a code without its row
    // being updated fails as well.
    char registeredCode = 0;
    for (const auto &pair : window->toolbarActions())
        if (pair.first == found)
            registeredCode = pair.second;
    QCOMPARE(registeredCode, code);
}

void TestMainWindowMenus::checkStates()
{
    auto window = buildWindow(Arrangement::Main);
    // A fresh window starts with the status bar and all three toolbars shown, so just these
    // toggles begin checked. No grouping choice is checked at this point, NoGrouping included.
    const QStringList checkedAtStart = {QStringLiteral("StatusBar"), QStringLiteral("MainToolbar"),
                                        QStringLiteral("GroupToolbar"), QStringLiteral("MessageToolbar")};
    // The full set of checkable actions. The loop compares both directions, so an action that
    // becomes checkable without being listed here fails, as does a listed one that stops being so.
    const QStringList checkable = checkedAtStart
        + QStringList{QStringLiteral("WorkOffline"), QStringLiteral("ToggleAllGroups"),
                      QStringLiteral("ToggleAllMessages"), QStringLiteral("ViewSource"),
                      QStringLiteral("EditMessage"), QStringLiteral("NoGrouping"),
                      QStringLiteral("GroupIntoThreads"), QStringLiteral("GroupByDate"),
                      QStringLiteral("GroupBySender"), QStringLiteral("GroupByRecipient"),
                      QStringLiteral("GroupByNewsgroup"), QStringLiteral("GroupByAccount"),
                      QStringLiteral("GroupByGroup")};
    // The search is recursive and covers every action of this type below the window, including
    // those in no menu. The object name is put in the failure message, as the loop gives no other
    // hint about which action failed.
    for (hQAction *each : window->findChildren<hQAction *>()) {
        const QString name = each->objectName();
        QVERIFY2(each->isCheckable() == checkable.contains(name), qPrintable(name));
        // This one's starting state is not fixed: it mirrors the current online state, checked
        // when offline. It is therefore compared with isOnline() instead of the list.
        if (name == QLatin1String("WorkOffline"))
            QCOMPARE(each->isChecked(), !isOnline());
        else
            QVERIFY2(each->isChecked() == checkedAtStart.contains(name), qPrintable(name));
    }
}

void TestMainWindowMenus::groupingActionsExclusive()
{
    auto window = buildWindow(Arrangement::GroupView);
    hQAction *threads = window->action(QStringLiteral("GroupIntoThreads"));
    hQAction *byDate = window->action(QStringLiteral("GroupByDate"));
    QVERIFY(threads && byDate);
    QVERIFY(threads->actionGroup());
    // Same group object, not just two groups of the same kind. Choices in separate groups would
    // not switch each other off.
    QCOMPARE(threads->actionGroup(), byDate->actionGroup());
    QVERIFY(threads->actionGroup()->isExclusive());
    // No grouping, threads, and six by property: date, sender, recipient, newsgroup, account and
    // group. A ninth choice means updating this number along with the menu string.
    QCOMPARE(threads->actionGroup()->actions().size(), 8);
    // Checks one choice and then another. In an exclusive group the second call unchecks the
    // first, which is what the next check relies on. setChecked is used rather than trigger, so
    // only the group's own behaviour is needed.
    threads->setChecked(true);
    byDate->setChecked(true);
    QVERIFY(!threads->isChecked());
    // Expand/Contract shares the submenu but must stay out of the group, or using it could disturb
    // the chosen grouping.
    QVERIFY(!window->action(QStringLiteral("ExpandContract"))->actionGroup());
}

void TestMainWindowMenus::junkEntriesFollowSetting_data()
{
    QTest::addColumn<bool>("junkFlags");
    QTest::addColumn<QString>("entries");
    // With the setting off the menu must equal the string menuTrees uses, so both tests describe
    // the same default state.
    QTest::newRow("off") << false << QString::fromLatin1(statusTabs);
    // The two entries come with one extra separator, placed between the lock block and Reset
    // Colour. Turning the setting on thus adds three items to the submenu and changes none of the
    // others.
    QTest::newRow("on") << true << QStringLiteral(
        "Mark &All as Read|Mark as &Replied|Mark as &Unreplied|-|&Lock Message|L&ock as Unread|"
        "Unloc&k Message|-|Mark as Junk|Unmark as Junk|-|Reset &Colour");
}

void TestMainWindowMenus::junkEntriesFollowSetting()
{
    QFETCH(bool, junkFlags);
    QFETCH(QString, entries);
    // Written before the window is built. The test makes a new window for each value and does not
    // expect an existing one to change.
    Config::setBool(ConfigKey::SupportIMAPJunkFlags, junkFlags);
    auto window = buildWindow(Arrangement::Main);
    QCOMPARE(menuTree(window->menuBar()).value(QStringLiteral("&Message/S&et Message Status")), entries);
    // Comparing the presence of the action with the flag covers both rows in one line: off
    // requires a null result, on requires a non-null one. With the setting off the actions are not
    // created at all, rather than hidden.
    QCOMPARE(window->action(QStringLiteral("MarkJunk")) != nullptr, junkFlags);
    QCOMPARE(window->action(QStringLiteral("MarkNotJunk")) != nullptr, junkFlags);
    // The two junk actions have names of their own: both are reachable by name.
    if (junkFlags)
        QVERIFY(window->action(QStringLiteral("MarkJunk")) != window->action(QStringLiteral("MarkNotJunk")));
}

void TestMainWindowMenus::onlyBuiltCommandsEnabled_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QStringList>("disabled");
    // Every command has its code, the update check included. This is the state a window is
    // built in, before the first updateActions narrows it to the selection.
    const QStringList notBuilt = {};
    QTest::newRow("main") << Arrangement::Main << notBuilt;
    QTest::newRow("main without pane") << Arrangement::MainNoPane << notBuilt;
    QTest::newRow("group list") << Arrangement::GroupList << notBuilt;
    QTest::newRow("group view") << Arrangement::GroupView << notBuilt;
    QTest::newRow("message view") << Arrangement::MessageView << notBuilt;
}

// Commands whose code is not there are shown greyed, tool buttons and submenus of other
// parts included; nothing pretends to work, and nothing built is greyed for want of a slot.
void TestMainWindowMenus::onlyBuiltCommandsEnabled()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QStringList, disabled);
    // Toolbar layouts are written as the codes from actionAttributes_data: 'M' is a new mail, 'L'
    // the group list toggle, 'R' a reply. They are set before building so that the toolbars hold
    // buttons for the checks below.
    Config::setString(ConfigKey::ToolbarMainMain, QStringLiteral("MN L t sAdR"));
    Config::setString(ConfigKey::ToolbarGroupViewGroup, QStringLiteral("T R"));
    auto window = buildWindow(arrangement);
    // Collects the names of all disabled actions first and compares once, so a failure shows the
    // whole list rather than stopping at the first.
    QStringList found;
    for (hQAction *each : window->findChildren<hQAction *>())
        if (!each->isEnabled())
            found << each->objectName();
    found.sort();
    QStringList expected;
    // The list is shared by all layouts, but a name counts only where the window has that action.
    // Otherwise a command absent from the group list, say, would be expected there and never
    // found.
    for (const QString &name : disabled)
        if (window->action(name))
            expected << name;
    // findChildren gives the order of the object tree, which has nothing to do with the order of
    // the expected names, so both lists are sorted before comparing.
    expected.sort();
    QCOMPARE(found, expected);
    // Only buttons placed directly on a toolbar and carrying a slot property are looked at.
    // Buttons elsewhere, and those without the property, have no signature to look up.
    for (QToolButton *button : window->findChildren<QToolButton *>())
        if (button->parentWidget() && qobject_cast<QToolBar *>(button->parentWidget())
            && button->property("slot").isValid()) {
            // indexOfSlot needs the signature in Qt's normalized form and returns -1 if there is
            // no such slot. It searches base classes too, so inherited slots such as close() count
            // as built. The button must be enabled exactly when the slot exists.
            const bool built = window->metaObject()->indexOfSlot(QMetaObject::normalizedSignature(
                                   button->property("slot").toByteArray().constData())) >= 0;
            QVERIFY2(button->isEnabled() == built, qPrintable(button->text()));
        }
    // Three submenus are checked by object name because a submenu's enabled state lies with its
    // menu action. Layouts without one of them simply have nothing to compare for that name.
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        const QString key = menu->objectName();
        if (key == QLatin1String("SendTemplateMenu") || key == QLatin1String("RespondTemplateMenu")
            || key == QLatin1String("SendAccountMenu"))
            QVERIFY2(menu->menuAction()->isEnabled(), qPrintable(key));
    }
}

// The command runs a check by hand: against a server that is not there, the failure is
// told, which an automatic check keeps to itself.
void TestMainWindowMenus::checkUpdatesRunsAManualCheck()
{
    // The two settings put the program online as far as its own settings go, whatever the network
    // state of the machine running the test.
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    // Set before the window is built and the command triggered, so the value is in place by the
    // time either of them reads it. It points to the local machine, so the test does not need a
    // network.
    qputenv("SORVELLE_UPDATE_URL", "https://127.0.0.1:1");
    // Must exist before the command runs so that the message is recorded. The test reads it back
    // from here.
    ScriptedPrompts prompts;
    auto window = buildWindow(Arrangement::GroupList);
    hQAction *check = window->action(QStringLiteral("CheckUpdates"));
    QVERIFY(check->isEnabled());
    check->trigger();
    // The failure arrives later through the event loop, so the comparison is repeated for up to 20
    // seconds while events are processed. The list must hold exactly this one message, so a second
    // report would fail the test too.
    QTRY_COMPARE_WITH_TIMEOUT(prompts.messages(), QStringList{"The update check has failed"}, 20000);
    qunsetenv("SORVELLE_UPDATE_URL");
}

void TestMainWindowMenus::toolbarOnlyActionsInNoMenu()
{
    auto window = buildWindow(Arrangement::Main);
    for (const char *name : {"ToggleRead", "ToggleFlagged"}) {
        hQAction *found = window->action(QLatin1String(name));
        QVERIFY(found);
        // Every menu below the window is searched, not just those on the menu bar, so putting
        // either action into any other menu the window owns would also fail.
        for (QMenu *menu : window->findChildren<QMenu *>())
            QVERIFY2(!menu->actions().contains(found), name);
    }
}

void TestMainWindowMenus::customActionsInCreationOrder_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("codes");
    // One character for each registered action, in the order they were created. That order follows
    // the menus from File to Tools: 'M', 'N' and 'c' come from the New submenu, 'S' and 'P' from
    // File, and 't', 'd', 'A', 'B' from Tools. All 30 codes of actionAttributes_data appear here.
    // 'U' and 'g', which are in no menu, are created just before Mark All as Read.
    QTest::newRow("main") << Arrangement::Main << QStringLiteral("MNcSPVCsDLGTO<>pnRrFfbUguEtdAB");
    // Nine codes: the three New entries, search, the group list toggle and the four Tools entries.
    // No message command is registered, in line with this layout having no Message menu.
    QTest::newRow("group list") << Arrangement::GroupList << QStringLiteral("MNcsLtdAB");
    QTest::newRow("group view") << Arrangement::GroupView << QStringLiteral("MNVCsDGTRrFfbUgutdAB");
    // Same as the main window less five codes, 'c', 'L', 'G', 'T' and 'u': creating folders, the
    // two display toggles, threading and marking a whole group read. That leaves 25.
    QTest::newRow("message view") << Arrangement::MessageView << QStringLiteral("MNSPVCsDO<>pnRrFfbUgEtdAB");
}

void TestMainWindowMenus::customActionsInCreationOrder()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, codes);
    auto window = buildWindow(arrangement);
    QString created;
    // The pairs are taken in the order toolbarActions returns them. Creating menus or actions in a
    // different sequence changes this string even when every menu looks the same.
    for (const auto &pair : window->toolbarActions())
        created += QLatin1Char(pair.second);
    QCOMPARE(created, codes);
}

void TestMainWindowMenus::exitClosesWindow()
{
    // The window deletes itself once closed, so ownership is taken away from the smart pointer. If
    // the smart pointer kept it, the window would be deleted a second time at the end of the test.
    auto *window = buildWindow(Arrangement::GroupList).release();
    // A QPointer turns null when its object is destroyed, so it can be tested after the raw
    // pointer is no longer valid.
    QPointer<MainWindow> guard(window);
    window->action(QStringLiteral("Exit"))->trigger();
    // Deletion may wait for the event loop, so the check is retried while events run. It asks for
    // the window to be destroyed, not merely hidden.
    QTRY_VERIFY(guard.isNull());
}

void TestMainWindowMenus::menuFillersAddEntries()
{
    QList<QWidget *> owners;
    // Serves as the context of the connection, which ends when this object is destroyed. The event
    // source is reached through a global function and outlives the test, and the lambda refers to
    // a local list, so the connection must not outlast it. Being declared after that list, the
    // listener is destroyed first.
    QObject listener;
    // Connected before the window is built, because the signal is sent while the menus are being
    // made. A later connection would never be called for this window.
    QObject::connect(&mainWindowEvents(), &MainWindowEvents::menuBuilt, &listener,
                     [&](const QString &title, QMenu *menu, QWidget *window) {
                         // The signal comes for other menus as well, and the title, mnemonic
                         // included, tells them apart. Without this test the entry would be added
                         // to each of them and the owner recorded several times.
                         if (title != QLatin1String("&Tools"))
                             return;
                         owners << window;
                         menu->addAction(QStringLiteral("E&xtra"));
                     });
    auto window = buildWindow(Arrangement::GroupView);
    // Exactly one entry is expected, so the signal must come once for Tools and pass the window
    // being built, not a child widget or null. Listeners can rely on that to tell which window a
    // menu belongs to.
    QCOMPARE(owners, QList<QWidget *>{window.get()});
    // The added entry comes right after Options, the last of the window's own, so the signal is
    // sent once the menu is filled. Sending it earlier would put entries from other parts ahead of
    // the built-in ones.
    QVERIFY(menuTree(window->menuBar()).value(QStringLiteral("&Tools")).endsWith(QLatin1String("|&Options...|E&xtra")));
}

// Supplies main() with a full QApplication, which the widgets need. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowMenus)
#include "tst_mainwindowmenus.moc"
