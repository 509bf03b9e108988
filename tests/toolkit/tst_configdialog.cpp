// The options dialog against the real settings store: each row starts from a "Config" file,
// sets controls as a user would, presses Apply, forces the write and reads the file back.
#include "configdialogfixture.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"

#include "toolkit/dateedit.h"
#include "toolkit/fontedit.h"
#include "toolkit/options/configdialog.h"
#include "toolkit/options/optionschecklist_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

// Clears the tick of an item found by its full text; a text that matches no item ends the program
// in listItem(). In the lists of warnings and confirmations a cleared tick silences the prompt, so
// Apply sets its bit.
void untick(ConfigDialog *dialog, const QString &text)
{
    listItem(dialog, text)->setCheckState(0, Qt::Unchecked);
}

// Ticks a day and sets its hours, with day 0 as Monday and 6 as Sunday. The days share one parent
// widget whose time fields lie in pairs of start and end, so day 6 has fields 12 and 13. The tick
// matters as well as the times, because an unticked day is written as an empty entry.
void setWorkDay(ConfigDialog *dialog, int day, QTime start, QTime end)
{
    auto *box = control<QCheckBox>(dialog, qPrintable(QStringLiteral("WorkDay%1").arg(day)));
    box->setChecked(true);
    const QList<TimeEdit *> times = box->parentWidget()->findChildren<TimeEdit *>();
    times.at(day * 2)->setTime(start);
    times.at(day * 2 + 1)->setTime(end);
}

// One row of readBack_data(). A key that is not named in expected is not compared, so a row lists
// just the lines it is about.
struct ReadBackRow
{
    const char *name;
    QByteArray file;           // lines of "Config" before the dialog opens
    Edit edit;                 // what the user does
    QByteArrayList expected;   // lines of "Config" after Apply
};

QString fontDescription(const QString &family, int points)
{
    return QFont(family, points).toString();
}

} // namespace

// QObject has to stay the first base class, as moc requires it.
class TestConfigDialog : public QObject, public ConfigDialogFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readBack_data();
    void readBack();
    void nothingChangedStillRewritesEveryKey();
    void courierNewDescriptionStillReads();
    void emptyFontKeysWriteTheApplicationFont_data();
    void emptyFontKeysWriteTheApplicationFont();
    void shownState_data();
    void shownState();
    void dependentFieldsFollowTheirSwitch_data();
    void dependentFieldsFollowTheirSwitch();
    void promptSilencedBetweenOpenings();

private:
    QByteArray lineOf(const QByteArray &name);
};

// Qt Test calls this before each data row as well, so a row does not see the settings of the one
// before.
void TestConfigDialog::init() { beginDialogTest(); }
// Also runs after a failed check, which is where a dialog that the case left open gets deleted.
void TestConfigDialog::cleanup() { endDialogTest(); }

// Finds the first line of the written file that sets a key. The '=' belongs to the match, or
// FadeRead would also find FadeReadSpecific. A key without a line gives a text that says so and
// names the key, which equals no expected line and explains the failure.
QByteArray TestConfigDialog::lineOf(const QByteArray &name)
{
    for (const QByteArray &line : fileBytes(configFile()).split('\n'))
        if (line.startsWith(name + '='))
            return line;
    return "<missing " + name + ">";
}

// Several rows start from values the controls cannot show, to pin down what Apply makes of them: a
// receipts value of 5 has no button and is kept, two mail encodings set to true come back with
// just UseUUCodeForMail true, and a group id that names no group comes back as 0.
void TestConfigDialog::readBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QByteArrayList>("expected");

    const Edit nothing = [](ConfigDialog *) {};
    const QString dejaVu = fontDescription(QStringLiteral("DejaVu Sans"), 11);
    // The warning and confirmation keys are bit masks in which a set bit silences a prompt. No
    // subject is bit 25, 33554432. 531956512 is the mask of the listed warnings, so -1 is cut down
    // to it, and its complement -531956513 leaves 0. For confirmations, 81920 is 65536 + 16384 and
    // just the listed 16384 stays. Working times hold seven entries from Monday to Sunday, with
    // times as hour * 100 + minute, so 805-1200 is 08:05 to 12:00; an entry without exactly two
    // numbers leaves its day unticked and is written empty.
    const QList<ReadBackRow> rows = {
        {"receipts value no button stands for", "SendReadReceipts=5\n", nothing, {"SendReadReceipts=5"}},
        {"receipts button chosen", "SendReadReceipts=5\n",
         [](ConfigDialog *d) { control<QAbstractButton>(d, "SendReadReceipts2")->click(); },
         {"SendReadReceipts=2"}},
        {"receipts never", "SendReadReceipts=1\n",
         [](ConfigDialog *d) { control<QAbstractButton>(d, "SendReadReceipts0")->click(); },
         {"SendReadReceipts=0"}},
        {"autosave 0 ticked writes the minimum", "SendAutoSaveInterval=0\n",
         [](ConfigDialog *d) { control<QCheckBox>(d, "SendAutoSaveIntervalCheck")->click(); },
         {"SendAutoSaveInterval=1"}},
        {"autosave 60 unticked writes 0", "SendAutoSaveInterval=60\n",
         [](ConfigDialog *d) { control<QCheckBox>(d, "SendAutoSaveIntervalCheck")->click(); },
         {"SendAutoSaveInterval=0"}},
        {"autosave interval edited", "SendAutoSaveInterval=60\n",
         [](ConfigDialog *d) { control<QSpinBox>(d, "SendAutoSaveInterval")->setValue(300); },
         {"SendAutoSaveInterval=300"}},
        {"faded and specific both set", "FadeRead=true\nFadeReadSpecific=true\n", nothing,
         {"FadeRead=false", "FadeReadSpecific=true"}},
        {"same colour chosen", "FadeRead=true\nFadeReadSpecific=false\n",
         [](ConfigDialog *d) { control<QAbstractButton>(d, "FadeReadNone")->click(); },
         {"FadeRead=false", "FadeReadSpecific=false"}},
        {"two mail encodings true", "UseMIMEForMail=true\nUseUUCodeForMail=true\n", nothing,
         {"UseMIMEForMail=false", "UseUUCodeForMail=true"}},
        {"news encoding chosen", "UseMIMEForNews=true\nUseUUCodeForNews=false\nUseYEncForNews=false\n",
         [](ConfigDialog *d) { control<QAbstractButton>(d, "UseYEncForNews")->click(); },
         {"UseMIMEForNews=false", "UseUUCodeForNews=false", "UseYEncForNews=true"}},
        {"start-up group naming no group", "AutoOpenGroup=42\nAutoDisplayInbox=true\n", nothing,
         {"AutoOpenGroup=0"}},
        {"inherited folder naming no group", "InheritFolder=17\n", nothing, {"InheritFolder=0"}},
        {"no subject unticked", "DisabledWarnings=0\nDisabledConfirmations=0\n",
         [](ConfigDialog *d) { untick(d, QStringLiteral("Warn if message has no subject")); },
         {"DisabledWarnings=33554432", "DisabledConfirmations=0"}},
        {"unlisted warning bits cleared", "DisabledWarnings=-1\n", nothing,
         {"DisabledWarnings=531956512"}},
        {"only unlisted warning bits", "DisabledWarnings=-531956513\n", nothing,
         {"DisabledWarnings=0"}},
        {"unlisted confirmation bit cleared, listed kept", "DisabledConfirmations=81920\n", nothing,
         {"DisabledConfirmations=16384"}},
        {"highest confirmation bit", "DisabledConfirmations=0\n",
         [](ConfigDialog *d) {
             // The two items are bits 0 and 21 of the mask, so silencing both gives 1 + 2097152 =
             // 2097153.
             untick(d, QStringLiteral("Ask for confirmation before activating new versions of Sorvelle"));
             untick(d, QStringLiteral("Ask for confirmation before fetching images in messages"));
         },
         {"DisabledConfirmations=2097153"}},
        {"default working times unchanged", "", nothing,
         {"CalendarWorkTimes=900-1700;900-1700;900-1700;900-1700;900-1700;;"}},
        {"805-1200 round trip", "CalendarWorkTimes=805-1200\n", nothing,
         {"CalendarWorkTimes=805-1200;;;;;;"}},
        {"Monday set to 08:05-12:00", "",
         [](ConfigDialog *d) { setWorkDay(d, 0, QTime(8, 5), QTime(12, 0)); },
         {"CalendarWorkTimes=805-1200;900-1700;900-1700;900-1700;900-1700;;"}},
        {"Sunday ticked", "CalendarWorkTimes=;;;;;;\n",
         [](ConfigDialog *d) { setWorkDay(d, 6, QTime(0, 0), QTime(23, 59)); },
         {"CalendarWorkTimes=;;;;;;0-2359"}},
        {"Friday unticked", "",
         [](ConfigDialog *d) { control<QCheckBox>(d, "WorkDay4")->click(); },
         {"CalendarWorkTimes=900-1700;900-1700;900-1700;900-1700;;;"}},
        {"one number and three numbers leave days unticked", "CalendarWorkTimes=900-;1-2-3;1000;900-1700\n",
         nothing, {"CalendarWorkTimes=;;;900-1700;;;"}},
        {"mail-client item unticked", "AskDefaultNewsClient=true\nASCIIRawDisplay=true\nAskDefaultMailClient=true\n",
         [](ConfigDialog *d) { untick(d, QStringLiteral("Check that Sorvelle is your default mail client on startup")); },
         {"AskDefaultNewsClient=false", "ASCIIRawDisplay=true", "AskDefaultMailClient=true"}},
        {"news-client item unticked", "AskDefaultNewsClient=true\nASCIIRawDisplay=true\nAskDefaultMailClient=true\n",
         [](ConfigDialog *d) { untick(d, QStringLiteral("Check that Sorvelle is your default news client on startup")); },
         {"AskDefaultNewsClient=true", "ASCIIRawDisplay=false", "AskDefaultMailClient=true"}},
        {"source filter item unticked", "AskDefaultNewsClient=true\nASCIIRawDisplay=true\nAskDefaultMailClient=true\n",
         [](ConfigDialog *d) { untick(d, QStringLiteral("Filter non-ASCII characters when displaying message source")); },
         {"AskDefaultNewsClient=true", "ASCIIRawDisplay=true", "AskDefaultMailClient=false"}},
        {"font description round trip", "ReadFont=" + dejaVu.toUtf8() + "\n", nothing,
         {"ReadFont=" + dejaVu.toUtf8()}},
        {"check box written as its state", "HideReadGroups=true\nKeepBouncedMail=false\n",
         [](ConfigDialog *d) {
             control<QCheckBox>(d, "HideReadGroups")->click();
             control<QCheckBox>(d, "KeepBouncedMail")->click();
         },
         {"HideReadGroups=false", "KeepBouncedMail=true"}},
        {"fetch concurrency 0 means no limit", "FetchConcurrency=0\n", nothing, {"FetchConcurrency=0"}},
        // Outside the spin boxes' ranges: the settings store does not take them (and says so),
        // so the dialog shows and writes the defaults.
        {"hand-written values out of range", "ReadWrapWidth=0\nMaxSMTPRecipients=5000\n", nothing,
         {"ReadWrapWidth=80", "MaxSMTPRecipients=100"}},
        {"line edits", "KeyServer=keys.example.org\nWebProxy=\nWebProxyPort=\n",
         [](ConfigDialog *d) {
             control<QLineEdit>(d, "WebProxy")->setText(QStringLiteral("proxy.example.org"));
             control<QLineEdit>(d, "WebProxyPort")->setText(QStringLiteral("3128"));
         },
         {"KeyServer=keys.example.org", "WebProxy=proxy.example.org", "WebProxyPort=3128"}},
        {"advanced item ticked", "KeepMailBatches=false\n",
         [](ConfigDialog *d) {
             // A tick here stands for true, unlike the prompt lists, where a tick stands for a
             // cleared bit.
             listItem(d, QStringLiteral("Keep mail batches indefinitely"))->setCheckState(0, Qt::Checked);
         },
         {"KeepMailBatches=true"}},
        {"character set kept", "CharacterSet=106\n", nothing, {"CharacterSet=106"}},
    };
    // The row name becomes the data tag, and readBack() recognises one row by the text of its tag,
    // so renaming that row means changing it there too.
    for (const ReadBackRow &row : rows)
        QTest::newRow(row.name) << row.file << row.edit << row.expected;
}

// Sends one file through the dialog and compares the result line by line. Whole lines are compared
// as text, so the spelling of a value counts, such as 805 rather than 0805.
void TestConfigDialog::readBack()
{
    QFETCH(QByteArray, file);
    QFETCH(Edit, edit);
    QFETCH(QByteArrayList, expected);

    // Made ahead of startFrom() so that messages given while the file is read are counted too.
    MessageRecorder messages;
    startFrom(file);
    ConfigDialog *dialog = open();
    QVERIFY(dialog);
    edit(dialog);
    dialog->applyButton()->click();
    // Apply changes the settings in memory and marks them dirty, so the file is compared only
    // after this write.
    QVERIFY(Config::write(true));

    for (const QByteArray &line : expected)
        QCOMPARE(lineOf(line.left(line.indexOf('='))), line);
    // That row has two values out of range, yet one message is expected for both; in the other
    // rows a message of any kind is a failure.
    const bool refused = QByteArray(QTest::currentDataTag()) == "hand-written values out of range";
    QCOMPARE(messages.texts().size(), refused ? 1 : 0);
}

// Pressing Apply without an edit still marks the settings dirty, and the value from the file
// survives the rewrite.
void TestConfigDialog::nothingChangedStillRewritesEveryKey()
{
    startFrom("AutoFetch=false\n");
    // Reading must leave the settings clean, or the later check for dirty would prove nothing
    // about Apply.
    QVERIFY(!Config::isDirty());
    ConfigDialog *dialog = open();
    dialog->applyButton()->click();
    QVERIFY(Config::isDirty());
    QVERIFY(Config::write(true));
    QCOMPARE(lineOf("AutoFetch"), QByteArray("AutoFetch=false"));
}

// A font written as just family and size is read, shown and written back with both intact. The
// written line is parsed again rather than compared as text, since QFont's own description has
// more fields than these two.
void TestConfigDialog::courierNewDescriptionStillReads()
{
    startFrom("ReadFont=Courier New,8\nSendFont=Courier New,8\n");
    ConfigDialog *dialog = open();
    QCOMPARE(control<FontEdit>(dialog, "ReadFont")->selectedFont().family(), QStringLiteral("Courier New"));
    QCOMPARE(control<FontEdit>(dialog, "ReadFont")->selectedFont().pointSize(), 8);
    dialog->applyButton()->click();
    QVERIFY(Config::write(true));

    for (const QByteArray &name : {QByteArray("ReadFont"), QByteArray("SendFont")}) {
        const QByteArray line = lineOf(name);
        QFont written;
        QVERIFY2(written.fromString(QString::fromUtf8(line.mid(name.size() + 1))), line.constData());
        QCOMPARE(written.family(), QStringLiteral("Courier New"));
        QCOMPARE(written.pointSize(), 8);
    }
}

void TestConfigDialog::emptyFontKeysWriteTheApplicationFont_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("switchKey");
    QTest::newRow("AppFont") << QByteArray("AppFont") << QByteArray("OverrideSystemFont");
    QTest::newRow("PrinterFont") << QByteArray("PrinterFont") << QByteArray("OverridePrinterFont");
}

// An empty font key makes the dialog show the application font, and Apply writes that font out
// even though the switch is off and the field disabled. The application font is changed first, to
// one the test can recognise.
void TestConfigDialog::emptyFontKeysWriteTheApplicationFont()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, switchKey);

    const QFont applicationFont(QStringLiteral("DejaVu Serif"), 13);
    const QFont previous = QApplication::font();
    QApplication::setFont(applicationFont);
    startFrom(key + "=\n" + switchKey + "=false\n");
    ConfigDialog *dialog = open();
    QCOMPARE(control<FontEdit>(dialog, key.constData())->selectedFont().family(), QStringLiteral("DejaVu Serif"));
    QVERIFY(!control<FontEdit>(dialog, key.constData())->isEnabled());
    dialog->applyButton()->click();
    // By now Apply has taken the font from the field, so the expected line still holds DejaVu
    // Serif at 13 points.
    QApplication::setFont(previous);
    QVERIFY(Config::write(true));
    QCOMPARE(lineOf(key), key + '=' + applicationFont.toString().toUtf8());
    QCOMPARE(lineOf(switchKey), switchKey + "=false");
}

// Rows for what the dialog shows on opening, before any Apply: the buttons that must be checked
// and those that must not. Several repeat awkward values from readBack_data(), where a wrong
// picture could hide behind a correct file.
void TestConfigDialog::shownState_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("unchecked");

    QTest::newRow("receipts 5: no button") << QByteArray("SendReadReceipts=5\n") << QStringList()
        << QStringList{"SendReadReceipts0", "SendReadReceipts1", "SendReadReceipts2"};
    QTest::newRow("receipts 1") << QByteArray("SendReadReceipts=1\n") << QStringList{"SendReadReceipts1"}
        << QStringList{"SendReadReceipts0", "SendReadReceipts2"};
    QTest::newRow("autosave 0") << QByteArray("SendAutoSaveInterval=0\n") << QStringList()
        << QStringList{"SendAutoSaveIntervalCheck"};
    QTest::newRow("autosave 60") << QByteArray("SendAutoSaveInterval=60\n")
        << QStringList{"SendAutoSaveIntervalCheck"} << QStringList();
    // The three buttons exclude each other, so with both keys true FadeReadSpecific wins.
    QTest::newRow("faded and specific") << QByteArray("FadeRead=true\nFadeReadSpecific=true\n")
        << QStringList{"FadeReadSpecific"} << QStringList{"FadeRead", "FadeReadNone"};
    QTest::newRow("faded") << QByteArray("FadeRead=true\nFadeReadSpecific=false\n")
        << QStringList{"FadeRead"} << QStringList{"FadeReadSpecific", "FadeReadNone"};
    // The files have no FadeReadNone key; the button stands for both keys being false.
    QTest::newRow("neither") << QByteArray("FadeRead=false\nFadeReadSpecific=false\n")
        << QStringList{"FadeReadNone"} << QStringList{"FadeRead", "FadeReadSpecific"};
    QTest::newRow("two mail encodings") << QByteArray("UseMIMEForMail=true\nUseUUCodeForMail=true\n")
        << QStringList{"UseUUCodeForMail"} << QStringList{"UseMIMEForMail"};
    // Only the fourth entry counts as two numbers: the empty piece between the two dashes of
    // 900--1700 is skipped, whereas 900- and -900 have one number and 1-2-3 has three. Entries
    // missing at the end leave their days unticked.
    QTest::newRow("working times 900- and 1-2-3")
        << QByteArray("CalendarWorkTimes=900-;1-2-3;-900;900--1700\n") << QStringList{"WorkDay3"}
        << QStringList{"WorkDay0", "WorkDay1", "WorkDay2", "WorkDay4", "WorkDay5", "WorkDay6"};
    // Unlike the FadeRead and encoding buttons, these two do not exclude each other.
    QTest::newRow("both window layouts set") << QByteArray("SeparateWindows=true\nDisableMessagePane=true\n")
        << QStringList{"SeparateWindows", "DisableMessagePane"} << QStringList();
}

void TestConfigDialog::shownState()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, unchecked);

    startFrom(file);
    ConfigDialog *dialog = open();
    for (const QString &name : checked)
        QVERIFY2(control<QAbstractButton>(dialog, qPrintable(name))->isChecked(), qPrintable(name));
    for (const QString &name : unchecked)
        QVERIFY2(!control<QAbstractButton>(dialog, qPrintable(name))->isChecked(), qPrintable(name));
}

void TestConfigDialog::dependentFieldsFollowTheirSwitch_data()
{
    QTest::addColumn<QByteArray>("switchName");
    QTest::addColumn<QByteArray>("fieldName");
    QTest::addColumn<QByteArray>("fileLine");
    QTest::addColumn<bool>("enabledAtStart");

    QTest::newRow("printer font off") << QByteArray("OverridePrinterFont") << QByteArray("PrinterFont")
                                      << QByteArray("OverridePrinterFont=false") << false;
    QTest::newRow("printer font on") << QByteArray("OverridePrinterFont") << QByteArray("PrinterFont")
                                     << QByteArray("OverridePrinterFont=true") << true;
    QTest::newRow("app font off") << QByteArray("OverrideSystemFont") << QByteArray("AppFont")
                                  << QByteArray("OverrideSystemFont=false") << false;
    QTest::newRow("app font on") << QByteArray("OverrideSystemFont") << QByteArray("AppFont")
                                 << QByteArray("OverrideSystemFont=true") << true;
    QTest::newRow("sound off") << QByteArray("ChimeNewMail") << QByteArray("NewMailSample")
                               << QByteArray("ChimeNewMail=false") << false;
    QTest::newRow("sound on") << QByteArray("ChimeNewMail") << QByteArray("NewMailSample")
                              << QByteArray("ChimeNewMail=true") << true;
    QTest::newRow("start-up group off") << QByteArray("AutoDisplayInbox") << QByteArray("AutoOpenGroup")
                                        << QByteArray("AutoDisplayInbox=false") << false;
    QTest::newRow("start-up group on") << QByteArray("AutoDisplayInbox") << QByteArray("AutoOpenGroup")
                                       << QByteArray("AutoDisplayInbox=true") << true;
    // The file line sets the interval, not the switch: an interval of 0 is what leaves the box
    // unticked.
    QTest::newRow("autosave off") << QByteArray("SendAutoSaveIntervalCheck") << QByteArray("SendAutoSaveInterval")
                                  << QByteArray("SendAutoSaveInterval=0") << false;
    // For work days the field name is not looked up and merely repeats the switch; the empty value
    // leaves the day unticked.
    QTest::newRow("work day off") << QByteArray("WorkDay5") << QByteArray("WorkDay5")
                                  << QByteArray("CalendarWorkTimes=") << false;
}

// Checks the fields three times: as opened, after one click on the switch and after a second. The
// second click catches a link that works in one direction but not the other.
void TestConfigDialog::dependentFieldsFollowTheirSwitch()
{
    QFETCH(QByteArray, switchName);
    QFETCH(QByteArray, fieldName);
    QFETCH(QByteArray, fileLine);
    QFETCH(bool, enabledAtStart);

    startFrom(fileLine + '\n');
    ConfigDialog *dialog = open();
    auto *toggle = control<QAbstractButton>(dialog, switchName.constData());
    // The calendar's fields are the time fields beside the day's check box.
    const auto dependants = [&]() -> QList<QWidget *> {
        // WorkDay5 gives day 5 and so the time fields 10 and 11, by the same pairing as in
        // setWorkDay().
        if (switchName.startsWith("WorkDay")) {
            const int day = switchName.mid(7).toInt();
            const QList<TimeEdit *> times = toggle->parentWidget()->findChildren<TimeEdit *>();
            return {times.at(day * 2), times.at(day * 2 + 1)};
        }
        return {control<QWidget>(dialog, fieldName.constData())};
    }();
    for (QWidget *field : dependants)
        QCOMPARE(field->isEnabled(), enabledAtStart);
    toggle->click();
    for (QWidget *field : dependants)
        QCOMPARE(field->isEnabled(), !enabledAtStart);
    toggle->click();
    for (QWidget *field : dependants)
        QCOMPARE(field->isEnabled(), enabledAtStart);
}

// Follows one warning through changes made outside the dialog. A newly opened dialog shows the
// current setting, an open one keeps its own ticks, and Apply writes those ticks over whatever the
// setting has become.
void TestConfigDialog::promptSilencedBetweenOpenings()
{
    const QString noContent = QStringLiteral("Warn if message has no content");
    startFrom("DisabledWarnings=0\n");
    ConfigDialog *dialog = open();
    QCOMPARE(listItem(dialog, noContent)->checkState(0), Qt::Checked);
    // An open dialog would not pick up the change that follows, so the next open() needs a fresh
    // one.
    delete dialog;

    // The compose window's own "Don't warn me" box silences bit 16.
    Config::setInt(ConfigKey::DisabledWarnings, 1 << 16);
    dialog = open();
    QCOMPARE(listItem(dialog, noContent)->checkState(0), Qt::Unchecked);
    listItem(dialog, noContent)->setCheckState(0, Qt::Checked);

    // Silenced again while the dialog is open: the dialog does not notice and Apply wins.
    Config::setInt(ConfigKey::DisabledWarnings, 1 << 16);
    QCOMPARE(listItem(dialog, noContent)->checkState(0), Qt::Checked);
    dialog->applyButton()->click();
    // Bit 16 was set again while the dialog was open, but the mask is written from the ticks, so
    // 65536 becomes 0.
    QCOMPARE(Config::getInt(ConfigKey::DisabledWarnings), 0);
}

QTEST_MAIN(TestConfigDialog)
#include "tst_configdialog.moc"
