// What the options dialog asks of the windows and subsystems above the toolkit: a recording
// double stands in for all of them.
#include "configdialogfixture.h"
#include "messagerecorder.h"
#include "installedport.h"
#include "scriptedprompts.h"

#include "toolkit/colouredit.h"
#include "toolkit/fontedit.h"
#include "toolkit/options/configdialog.h"
#include "toolkit/options/configmenu.h"
#include "toolkit/options/groupfield.h"
#include "toolkit/options/groupnamefield_p.h"
#include "toolkit/options/optionschecklist_p.h"
#include "toolkit/options/optionsevents.h"
#include "toolkit/options/optionsports.h"
#include "toolkit/changebutton_p.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <functional>
#include <optional>

namespace {

// The options list has no named control for this setting, so systemTray() and
// cancelWritesNothing() find the entry through its visible text. Changing the wording in the
// dialog means changing it here as well.
const QString trayItem = QStringLiteral("Indicate unread and queued mail in the system tray");

// A group field the test sets directly, as the folder windows' chooser will.
class FakeGroupField : public GroupField
{
public:
    // The parameter hides the member of the same name, so std::move empties the constructor's own
    // copy and the member ends up with the list. groupFields() later reads it to learn which types
    // the dialog asked for.
    FakeGroupField(QList<int> types, QWidget *parent) : GroupField(parent), types(std::move(types)) {}
    int groupId() const override { return id; }
    void setGroupId(int value) override { id = value; }
    QList<int> types;
    // Starts at -1 so that a field the dialog has not filled in differs from one set to 0, the
    // value the dialog uses for no group.
    int id = -1;
};

// Holds just the id that findGroupById() searches for. Its address is passed off as a Group
// pointer, so the receiver may compare the result with null but must not read Group members
// through it.
struct FakeGroup
{
    int id;
};

// The options ports' answers, and a record of what they and the notices were asked.
class RecordingHooks : public LanguageChoices, public CharsetChoices, public GroupChoices
{
public:
    // Port questions and options notices share this one list in the order they arrive, so a single
    // comparison checks what was asked, how often and in which order. Tests clear it between steps
    // when they want just the later calls.
    QStringList calls;
    QList<bool> trayStates;
    QString chosenLanguage;   // what the language menu answers; empty: cancelled
    // Chooses what createGroupEdit() builds. It has to be set before the dialog opens, because the
    // field is created while the dialog builds its pages.
    bool fakeGroupFields = false;
    // The ids that count as existing groups. Tests use others, such as 42 and 3, for a stored
    // group that has since gone.
    QList<FakeGroup> groups{{7}, {9}};
    bool offerCharsets = true;

    // Reached through the trayIconsSwitched notice. Besides the new state it samples the stored
    // setting at that moment, so a test can tell whether the notice came before or after the
    // write. Turning the tray on from a stored false records true in trayStates and false in
    // trayStoredBefore.
    void setTrayIconsEnabled(bool enabled)
    {
        calls << QStringLiteral("setTrayIconsEnabled");
        trayStates << enabled;
        // The notifier reads the setting later; it must not have been stored yet.
        trayStoredBefore = Config::getBool(ConfigKey::UseSystemTray);
    }
    // A cancelled choice hands back the current code, so the dialog sees the same result as when
    // the user picks the language already set. Both cases must therefore end without a dictionary
    // reload.
    QString chooseDictionaryLanguage(const QString &current) override
    {
        calls << QStringLiteral("chooseDictionaryLanguage ") + current;
        return chosenLanguage.isEmpty() ? current : chosenLanguage;
    }
    QString dictionaryLanguageName(const QString &code) override
    {
        return code == QLatin1String("de") ? QStringLiteral("German") : QStringLiteral("English (UK)");
    }
    // Records the language read from Config at the time of the notice, not one passed along with
    // it. An expected "reloadDictionaries de" thus also proves that the new language was stored
    // before the notice went out, the opposite order to the tray setting.
    void reloadDictionaries()
    {
        calls << QStringLiteral("reloadDictionaries ") + Config::getString(ConfigKey::DictionaryLanguage);
    }
    // Logs the mib it was asked to tick, which is how characterSet() sees the dialog's current
    // choice. The null return stands for having no menu to offer, and the request is logged in
    // that case too.
    QMenu *charsetMenu(int checkedMib, QWidget *parent) override
    {
        calls << QStringLiteral("buildCharsetMenu %1").arg(checkedMib);
        if (!offerCharsets)
            return nullptr;
        auto *menu = new QMenu(parent);
        for (const auto &[text, mib] : {std::pair{"Western European (ISO-8859-1)", 4},
                                        std::pair{"Unicode (UTF-8)", 106}}) {
            QAction *action = menu->addAction(QString::fromLatin1(text));
            // The mib travels as the action's data, so the dialog can map the picked action back
            // to a number without parsing its text.
            action->setData(mib);
            action->setCheckable(true);
            action->setChecked(mib == checkedMib);
        }
        // Counts deletions so the test can check that the dialog disposes of the menu once it has
        // been used, instead of leaving it to pile up under the parent until the dialog closes.
        QObject::connect(menu, &QObject::destroyed, [this] { menusDeleted++; });
        return menu;
    }
    // Knows the two sets that charsetMenu() offers and gives a null string for any other mib.
    QString charsetName(int mib) override
    {
        return mib == 4 ? QStringLiteral("iso-8859-1") : mib == 106 ? QStringLiteral("utf-8") : QString();
    }
    // Returns the address of an element inside groups, so the result is good until that list is
    // changed or replaced. An unknown id gives null, which is what makes the dialog show and write
    // 0 for a stored group that no longer exists.
    Group *findGroupById(int id) override
    {
        for (FakeGroup &group : groups)
            if (group.id == id)
                return reinterpret_cast<Group *>(&group);
        return nullptr;
    }
    // By default this builds the read-only GroupNameField with an empty name function, which
    // groupFieldStandIn() examines. With fakeGroupFields set it builds a field that remembers the
    // requested types and accepts a new id from the test.
    GroupField *createGroupEdit(const QList<int> &groupTypes, QWidget *parent) override
    {
        if (!fakeGroupFields)
            return new GroupNameField({}, parent);
        return new FakeGroupField(groupTypes, parent);
    }

    bool trayStoredBefore = false;
    int menusDeleted = 0;
};

// The recorder in the options ports and hearing the options' notices, for the life of this
// object.
class InstalledRecorder
{
public:
    explicit InstalledRecorder(RecordingHooks &hooks)
        : languages(languageChoices(), hooks), charsets(charsetChoices(), hooks),
          groups(groupChoices(), hooks)
    {
        OptionsEvents *events = &optionsEvents();
        // Ties a notice without arguments to the text logged for it. The inner lambda copies the
        // call pointer, which outlives this constructor because the callers pass string literals,
        // and refers to the caller's hooks object, which must outlive this recorder.
        const auto record = [&](void (OptionsEvents::*notice)(), const char *call) {
            QObject::connect(events, notice, &listener,
                             [&hooks, call] { hooks.calls << QLatin1String(call); });
        };
        record(&OptionsEvents::mainWindowLayoutChanged, "createMainWindow");
        record(&OptionsEvents::mainWindowFontsChanged, "updateMainWindowFonts");
        record(&OptionsEvents::viewerSettingsChanged, "MsgViewer::applySettingsToAll");
        record(&OptionsEvents::folderTreeColoursChanged, "GroupList::applyColoursToAll");
        record(&OptionsEvents::messageListColoursChanged, "GroupViewer::applyColoursToAll");
        record(&OptionsEvents::composeSettingsChanged, "SendWindow::applySettingsToAll");
        // These two notices go through member functions because they note more than a name: one
        // reads the stored language, the other keeps the state and the setting as it was at that
        // moment.
        QObject::connect(events, &OptionsEvents::dictionaryLanguageChanged, &listener,
                         [&hooks] { hooks.reloadDictionaries(); });
        QObject::connect(events, &OptionsEvents::trayIconsSwitched, &listener,
                         [&hooks](bool enabled) { hooks.setTrayIconsEnabled(enabled); });
    }

private:
    InstalledPort<LanguageChoices> languages;
    InstalledPort<CharsetChoices> charsets;
    InstalledPort<GroupChoices> groups;
    // The context object of the connections above, so destroying it disconnects them. Being
    // declared last, it is destroyed first, and the notices stop being heard before the port
    // members are torn down.
    QObject listener;
};

// Listed in the order in which one Apply is expected to raise the notices. The tests compare whole
// lists, so the order matters here as much as the content.
const QStringList everyRefresh = {
    QStringLiteral("createMainWindow"),
    QStringLiteral("updateMainWindowFonts"),
    QStringLiteral("MsgViewer::applySettingsToAll"),
    QStringLiteral("GroupList::applyColoursToAll"),
    QStringLiteral("GroupViewer::applyColoursToAll"),
    QStringLiteral("SendWindow::applySettingsToAll"),
};

// Builds an expected call list from positions in everyRefresh, keeping the order given. Callers
// therefore pass rising indexes: {1, 2, 5} means the main window fonts, then the message viewers,
// then the send windows.
QStringList refreshes(std::initializer_list<int> indexes)
{
    QStringList list;
    for (int i : indexes)
        list << everyRefresh.at(i);
    return list;
}

} // namespace

class TestConfigDialogHooks : public QObject, public ConfigDialogFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refreshesPerChange_data();
    void refreshesPerChange();
    void secondApplyDoesNotRebuild();
    void systemTray_data();
    void systemTray();
    void dictionaryLanguage_data();
    void dictionaryLanguage();
    void characterSet_data();
    void characterSet();
    void defaultDirectory_data();
    void defaultDirectory();
    void groupFields_data();
    void groupFields();
    void groupFieldStandIn();
    void separateWindowBoxesExcludeEachOther_data();
    void separateWindowBoxesExcludeEachOther();
    void oneDialogKeepsItsEdits();
    void cancelWritesNothing();
    void closingTheWindowWritesNothing();
    void okAppliesAndCloses();
    void pageOrder();
    void pressBelowTheListKeepsThePage();
    void captionAndWindowKind();

private:
    // Closes the dialog as its window frame would and carries out the deletion at once, so the
    // caller's pointer is dangling on return and must be reassigned before further use.
    static void closeAndDelete(ConfigDialog *dialog);

    // Declared before the recorder, which keeps references to it, so that it is destroyed after
    // the recorder.
    RecordingHooks hooks;
    // Optional so that it can be built afresh for each test row and removed in cleanup(), not just
    // when the whole test object dies.
    std::optional<InstalledRecorder> recorder;
};

void TestConfigDialogHooks::init()
{
    beginDialogTest();
    // Assigning a fresh object resets the answers and counters while keeping the address the same.
    // It happens before the recorder is installed, so nothing is logged into the object being
    // replaced.
    hooks = RecordingHooks();
    recorder.emplace(hooks);
}

void TestConfigDialogHooks::cleanup()
{
    // The dialog goes first: closing it may still call the hooks.
    delete ConfigDialog::openDialog();
    // By now the dialog is gone, so no further question or notice can come from it. Removing the
    // recorder before endDialogTest() keeps it from hearing anything the fixture does while
    // tidying up.
    recorder.reset();
    endDialogTest();
}

void TestConfigDialogHooks::closeAndDelete(ConfigDialog *dialog)
{
    QPointer<ConfigDialog> guard(dialog);
    if (guard)
        guard->close();
    // Closing a dialog that has WA_DeleteOnClose merely posts its deletion. No event loop runs
    // between these steps, so the posted event has to be delivered by hand before openDialog() can
    // report null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestConfigDialogHooks::refreshesPerChange_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QStringList>("calls");

    // The lambdas run long after this function has returned, one per data row, so they copy the
    // field pointer, which points at a string literal. The menu answer is queued before the click
    // because the click itself opens the menu and waits for a choice.
    const auto pickColour = [](const char *field) {
        return Edit([field](ConfigDialog *d) {
            ScriptedPrompts prompts;
            prompts.menu(QStringLiteral("Red"));
            control<ColourEdit>(d, field)->click();
        });
    };
    const auto pickFont = [](const char *field) {
        return Edit([field](ConfigDialog *d) {
            ScriptedPrompts prompts;
            prompts.font(QFont(QStringLiteral("DejaVu Sans Mono"), 15));
            // Calls the slot directly, where the colour and click helpers press the widget itself.
            // The scripted font must already be queued, as the slot asks for it before returning.
            control<FontEdit>(d, field)->slotChangeClicked();
        });
    };
    const auto click = [](const char *name) {
        return Edit([name](ConfigDialog *d) { control<QAbstractButton>(d, name)->click(); });
    };

    // Index 1 appears even though nothing was edited: Apply refreshes the main window fonts
    // unconditionally, so the rows below show what a change adds to that.
    QTest::newRow("nothing changed") << Edit([](ConfigDialog *) {}) << refreshes({1});
    // Settings that alter the window layout add index 0, the rebuild of the main window.
    QTest::newRow("separate windows") << click("SeparateWindows") << refreshes({0, 1});
    QTest::newRow("messages only") << click("DisableMessagePane") << refreshes({0, 1});
    QTest::newRow("custom font switch") << click("OverrideSystemFont") << refreshes({1});
    QTest::newRow("application font") << pickFont("AppFont") << refreshes({1});
    QTest::newRow("fade choice") << click("FadeReadSpecific") << refreshes({1});
    // Reading settings reach the message viewers and the send windows, so a changed ReadFont gives
    // {1, 2, 5} and leaves out the folder tree and the message list.
    QTest::newRow("reading font") << pickFont("ReadFont") << refreshes({1, 2, 5});
    QTest::newRow("wrap switch") << click("ReadWrapText") << refreshes({1, 2, 5});
    QTest::newRow("wrap width") << Edit([](ConfigDialog *d) { control<QSpinBox>(d, "ReadWrapWidth")->setValue(72); })
                                << refreshes({1, 2, 5});
    QTest::newRow("colouring switch") << click("ReadUseColouring") << refreshes({1, 2, 5});
    QTest::newRow("read colour") << pickColour("ReadColourQ2") << refreshes({1, 2, 5});
    // Window colours reach the folder tree, the message list and the send windows but not the
    // message viewers, hence 3, 4 and 5 without 2.
    QTest::newRow("window colour") << pickColour("GViewColourBG") << refreshes({1, 3, 4, 5});
    QTest::newRow("text foreground") << pickColour("WindowTextColour") << refreshes({1, 3, 4, 5});
    QTest::newRow("read-message colour") << Edit([](ConfigDialog *d) {
        // The specific colour is switched on first. The click alone gives just {1}, as the "fade
        // choice" row shows, so 3, 4 and 5 here come from the colour that is picked afterwards.
        control<QAbstractButton>(d, "FadeReadSpecific")->click();
        ScriptedPrompts prompts;
        prompts.menu(QStringLiteral("Red"));
        control<ColourEdit>(d, "ReadFadeColour")->click();
    }) << refreshes({1, 3, 4, 5});
    QTest::newRow("printing font switch") << click("OverridePrinterFont") << refreshes({1});
    QTest::newRow("printing header font") << pickFont("PrinterHeaderFont") << refreshes({1});
    QTest::newRow("printing colours") << click("PrintUseColouring") << refreshes({1});
    // A new SendFont expects no send window refresh, unlike the reading and window colour rows,
    // where index 5 is present.
    QTest::newRow("compose font") << pickFont("SendFont") << refreshes({1});
    // Captures by copy because pickColour is a local that no longer exists when the row runs. The
    // three edits ask for {3, 4, 5}, {2, 5} and {0}; with the unconditional 1 that makes the full
    // list, and index 5 must appear once although two edits ask for it.
    QTest::newRow("all at once") << Edit([=](ConfigDialog *d) {
        pickColour("GListColourBG")(d);
        pickColour("ReadColourURL")(d);
        control<QAbstractButton>(d, "DisableMessagePane")->click();
    }) << everyRefresh;
}

void TestConfigDialogHooks::refreshesPerChange()
{
    QFETCH(Edit, edit);
    QFETCH(QStringList, calls);

    startFrom("");
    ConfigDialog *dialog = open();
    edit(dialog);
    // Editing must stay inside the dialog: no notice goes out until Apply is pressed.
    QCOMPARE(hooks.calls, QStringList());
    dialog->applyButton()->click();
    QCOMPARE(hooks.calls, calls);
}

// Separates two kinds of pending change. The rebuild is forgotten once it has been applied, so the
// second Apply gives {1, 3, 4, 5} without 0. The colour refresh stays pending while the dialog is
// open and is repeated, even in the last Apply, where just SeparateWindows was clicked again.
void TestConfigDialogHooks::secondApplyDoesNotRebuild()
{
    startFrom("");
    ConfigDialog *dialog = open();
    control<QAbstractButton>(dialog, "SeparateWindows")->click();
    {
        ScriptedPrompts prompts;
        prompts.menu(QStringLiteral("Red"));
        control<ColourEdit>(dialog, "SendColourBG")->click();
    }
    dialog->applyButton()->click();
    QCOMPARE(hooks.calls, refreshes({0, 1, 3, 4, 5}));

    // The other refreshes are harmless to repeat; deleting the main window again is not.
    hooks.calls.clear();
    dialog->applyButton()->click();
    QCOMPARE(hooks.calls, refreshes({1, 3, 4, 5}));

    hooks.calls.clear();
    control<QAbstractButton>(dialog, "SeparateWindows")->click();
    dialog->applyButton()->click();
    QCOMPARE(hooks.calls, refreshes({0, 1, 3, 4, 5}));
}

void TestConfigDialogHooks::systemTray_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QList<bool>>("told");

    QTest::newRow("on, left on") << true << true << QList<bool>();
    QTest::newRow("off, left off") << false << false << QList<bool>();
    QTest::newRow("on, turned off") << true << false << QList<bool>{false};
    QTest::newRow("off, turned on") << false << true << QList<bool>{true};
}

// Checks that the tray notice goes out just when the tick differs from the stored setting, and
// that it goes out before the new value is written. For "off, turned on" the notice carries true
// while Config still says false, and after Apply Config says true.
void TestConfigDialogHooks::systemTray()
{
    QFETCH(bool, stored);
    QFETCH(bool, ticked);
    QFETCH(QList<bool>, told);

    startFrom(stored ? "UseSystemTray=true\n" : "UseSystemTray=false\n");
    ConfigDialog *dialog = open();
    QCOMPARE(listItem(dialog, trayItem)->checkState(0), stored ? Qt::Checked : Qt::Unchecked);
    listItem(dialog, trayItem)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    dialog->applyButton()->click();
    QCOMPARE(hooks.trayStates, told);
    // Without a notice trayStoredBefore keeps its initial false, which would not match the stored
    // true of the "on, left on" row, so the comparison is made just when a notice is due.
    if (!told.isEmpty())
        QCOMPARE(hooks.trayStoredBefore, stored);
    QCOMPARE(Config::getBool(ConfigKey::UseSystemTray), ticked);

    // Told once per change, not on every Apply.
    dialog->applyButton()->click();
    QCOMPARE(hooks.trayStates, told);
}

void TestConfigDialogHooks::dictionaryLanguage_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("chosen") << QStringLiteral("de") << QStringLiteral("de") << QStringLiteral("German")
                            << QStringList{"chooseDictionaryLanguage en-gb", "reloadDictionaries de",
                                           "updateMainWindowFonts"};
    QTest::newRow("cancelled") << QString() << QStringLiteral("en-gb") << QStringLiteral("English (UK)")
                               << QStringList{"chooseDictionaryLanguage en-gb", "updateMainWindowFonts"};
    QTest::newRow("same again") << QStringLiteral("en-gb") << QStringLiteral("en-gb")
                                << QStringLiteral("English (UK)")
                                << QStringList{"chooseDictionaryLanguage en-gb", "updateMainWindowFonts"};
}

// Picking a language changes the displayed name at once, but Config keeps en-gb until Apply. A
// reload is expected just when the code really changed: "de" gives one, while cancelling and
// choosing en-gb again give none.
void TestConfigDialogHooks::dictionaryLanguage()
{
    QFETCH(QString, answer);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QStringList, calls);

    startFrom("");
    ConfigDialog *dialog = open();
    QCOMPARE(control<QLineEdit>(dialog, "DictionaryLanguage")->text(), QStringLiteral("English (UK)"));
    hooks.chosenLanguage = answer;
    control<QPushButton>(dialog, "DictionaryLanguageButton")->click();
    QCOMPARE(control<QLineEdit>(dialog, "DictionaryLanguage")->text(), shown);
    QCOMPARE(Config::getString(ConfigKey::DictionaryLanguage), QStringLiteral("en-gb"));
    dialog->applyButton()->click();
    QCOMPARE(Config::getString(ConfigKey::DictionaryLanguage), stored);
    QCOMPARE(hooks.calls, calls);
}

void TestConfigDialogHooks::characterSet_data()
{
    QTest::addColumn<bool>("offer");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("mib");
    QTest::addColumn<QString>("shown");

    QTest::newRow("chosen") << true << QStringLiteral("Unicode (UTF-8)") << 106 << QStringLiteral("utf-8");
    QTest::newRow("menu cancelled") << true << QString() << 4 << QStringLiteral("iso-8859-1");
    QTest::newRow("no menu to offer") << false << QString() << 4 << QStringLiteral("iso-8859-1");
}

// Follows one choice from menu to field to Config, then opens the menu again. In the "chosen" row
// the first request asks for mib 4, the field turns to utf-8, Apply stores 106, and the second
// request asks for 106.
void TestConfigDialogHooks::characterSet()
{
    QFETCH(bool, offer);
    QFETCH(QString, choice);
    QFETCH(int, mib);
    QFETCH(QString, shown);

    startFrom("CharacterSet=4\n");
    ConfigDialog *dialog = open();
    QCOMPARE(control<QLineEdit>(dialog, "CharacterSet")->text(), QStringLiteral("iso-8859-1"));
    QVERIFY(control<QLineEdit>(dialog, "CharacterSet")->isReadOnly());
    hooks.offerCharsets = offer;
    {
        ScriptedPrompts prompts;
        if (offer)
            prompts.menu(choice);
        control<QPushButton>(dialog, "CharacterSetButton")->click();
        // With no menu on offer the button must do nothing visible: the port was asked, but no
        // menu was put before the user.
        QCOMPARE(prompts.requests(PromptKind::Menu).size(), offer ? 1 : 0);
        if (offer)
            QCOMPARE(prompts.last().menuTexts,
                     QStringList({"Western European (ISO-8859-1)", "Unicode (UTF-8)"}));
    }
    QCOMPARE(hooks.calls, QStringList{"buildCharsetMenu 4"});
    QCOMPARE(hooks.menusDeleted, offer ? 1 : 0);
    QCOMPARE(control<QLineEdit>(dialog, "CharacterSet")->text(), shown);
    dialog->applyButton()->click();
    QCOMPARE(Config::getInt(ConfigKey::CharacterSet), mib);

    // The next menu checks the dialog's current choice.
    hooks.calls.clear();
    ScriptedPrompts prompts;
    // An empty answer cancels the menu. The request is logged before the menu appears, so
    // cancelling does not affect what is checked.
    prompts.menu(QString());
    control<QPushButton>(dialog, "CharacterSetButton")->click();
    QCOMPARE(hooks.calls, QStringList{QStringLiteral("buildCharsetMenu %1").arg(mib)});
}

void TestConfigDialogHooks::defaultDirectory_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("written");

    QTest::newRow("chosen from the stored one") << QByteArray("/srv/mail") << QStringLiteral("/srv/other")
                                                << QStringLiteral("/srv/other");
    QTest::newRow("cancelled keeps it") << QByteArray("/srv/mail") << QString() << QStringLiteral("/srv/mail");
    QTest::newRow("chosen from the documents folder") << QByteArray() << QStringLiteral("/srv/other")
                                                      << QStringLiteral("/srv/other");
    QTest::newRow("cancelled keeps it empty") << QByteArray() << QString() << QString();
}

void TestConfigDialogHooks::defaultDirectory()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, answer);
    QFETCH(QString, written);

    MessageRecorder messages;
    startFrom("DefaultDirectory=" + stored + '\n');
    // The leading :: is needed because this test method has the same name and would otherwise be
    // found first. The value matters just for the rows with nothing stored, where the chooser is
    // expected to start there.
    const QString documents = ::defaultDirectory();
    ConfigDialog *dialog = open();
    QLineEdit *field = control<QLineEdit>(dialog, "DefaultDirectory");
    QVERIFY(field->isReadOnly());
    {
        ScriptedPrompts prompts;
        prompts.file(PromptKind::Directory, answer);
        control<QPushButton>(dialog, "DefaultDirectoryButton")->click();
        const PromptRequest request = prompts.last();
        QCOMPARE(request.kind, PromptKind::Directory);
        QCOMPARE(request.caption, QStringLiteral("Set Default Directory"));
        // The stored directory is used as the starting point when there is one. When it is empty
        // the chooser starts in the default directory, yet cancelling must leave the setting empty
        // and not write that fallback.
        QCOMPARE(request.startPath, stored.isEmpty() ? documents : QString::fromUtf8(stored));
        QVERIFY(request.fileOptions.testFlag(QFileDialog::ShowDirsOnly));
    }
    dialog->applyButton()->click();
    QCOMPARE(Config::getString(ConfigKey::DefaultDirectory), written);
    // Neither choosing nor cancelling may bring up a message box.
    QCOMPARE(messages.texts(), QStringList());
}

void TestConfigDialogHooks::groupFields_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("chosen");   // -1: left alone
    QTest::addColumn<int>("written");

    QTest::newRow("start-up group exists") << QByteArray("AutoOpenGroup") << 7 << 7 << -1 << 7;
    QTest::newRow("start-up group gone") << QByteArray("AutoOpenGroup") << 42 << 0 << -1 << 0;
    QTest::newRow("start-up group chosen") << QByteArray("AutoOpenGroup") << 0 << 0 << 9 << 9;
    QTest::newRow("mailbox template chosen") << QByteArray("InheritMailbox") << 0 << 0 << 7 << 7;
    QTest::newRow("folder template cleared") << QByteArray("InheritFolder") << 9 << 9 << 0 << 0;
    QTest::newRow("list template gone") << QByteArray("InheritList") << 3 << 0 << -1 << 0;
    QTest::newRow("newsgroup template kept") << QByteArray("InheritNewsgroup") << 9 << 9 << -1 << 9;
}

// Covers the start-up group and the template groups with one routine. A stored id that
// findGroupById() does not know is shown as 0 and written back as 0 even if the user leaves the
// field alone: AutoOpenGroup=42 becomes AutoOpenGroup=0 after Apply.
void TestConfigDialogHooks::groupFields()
{
    QFETCH(QByteArray, key);
    QFETCH(int, stored);
    QFETCH(int, shown);
    QFETCH(int, chosen);
    QFETCH(int, written);

    hooks.fakeGroupFields = true;
    startFrom(key + '=' + QByteArray::number(stored) + '\n');
    ConfigDialog *dialog = open();
    // The control is looked up by its base type and then narrowed with dynamic_cast, because
    // FakeGroupField has no Q_OBJECT macro and Qt's own casts cannot tell it apart.
    auto *field = dynamic_cast<FakeGroupField *>(control<GroupField>(dialog, key.constData()));
    QVERIFY(field);
    QCOMPARE(field->groupId(), shown);
    const QList<int> inheritable{1, 2, 80, 65, 81, 88, 97};
    // The start-up group may be of any type, so its field is asked for with an empty list. The
    // template fields must be limited to these types, in this order.
    QCOMPARE(field->types, key == "AutoOpenGroup" ? QList<int>() : inheritable);
    if (chosen >= 0)
        field->setGroupId(chosen);
    dialog->applyButton()->click();
    QVERIFY(Config::write(true));
    // The newline on both sides makes this match a whole line, so 7 cannot match a written 70 and
    // the key cannot match the tail of a longer one.
    QVERIFY(fileBytes(configFile()).contains("\n" + key + '=' + QByteArray::number(written) + '\n'));
}

// The plain field cannot be edited, but it must still carry the stored id, or a later Apply would
// lose the user's group. The second half checks the name lookup on its own: 7 resolves to "Inbox"
// and 0 shows "None".
void TestConfigDialogHooks::groupFieldStandIn()
{
    startFrom("AutoOpenGroup=7\nAutoDisplayInbox=true\n");
    ConfigDialog *dialog = open();
    auto *field = dynamic_cast<GroupNameField *>(control<GroupField>(dialog, "AutoOpenGroup"));
    QVERIFY(field);
    QVERIFY(field->nameDisplay()->isReadOnly());
    QVERIFY(!field->changeButton()->isEnabled());
    QCOMPARE(field->groupId(), 7);

    GroupNameField named([](int id) { return id == 7 ? QStringLiteral("Inbox") : QString(); }, nullptr);
    named.setGroupId(7);
    QCOMPARE(named.nameDisplay()->text(), QStringLiteral("Inbox"));
    named.setGroupId(0);
    QCOMPARE(named.nameDisplay()->text(), QStringLiteral("None"));
}

void TestConfigDialogHooks::separateWindowBoxesExcludeEachOther_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArrayList>("clicks");
    QTest::addColumn<bool>("separate");
    QTest::addColumn<bool>("messagesOnly");

    const QByteArray neither("SeparateWindows=false\nDisableMessagePane=false\n");
    QTest::newRow("separate, then messages only") << neither << QByteArrayList{"SeparateWindows", "DisableMessagePane"}
                                                  << false << true;
    QTest::newRow("messages only, then separate") << neither << QByteArrayList{"DisableMessagePane", "SeparateWindows"}
                                                  << true << false;
    QTest::newRow("separate ticked and unticked") << neither << QByteArrayList{"SeparateWindows", "SeparateWindows"}
                                                  << false << false;
    // Starting with both ticked shows that opening the dialog does not correct the pair, and that
    // a box clears its partner when it is ticked, not when it is unticked.
    QTest::newRow("unticking leaves the other") << QByteArray("SeparateWindows=true\nDisableMessagePane=true\n")
                                                << QByteArrayList{"DisableMessagePane"} << true << false;
}

void TestConfigDialogHooks::separateWindowBoxesExcludeEachOther()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArrayList, clicks);
    QFETCH(bool, separate);
    QFETCH(bool, messagesOnly);

    startFrom(file);
    ConfigDialog *dialog = open();
    for (const QByteArray &name : clicks)
        control<QAbstractButton>(dialog, name.constData())->click();
    QCOMPARE(control<QCheckBox>(dialog, "SeparateWindows")->isChecked(), separate);
    QCOMPARE(control<QCheckBox>(dialog, "DisableMessagePane")->isChecked(), messagesOnly);
    dialog->applyButton()->click();
    // Expected in every row, including the one where SeparateWindows is ticked and unticked and
    // ends as it began. A click on either box marks the layout as changed; the final value is not
    // compared with the stored one.
    QCOMPARE(hooks.calls, refreshes({0, 1}));
    QCOMPARE(Config::getBool(ConfigKey::SeparateWindows), separate);
    QCOMPARE(Config::getBool(ConfigKey::DisableMessagePane), messagesOnly);
}

void TestConfigDialogHooks::oneDialogKeepsItsEdits()
{
    startFrom("HideReadGroups=true\n");
    ConfigDialog *first = open();
    control<QCheckBox>(first, "HideReadGroups")->click();
    // Asking for the dialog again while it is open must keep the existing one along with its
    // unsaved tick, not build another from Config.
    ConfigDialog::showDialog(nullptr);
    QCOMPARE(ConfigDialog::openDialog(), first);
    QVERIFY(!control<QCheckBox>(first, "HideReadGroups")->isChecked());

    first->cancelButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(ConfigDialog::openDialog(), nullptr);

    ConfigDialog *second = open();
    QVERIFY(second);
    // The new dialog is filled from Config, where the setting is still true, so the edit made in
    // the cancelled dialog is gone.
    QVERIFY(control<QCheckBox>(second, "HideReadGroups")->isChecked());
}

void TestConfigDialogHooks::cancelWritesNothing()
{
    startFrom("HideReadGroups=true\n");
    // Taken before the dialog opens, so that changes caused by opening it would show up as well as
    // changes made by the edits.
    const QByteArray before = fileBytes(configFile());
    ConfigDialog *dialog = open();
    control<QCheckBox>(dialog, "HideReadGroups")->click();
    control<QAbstractButton>(dialog, "SeparateWindows")->click();
    listItem(dialog, trayItem)->setCheckState(0, Qt::Unchecked);
    dialog->cancelButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(ConfigDialog::openDialog(), nullptr);

    QVERIFY(!Config::isDirty());
    // Writes the settings out so that the file itself can be compared. A stray change held in
    // memory would alter the bytes even if the dirty flag had missed it.
    QVERIFY(Config::write(true));
    QCOMPARE(fileBytes(configFile()), before);
    QCOMPARE(hooks.calls, QStringList());
    QVERIFY(Config::getBool(ConfigKey::HideReadGroups));
}

void TestConfigDialogHooks::closingTheWindowWritesNothing()
{
    startFrom("HideReadGroups=true\n");
    ConfigDialog *dialog = open();
    control<QCheckBox>(dialog, "HideReadGroups")->click();
    closeAndDelete(dialog);
    QCOMPARE(ConfigDialog::openDialog(), nullptr);
    QVERIFY(!Config::isDirty());
    QCOMPARE(hooks.calls, QStringList());

    dialog = open();
    QVERIFY(control<QCheckBox>(dialog, "HideReadGroups")->isChecked());
}

void TestConfigDialogHooks::okAppliesAndCloses()
{
    startFrom("HideReadGroups=true\n");
    ConfigDialog *dialog = open();
    QVERIFY(dialog->okButton()->isDefault());
    control<QCheckBox>(dialog, "HideReadGroups")->click();
    dialog->okButton()->click();
    // Checked while the dialog still exists: OK applies within the click, whereas the deletion
    // waits for the posted event delivered below.
    QCOMPARE(hooks.calls, refreshes({1}));
    QVERIFY(!Config::getBool(ConfigKey::HideReadGroups));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(ConfigDialog::openDialog(), nullptr);
}

void TestConfigDialogHooks::pageOrder()
{
    startFrom("");
    ConfigDialog *dialog = open();
    ConfigMenu *menu = dialog->menu();
    QStringList titles;
    for (int i = 0; i < menu->topLevelItemCount(); ++i)
        titles << menu->topLevelItem(i)->text(0);
    QCOMPARE(titles, QStringList({"Message Display", "Window Display", "Groups", "Messages", "Message Editor",
                                  "Sending Messages", "Encryption and Signing", "Netiquette", "Confirmations",
                                  "Transfers", "Calendar", "Advanced"}));

    // Each entry raises its own page, whose first group box names it.
    const QStringList firstBoxes = {"Message Display", "Window Display", "Group Display", "New Arrivals",
                                    "Compose Format", "Send Options", "Encryption and Signing",
                                    "Message Netiquette Checks", "Confirmations", "Transfer Options",
                                    "Working Times", "Proxy Configuration"};
    QCOMPARE(dialog->stack()->currentWidget()->findChild<QGroupBox *>()->title(), firstBoxes.first());
    // Runs backwards because the first page is already showing. Starting at the last entry makes
    // the first step a real change of page, and the walk then ends on entry 0, which also has to
    // be raised again. Going forwards, entry 0 would pass without a switch.
    for (int i = menu->topLevelItemCount() - 1; i >= 0; --i) {
        menu->setCurrentItem(menu->topLevelItem(i));
        QCOMPARE(dialog->stack()->currentWidget()->findChild<QGroupBox *>()->title(), firstBoxes.at(i));
    }
}

void TestConfigDialogHooks::pressBelowTheListKeepsThePage()
{
    startFrom("");
    ConfigDialog *dialog = open();
    ConfigMenu *menu = dialog->menu();
    // Tall enough to leave empty space under the last entry, which the second click needs. Waiting
    // for exposure lets the layout settle before item rectangles are turned into click positions.
    dialog->resize(900, 900);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTreeWidgetItem *groups = menu->topLevelItem(2);
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, menu->visualItemRect(groups).center());
    QCOMPARE(menu->currentItem(), groups);
    QWidget *page = dialog->stack()->currentWidget();

    const QRect last = menu->visualItemRect(menu->topLevelItem(menu->topLevelItemCount() - 1));
    const QPoint below(last.center().x(), last.bottom() + 20);
    // Guards the test itself: if the list filled the viewport, the click would miss the empty area
    // and prove nothing.
    QVERIFY(below.y() < menu->viewport()->height());
    QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, below);
    QCOMPARE(menu->currentItem(), groups);
    // Current and selected are separate states in a tree widget, and a press on empty space can
    // clear the selection while leaving the current item alone, so both are checked.
    QVERIFY(groups->isSelected());
    QCOMPARE(dialog->stack()->currentWidget(), page);
}

void TestConfigDialogHooks::captionAndWindowKind()
{
    startFrom("");
    ConfigDialog *dialog = open();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Sorvelle Options"));
    QVERIFY(!dialog->isModal());
    // The close and cancel tests rely on this attribute: without it a closed dialog would merely
    // be hidden and openDialog() would not return to null.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->parentWidget(), nullptr);
}

// Supplies main() with the application object that widgets need. The class is declared in this
// source file, so its moc output has to be included below for the slots to be found and run.
QTEST_MAIN(TestConfigDialogHooks)
#include "tst_configdialoghooks.moc"
