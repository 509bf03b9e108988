/*
 * Checks which key each action of a main window ends up with, how those keys reach the shortcut
 * file, and that a key claimed twice fires exactly one command. The keymap table is the
 * independent expectation: tableKey turns its spelling into key sequences and expectedKeymap
 * collects one column for comparison with the built-in keymaps, the windows' actions and the
 * recorded pairs. Building a window installs the keymap named in Config and then lays the shortcut
 * file over it, so tests write both before calling buildWindow. The recorded pairs, the file and
 * Config are shared between windows, and init resets the window state before each test.
 */
#include "mainwindowfixture.h"
#include "testfiles.h"
#include "testenvironment.h"

#include "app/keymaps_p.h"
#include "toolkit/hqtabwidget.h"
#include "toolkit/shortcuteditor.h"

#include <QShortcut>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Action, then its key in the windows, classic, linux and macosx keymaps (empty: none).
const char *const keymapTable[] = {
    "EditMessage|Ctrl+T|Ctrl+E|E|",
    "ExpandContract|Ctrl+.|Ctrl+Shift+P|Ctrl+.|",
    "ViewSource|Alt+Shift+H|Ctrl+Shift+S|V|",
    "Copy|Ctrl+C|Ctrl+C|Ctrl+C|Ctrl+C",
    "CopyMessage|Ctrl+Shift+C|Ctrl+Shift+C||",
    "CorrectJunk|Ctrl+Alt+J|Alt+J|J|Ctrl+Shift+J",
    "Cut|Ctrl+X|Ctrl+X|Ctrl+X|Ctrl+X",
    "DeleteMessage|Ctrl+D|Ctrl+D|Delete|Ctrl+Backspace",
    "FindNext|F3|F3|F3|Ctrl+G",
    "FindText|Ctrl+Shift+F|Ctrl+F|Ctrl+F|Ctrl+F",
    "Followup|Ctrl+G|Alt+G|R|Ctrl+Shift+G",
    "Forward|Ctrl+F|Alt+W|Shift+F|Ctrl+Shift+F",
    "KillDescendants|Ctrl+Shift+K||Ctrl+K|",
    "KillSender|Shift+K|Ctrl+Shift+K|Shift+K|",
    "KillSubject|Ctrl+K|Ctrl+K|K|",
    "MarkRead|Ctrl+Q|Ctrl+Q|D|",
    "MarkUnread|Ctrl+U|Ctrl+Shift+Q|U|Ctrl+Shift+U",
    "NextMessage|Ctrl+>|Ctrl+.|N|",
    "NextThread|Ctrl+Shift+>|Ctrl+Shift+.|Shift+N|",
    "OpenMessage|Ctrl+O|Ctrl+O|Ctrl+O|Ctrl+O",
    "Paste|Ctrl+V|Ctrl+V|Ctrl+V|Ctrl+V",
    "PostNews|Ctrl+Shift+N|Ctrl+Shift+N|Ctrl+Shift+N|Ctrl+Alt+N",
    "PreviousMessage|Ctrl+<|Ctrl+,|P|",
    "PreviousThread|Ctrl+Shift+<|Ctrl+Shift+,|Shift+P|",
    "Print|Ctrl+P|Ctrl+P|Ctrl+P|Ctrl+P",
    "Properties|Alt+Enter (keypad)|Alt+Enter (keypad)|Alt+Enter (keypad)|",
    "Refresh|F5|F5|F5|F5",
    "ReplaceText|Ctrl+H|Ctrl+H|Ctrl+H|",
    "Reply|Ctrl+R|Ctrl+R|A|Ctrl+R",
    "ReplyAll|Ctrl+Shift+R|Alt+R|G|Ctrl+Shift+R",
    "RequestBody|Ctrl+B|Ctrl+B|B|",
    "RewrapParagraph|Ctrl+W|Ctrl+W|Ctrl+Backslash|Ctrl+Backslash",
    "Save|Ctrl+S|Ctrl+S|Ctrl+S|Ctrl+S",
    "Search|Ctrl+E|Ctrl+Shift+F|F4|Ctrl+Alt+F",
    "SelectAll|Ctrl+A|Ctrl+A|Ctrl+A|Ctrl+A",
    "SendMail|Ctrl+N|Ctrl+Shift+M|Ctrl+N|Ctrl+N",
    "TransferAll|Ctrl+M|F9|F9|Ctrl+Shift+N",
    "UndeleteMessage|Ctrl+Shift+D|Ctrl+U||",
    "UserManual|F1||F1|Ctrl+?",
    "CreateFolder||Ctrl+N||",
    "MoveMessage||Ctrl+Shift+V||",
    "ToggleAllGroups||Ctrl+Shift+J||",
    "ToggleAllMessages||Ctrl+J||",
    "Calendar||Ctrl+Shift+H||",
    "AddressBook||Ctrl+Shift+B||",
    "Bounce||Alt+B||Ctrl+Shift+B",
    "Catchup||Ctrl+Shift+A||",
    "RenameFolder||Ctrl+Shift+R||",
    "DeleteFolder||Ctrl+Shift+D|Ctrl+Shift+Delete|",
    "Expunge||Ctrl+Shift+X||",
    "EmptyWaste||Ctrl+Shift+E||",
    "LaunchURL||Ctrl+L||",
    "TransferStatus||Ctrl+Shift+W||",
    "GlobalLog||Ctrl+Shift+L||",
    "ShowImages||Ctrl+Shift+I||",
    "Tidy||Ctrl+Shift+T||",
    "ForwardAttachment||Alt+A|F|",
    "FollowupCC||Alt+C||",
    "ResendMail||Alt+L||",
    "ResendNews||Alt+N||",
    "SendCancel||Alt+X||",
    "Supersede||Alt+S||",
    "FlagMessage||Ctrl+G||Ctrl+Shift+L",
    "UnflagMessage||Ctrl+Shift+G||",
    "UUDecode||Ctrl+Shift+U||",
    "YDecode||Ctrl+Shift+Y||",
    "Rot13||Ctrl+Shift+Z||",
    "Close|||Ctrl+W|Ctrl+W",
    "Exit|||Ctrl+Q|Ctrl+Q",
    "Options||||Ctrl+,",
    "DeriveSender||||Ctrl+Y",
};

// A key as the table writes it: modifiers joined by "+", then one key name.
QKeySequence tableKey(const QString &text)
{
    // An empty text means no key and gives an empty sequence, which equals the shortcut of an
    // action that has none.
    if (text.isEmpty())
        return QKeySequence();
    Qt::KeyboardModifiers modifiers;
    QString rest = text;
    const struct
    {
        const char *prefix;
        Qt::KeyboardModifier modifier;
    } prefixes[] = {{"Ctrl+", Qt::ControlModifier}, {"Shift+", Qt::ShiftModifier}, {"Alt+", Qt::AltModifier}};
    // Passes repeat until one removes nothing, so modifiers may come in any order. "Alt+Shift+H"
    // loses "Alt+" in the first pass, because "Shift+" was tried before it, and "Shift+" in the
    // second; the third finds nothing and leaves "H".
    for (bool found = true; found;) {
        found = false;
        for (const auto &prefix : prefixes) {
            // The length check keeps at least one character for the key name.
            if (rest.startsWith(QLatin1String(prefix.prefix)) && rest.size() > int(strlen(prefix.prefix))) {
                modifiers |= prefix.modifier;
                rest.remove(0, int(strlen(prefix.prefix)));
                found = true;
            }
        }
    }
    // These names are the table's own spelling, so they are mapped by hand instead of being parsed
    // by QKeySequence.
    const QMap<QString, Qt::Key> named = {
        {QStringLiteral("<"), Qt::Key_Less},         {QStringLiteral(">"), Qt::Key_Greater},
        {QStringLiteral("."), Qt::Key_Period},       {QStringLiteral(","), Qt::Key_Comma},
        {QStringLiteral("?"), Qt::Key_Question},     {QStringLiteral("Backslash"), Qt::Key_Backslash},
        {QStringLiteral("Delete"), Qt::Key_Delete},  {QStringLiteral("Backspace"), Qt::Key_Backspace},
        {QStringLiteral("Enter (keypad)"), Qt::Key_Enter}};
    Qt::Key key = Qt::Key_unknown;
    if (named.contains(rest)) {
        key = named.value(rest);
        // The keypad's Enter is Key_Enter together with the keypad modifier, which Qt writes as
        // "Num". "Alt+Enter (keypad)" therefore appears in the shortcut file as "Alt+Num+Enter".
        if (rest == QLatin1String("Enter (keypad)"))
            modifiers |= Qt::KeypadModifier;
    } else if (rest.size() == 1 && rest.at(0).isLetter()) {
        // Letters are tested before function keys because a lone "F" is a letter. The key codes
        // for A to Z are consecutive, so "T" is Key_A + 19.
        key = Qt::Key(Qt::Key_A + (rest.at(0).toUpper().unicode() - 'A'));
    } else if (rest.startsWith(QLatin1Char('F'))) {
        // Only names longer than one character get here: "F5" gives 5, and Key_F1 + 5 - 1 is
        // Key_F5.
        key = Qt::Key(Qt::Key_F1 + rest.mid(1).toInt() - 1);
    }
    // Stops a debug build on a spelling that no branch knows. Digits are among these, so a table
    // entry such as "Ctrl+1" would need a new branch.
    Q_ASSERT(key != Qt::Key_unknown);
    return QKeySequence(QKeyCombination(modifiers, key));
}

// The keymap column: 1 windows, 2 classic, 3 linux, 4 macosx.
QMap<QString, QKeySequence> expectedKeymap(int column)
{
    QMap<QString, QKeySequence> keys;
    for (const char *line : keymapTable) {
        // Splitting keeps empty cells, so a column index means the same keymap in every line.
        const QStringList cells = QString::fromLatin1(line).split(QLatin1Char('|'));
        // An empty cell adds no entry at all. "KillDescendants|Ctrl+Shift+K||Ctrl+K|" gives a pair
        // for columns 1 and 3 and nothing for 2 and 4, which lets the resulting map be compared
        // directly with the recorded pairs.
        if (!cells.at(column).isEmpty())
            keys.insert(cells.at(0), tableKey(cells.at(column)));
    }
    return keys;
}

void writeShortcutFile(const QByteArray &bytes)
{
    putFile(shortcutFile(), bytes);
}

} // namespace

class TestMainWindowKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keymapsHoldNoClash_data();
    void keymapsHoldNoClash();
    void keymapsPerLayout_data();
    void keymapsPerLayout();
    void keymapChoice_data();
    void keymapChoice();
    void fileLayering_data();
    void fileLayering();
    void closeWritesRecordedKeys();
    void editorKeysWrittenAtOnce();
    void editorKeysSurviveAnotherWindow();
    void clashingKeysFireOnce_data();
    void clashingKeysFireOnce();

private:
    // Built once in initTestCase and held until the test object goes, so all rows run inside the
    // same environment.
    std::unique_ptr<TestEnvironment> environment;
};

void TestMainWindowKeys::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
}

void TestMainWindowKeys::init()
{
    // Runs before every row, so keys recorded or written to the file by one row do not reach the
    // next.
    resetWindowState();
}

void TestMainWindowKeys::keymapsHoldNoClash_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("setting");
    QTest::newRow("windows") << 1 << "Windows";
    QTest::newRow("classic") << 2 << "classic";
    QTest::newRow("linux") << 3 << "linux";
    QTest::newRow("macosx") << 4 << "macosx";
}

// Each built-in keymap is the table's column: every pair, no name twice, no key twice.
void TestMainWindowKeys::keymapsHoldNoClash()
{
    QFETCH(int, column);
    QFETCH(QString, setting);
    const Keymap keymap = keymapForSetting(setting);
    QMap<QString, QKeySequence> got;
    QSet<QString> keys;
    for (const auto &pair : keymap) {
        // Both duplicate checks come before the inserts, because inserting into a map replaces an
        // earlier pair silently and would hide a name that occurs twice.
        QVERIFY2(!got.contains(pair.first), qPrintable(pair.first));
        QVERIFY2(!keys.contains(pair.second.toString()), qPrintable(pair.second.toString()));
        got.insert(pair.first, pair.second);
        keys.insert(pair.second.toString());
    }
    const QMap<QString, QKeySequence> expected = expectedKeymap(column);
    // Comparing pair by pair lets a failure name the action and the key it got. An action absent
    // from the keymap yields an empty sequence here and so fails as well.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(got.value(it.key()) == it.value(),
                 qPrintable(it.key() + QLatin1Char(' ') + got.value(it.key()).toString()));
    // The loop above cannot see surplus pairs; comparing the name lists does. Both maps are sorted
    // by name, so the lists have the same order.
    QCOMPARE(got.keys(), expected.keys());
    QVERIFY(!got.contains(QStringLiteral("ToggleRead")));
    QVERIFY(!got.contains(QStringLiteral("ToggleFlagged")));
}

void TestMainWindowKeys::keymapsPerLayout_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<Arrangement>("arrangement");
    const struct
    {
        const char *name;
        int column;
    } keymaps[] = {{"Windows", 1}, {"classic", 2}, {"linux", 3}, {"macosx", 4}};
    const struct
    {
        const char *name;
        Arrangement arrangement;
    } layouts[] = {{"main", Arrangement::Main},
                   {"main without pane", Arrangement::MainNoPane},
                   {"group list", Arrangement::GroupList},
                   {"group view", Arrangement::GroupView},
                   {"message view", Arrangement::MessageView}};
    // Crosses four keymaps with five layouts, giving twenty rows.
    for (const auto &keymap : keymaps)
        for (const auto &layout : layouts)
            QTest::addRow("%s, %s", keymap.name, layout.name)
                << keymap.column << QString::fromLatin1(keymap.name) << layout.arrangement;
}

// Every action the window has carries its keymap key and nothing else; pairs for actions
// the layout lacks are still recorded for the file.
void TestMainWindowKeys::keymapsPerLayout()
{
    QFETCH(int, column);
    QFETCH(QString, setting);
    QFETCH(Arrangement, arrangement);
    Config::setString(ConfigKey::DefaultKeymap, setting);
    auto window = buildWindow(arrangement);
    const QMap<QString, QKeySequence> expected = expectedKeymap(column);
    // value() returns an empty sequence for a name the keymap lacks, so this also demands that
    // actions without a default key carry none.
    for (hQAction *each : window->findChildren<hQAction *>())
        QVERIFY2(each->shortcut() == expected.value(each->objectName()),
                 qPrintable(each->objectName() + QLatin1Char(' ') + each->shortcut().toString()));
    // The whole column is expected whatever the layout, because the recorded pairs do not depend
    // on which actions the window has.
    QCOMPARE(mainWindows().shortcuts(), expected);
}

void TestMainWindowKeys::keymapChoice_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("replyKey");
    // A null string stands for a setting that is never written, which differs from writing an
    // empty one.
    QTest::newRow("default") << QString() << "Ctrl+R";
    QTest::newRow("capital letters") << "CLASSIC" << "Ctrl+R";
    QTest::newRow("linux") << "Linux" << "A";
    QTest::newRow("mac") << "MacOSX" << "Ctrl+R";
    // Apart from letter case the name must match exactly: text after it or a blank before it
    // selects no keymap, just like an unknown name.
    QTest::newRow("version after the name") << "windows 2" << "";
    QTest::newRow("leading blank") << " linux" << "";
    QTest::newRow("unknown") << "emacs" << "";
}

void TestMainWindowKeys::keymapChoice()
{
    QFETCH(QString, setting);
    QFETCH(QString, replyKey);
    if (!setting.isNull())
        Config::setString(ConfigKey::DefaultKeymap, setting);
    auto window = buildWindow(Arrangement::Main);
    QCOMPARE(window->action(QStringLiteral("Reply"))->shortcut(), tableKey(replyKey));
    if (replyKey.isEmpty()) {
        // Without a keymap there must be nothing recorded and no key on any action, not merely a
        // missing key on Reply.
        QVERIFY(mainWindows().shortcuts().isEmpty());
        for (hQAction *each : window->findChildren<hQAction *>())
            QVERIFY2(each->shortcut().isEmpty(), qPrintable(each->objectName()));
    }
    // Reply has Ctrl+R in both the windows and the classic column, so it cannot tell them apart.
    // CreateFolder has a key only in the classic column.
    if (setting == QLatin1String("CLASSIC"))
        QCOMPARE(window->action(QStringLiteral("CreateFolder"))->shortcut(), tableKey(QStringLiteral("Ctrl+N")));
}

void TestMainWindowKeys::fileLayering_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("otherAction");
    QTest::addColumn<QString>("otherKey");

    QTest::newRow("one line replaces one key") << "Windows" << QByteArray("Reply\tCtrl+Shift+A")
                                               << "Reply" << "Ctrl+Shift+A" << "Forward" << "Ctrl+F";
    // A name followed by a tab and nothing else is a valid line that takes the key away; it
    // differs from having no line, which keeps the default.
    QTest::newRow("empty key removes the default") << "Windows" << QByteArray("Reply\t")
                                                   << "Reply" << "" << "ReplyAll" << "Ctrl+Shift+R";
    QTest::newRow("name in other letter case") << "Windows" << QByteArray("reply\tCtrl+Shift+A")
                                               << "Reply" << "Ctrl+Shift+A" << "Save" << "Ctrl+S";
    // ToggleRead has no key in any keymap, so this key can come only from the file.
    QTest::newRow("toolbar-only action") << "Windows" << QByteArray("ToggleRead\tCtrl+Shift+T")
                                         << "ToggleRead" << "Ctrl+Shift+T" << "Reply" << "Ctrl+R";
    // Name and key are separated by a tab. This line has a blank instead, so it does not count,
    // and a file without usable lines leaves the full keymap in force.
    QTest::newRow("no usable line installs the keymap again")
        << "Windows" << QByteArray("Reply Ctrl+Shift+A\n\n") << "Reply" << "Ctrl+R" << "Save" << "Ctrl+S";
    QTest::newRow("later line wins") << "Windows" << QByteArray("Reply\tCtrl+1\nReply\tCtrl+2")
                                     << "Reply" << "Ctrl+2" << "Print" << "Ctrl+P";
    // With no keymap underneath, the file alone supplies keys: Reply gets one and Save stays
    // empty.
    QTest::newRow("file over no keymap") << "none" << QByteArray("Reply\tCtrl+Shift+A")
                                         << "Reply" << "Ctrl+Shift+A" << "Save" << "";
}

void TestMainWindowKeys::fileLayering()
{
    QFETCH(QString, setting);
    QFETCH(QByteArray, file);
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(QString, otherAction);
    QFETCH(QString, otherKey);

    // Setting and file must both be in place before the window is built, since that is when they
    // are read.
    Config::setString(ConfigKey::DefaultKeymap, setting);
    writeShortcutFile(file);
    auto window = buildWindow(Arrangement::Main);
    // Handles the digit keys that tableKey does not know. "Ctrl+2" has six characters with a digit
    // in the last place and becomes Key_0 + 2; "Ctrl+R" has the same length but fails the digit
    // test and goes to tableKey. An empty text fails the first test, so at(5) is not reached.
    const auto parsed = [](const QString &text) {
        return text.startsWith(QLatin1String("Ctrl+")) && text.size() == 6 && text.at(5).isDigit()
            ? QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + text.at(5).digitValue())))
            : tableKey(text);
    };
    QCOMPARE(window->action(action)->shortcut(), parsed(key));
    QCOMPARE(window->action(otherAction)->shortcut(), parsed(otherKey));
}

// The keys of every pair reach the file at close, also those of actions the layout lacks.
void TestMainWindowKeys::closeWritesRecordedKeys()
{
    auto *window = buildWindow(Arrangement::GroupList).release();
    // Confirms that the layout really lacks the action, without which the "Cut" line below would
    // prove nothing about pairs for absent actions.
    QVERIFY(window->action(QStringLiteral("Cut")) == nullptr);
    window->close();
    const QByteArray written = fileBytes(shortcutFile());
    const QList<QByteArray> lines = written.split('\n');
    QVERIFY(lines.contains("Cut\tCtrl+X"));
    QVERIFY(lines.contains("FindText\tCtrl+Shift+F"));
    QVERIFY(lines.contains("SendMail\tCtrl+N"));
    QVERIFY(lines.contains("Properties\tAlt+Num+Enter"));
    // The last line has no line break after it. A break there would make split() return an extra
    // empty item and upset the count below.
    QVERIFY(!written.endsWith('\n'));
    // One line per pair of the default keymap, which is the first column with its 39 keys.
    QCOMPARE(lines.size(), expectedKeymap(1).size());
}

// OK in the shortcut editor writes "ShortcutsMain" there and then.
void TestMainWindowKeys::editorKeysWrittenAtOnce()
{
    auto window = buildWindow(Arrangement::Main);
    window->action(QStringLiteral("Shortcuts"))->trigger();
    hQShortcutDialog *editor = window->openShortcutDialog();
    QVERIFY(editor);
    // The list lives on the stack and is passed by address, so receivers have to use it during the
    // emit. The checks directly after it rely on the same immediate delivery.
    const QList<QPair<QString, QKeySequence>> changed = {
        {QStringLiteral("Reply"), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_R))}};
    // Emitting the signal stands in for pressing OK, so no dialog has to be operated.
    emit editor->shortcutsChanged(&changed);
    QCOMPARE(window->action(QStringLiteral("Reply"))->shortcut().toString(), QStringLiteral("Ctrl+Alt+R"));
    // The window is still open here, so the line cannot come from the write that happens at close.
    QVERIFY(fileBytes(shortcutFile()).split('\n').contains("Reply\tCtrl+Alt+R"));
    editor->reject();
}

// Opening a second window re-installs the keymap and reloads the file: a key set in the
// editor is there because the file already holds it.
void TestMainWindowKeys::editorKeysSurviveAnotherWindow()
{
    auto first = buildWindow(Arrangement::Main);
    first->action(QStringLiteral("Shortcuts"))->trigger();
    hQShortcutDialog *editor = first->openShortcutDialog();
    const QList<QPair<QString, QKeySequence>> changed = {
        {QStringLiteral("Save"), QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S))}};
    emit editor->shortcutsChanged(&changed);
    editor->reject();

    // The keymap gives Save Ctrl+S, so Ctrl+Alt+S on the second window shows that the file was
    // applied after the keymap.
    auto second = buildWindow(Arrangement::MessageView);
    QCOMPARE(second->action(QStringLiteral("Save"))->shortcut().toString(), QStringLiteral("Ctrl+Alt+S"));
    QCOMPARE(mainWindows().shortcuts().value(QStringLiteral("Save")).toString(), QStringLiteral("Ctrl+Alt+S"));
    second->close();
    // The closed window deletes itself, so the smart pointer must give it up before the function
    // ends.
    second.release();
    QVERIFY(fileBytes(shortcutFile()).split('\n').contains("Save\tCtrl+Alt+S"));
    // Building and closing the second window must not put the first one's action back to its
    // default.
    QCOMPARE(first->action(QStringLiteral("Save"))->shortcut().toString(), QStringLiteral("Ctrl+Alt+S"));
}

void TestMainWindowKeys::clashingKeysFireOnce_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("keymap");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("toolbar");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fires"); // an action name, "tab" or "threading"

    QTest::newRow("Ctrl+W rewraps in the main window") << Arrangement::Main << "Windows" << QByteArray() << "" << "Ctrl+W" << "RewrapParagraph";
    QTest::newRow("Ctrl+W rewraps in a message window") << Arrangement::MessageView << "Windows" << QByteArray() << "" << "Ctrl+W" << "RewrapParagraph";
    // The windows keymap gives Ctrl+W to RewrapParagraph, but in this layout the press is expected
    // to reach the built-in tab key. Which one wins therefore depends on the window and not on the
    // keymap alone.
    QTest::newRow("Ctrl+W closes the tab without a pane") << Arrangement::MainNoPane << "Windows" << QByteArray() << "" << "Ctrl+W" << "tab";
    QTest::newRow("Ctrl+W closes the tab in a group window") << Arrangement::GroupView << "Windows" << QByteArray() << "" << "Ctrl+W" << "tab";
    // The linux keymap moves RewrapParagraph to Ctrl+Backslash and gives Ctrl+W to Close. A group
    // window is expected to close, while the main window in the next row still closes the tab.
    QTest::newRow("Ctrl+W closes a group window") << Arrangement::GroupView << "linux" << QByteArray() << "" << "Ctrl+W" << "Close";
    QTest::newRow("Ctrl+W closes the tab, rewrap elsewhere") << Arrangement::Main << "linux" << QByteArray() << "" << "Ctrl+W" << "tab";
    QTest::newRow("Ctrl+W freed in the file") << Arrangement::Main << "Windows" << QByteArray("RewrapParagraph\t") << "" << "Ctrl+W" << "tab";
    // The opposite of the row above: a key assigned in the file to an action takes Ctrl+W away
    // from the tab.
    QTest::newRow("Ctrl+W given by the file") << Arrangement::MainNoPane << "Windows" << QByteArray("Refresh\tCtrl+W") << "" << "Ctrl+W" << "Refresh";
    QTest::newRow("Ctrl+T edits in the main window") << Arrangement::Main << "Windows" << QByteArray() << "T" << "Ctrl+T" << "EditMessage";
    QTest::newRow("Ctrl+T threads in a group window") << Arrangement::GroupView << "Windows" << QByteArray() << "T" << "Ctrl+T" << "threading";
    // In the classic keymap EditMessage is on Ctrl+E and no action uses Ctrl+T, so the threading
    // button gets the key. The row after this one frees it through the file instead.
    QTest::newRow("Ctrl+T threads with classic keys") << Arrangement::Main << "classic" << QByteArray() << "T" << "Ctrl+T" << "threading";
    QTest::newRow("Ctrl+T freed in the file") << Arrangement::Main << "Windows" << QByteArray("EditMessage\tCtrl+E") << "T" << "Ctrl+T" << "threading";
}

// A key held both by an action and by a built-in key would be ambiguous and fire neither;
// exactly one of them must fire.
void TestMainWindowKeys::clashingKeysFireOnce()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, keymap);
    QFETCH(QByteArray, file);
    QFETCH(QString, toolbar);
    QFETCH(QString, key);
    QFETCH(QString, fires);

    Config::setString(ConfigKey::DefaultKeymap, keymap);
    // Rows without file content leave the file alone, so the keymap applies unchanged.
    if (!file.isEmpty())
        writeShortcutFile(file);
    MainWindow *window = buildWindow(arrangement).release();
    // The key press may close the window, which then deletes itself. The guard turns null in that
    // case, so the cleanup at the end works either way.
    QPointer<MainWindow> guard(window);
    // The toolbar is filled before the spies are set up, so that the threading button can be found
    // and watched below.
    if (!toolbar.isEmpty())
        window->fillToolBar(window->mainBar(), toolbar);
    // Commands whose code lands later are disabled; enable them as their owners will.
    QMap<QString, QSignalSpy *> spies;
    for (hQAction *each : window->findChildren<hQAction *>()) {
        // Close keeps the enabled state the window gave it; forcing it on could let it take Ctrl+W
        // in a row that expects the tab.
        if (each->objectName() != QLatin1String("Close"))
            each->setEnabled(true);
        // Only actions with a key are watched, since a key press cannot trigger the others.
        if (!each->shortcut().isEmpty())
            spies.insert(each->objectName(), new QSignalSpy(each, &QAction::triggered));
    }
    std::unique_ptr<QSignalSpy> tabSpy, tabAmbiguous, threadSpy;
    // The built-in tab key may be absent, in which case both of its spies stay null and are
    // skipped later.
    if (QShortcut *tabKey = window->tabCloseShortcut()) {
        tabSpy = std::make_unique<QSignalSpy>(tabKey, &QShortcut::activated);
        // Qt emits this signal instead of activated when several shortcuts claim the same key,
        // which makes a clash visible that would otherwise look like no reaction.
        tabAmbiguous = std::make_unique<QSignalSpy>(tabKey, &QShortcut::activatedAmbiguously);
    }
    if (QToolButton *button = window->threadingToolButton()) {
        button->setEnabled(true);
        threadSpy = std::make_unique<QSignalSpy>(button, &QToolButton::toggled);
    }

    window->show();
    QApplication::setActiveWindow(window);
    // Shortcuts with window scope respond only in the active window, so the key is sent after
    // activation is confirmed.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // tableKey builds sequences of a single combination, so the first element is the whole key.
    const QKeyCombination combination = tableKey(key)[0];
    QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
    // A tool button's key clicks it with a short animation, after the key event.
    if (fires == QLatin1String("threading"))
        QTRY_COMPARE(threadSpy->count(), 1);

    // Each emission adds one entry, so the list shows a command that fired twice as well as two
    // different ones.
    QStringList fired;
    for (auto it = spies.cbegin(); it != spies.cend(); ++it)
        for (int i = 0; i < it.value()->count(); ++i)
            fired << it.key();
    if (tabSpy)
        for (int i = 0; i < tabSpy->count(); ++i)
            fired << QStringLiteral("tab");
    if (threadSpy)
        for (int i = 0; i < threadSpy->count(); ++i)
            fired << QStringLiteral("threading");
    // Comparing with a one-item list fails alike when nothing fired, the wrong command fired, or
    // more than one did.
    QCOMPARE(fired, QStringList{fires});
    if (tabAmbiguous)
        QCOMPARE(tabAmbiguous->count(), 0);
    // The map holds plain pointers to spies without a parent, so they have to be deleted by hand.
    qDeleteAll(spies);
    tabSpy.reset();
    tabAmbiguous.reset();
    threadSpy.reset();
    // Deletes the window if it is still there; if it has already gone, the guard holds null and
    // the delete does nothing.
    delete guard.data();
}

QTEST_MAIN(TestMainWindowKeys)
#include "tst_mainwindowkeys.moc"
