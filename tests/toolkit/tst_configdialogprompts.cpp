// The Netiquette and Confirmations pages: each row of their check lists owns one bit of
// "DisabledWarnings" or "DisabledConfirmations", which the prompts themselves set from their
// "Don't ask me this again" boxes. A row on the wrong bit silences someone else's prompt.
#include "testenvironment.h"

#include "toolkit/options/configdialog.h"
#include "toolkit/options/optionschecklist_p.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

// Two of the tests run over the same data rows in opposite directions: one unticks a row and looks
// at the saved number, the other stores a number and looks at the ticks. The third fixes the order
// and the look of the lists.
class TestConfigDialogPrompts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachRowOwnsItsBit_data();
    void eachRowOwnsItsBit();
    void rowsShowTheirBit_data();
    void rowsShowTheirBit();
    void listsInOrder_data();
    void listsInOrder();

private:
    // Looks the list up by its object name, which has to equal the key name used in the data rows.
    // The dialog keeps ownership, so the pointer is good only until cleanup deletes the dialog.
    OptionsCheckList *list(ConfigDialog *dialog, const QByteArray &key) const;
    TestEnvironment env;
};

namespace {

// One expected row: the label exactly as shown, and the bit it must own.
struct Row
{
    const char *text;
    // A bit number counted from the lowest bit, not a mask: 18 stands for 1 << 18 = 262144.
    int bit;
};

// The order counts as well as the bits, because listsInOrder compares label by label at the same
// index. The bit numbers follow no order, but no two rows of the table may share one.
const QList<Row> warningRows = {
    {"Warn if message contains tab characters", 18},
    {"Warn if signature contains more than four lines", 21},
    {"Warn if message contains lines exceeding 1024 characters in length", 24},
    {"Warn if message contains lines exceeding 80 characters in length", 20},
    {"Warn if reply typed above quoted text", 26},
    {"Warn if message contains only quoted text", 5},
    {"Warn if message has no content", 16},
    {"Warn if message has not been modified", 28},
    {"Warn if posting rich text (HTML) to newsgroups", 27},
    {"Warn if posting binaries to non-binary newsgroups", 23},
    {"Warn if cross-posting without setting followups", 8},
    {"Warn if message is cross-posted to more than three newsgroups", 9},
    {"Warn if message has no subject", 25},
};

// These bits belong to a different stored number than those above, so the same bit may appear in
// both tables: 23 is binaries in newsgroups there and unsubscribing from newsgroups here.
const QList<Row> confirmationRows = {
    {"Ask for confirmation before expunging deleted messages", 15},
    {"Ask for confirmation before saving files over existing ones", 14},
    {"Ask for confirmation before opening attachments", 13},
    {"Ask for confirmation before fetching images in messages", 0},
    {"Ask for confirmation before following misleading links", 17},
    {"Ask for confirmation when unsubscribing from newsgroups", 23},
    {"Ask for confirmation when cancelling news articles", 3},
    {"Ask for confirmation when catching up groups", 2},
    {"Ask for confirmation when unsubscribing from folders", 4},
    {"Ask for confirmation when deleting URLs", 12},
    {"Ask for confirmation when deleting public keys", 11},
    {"Ask for confirmation when deleting mailing lists", 10},
    {"Ask for confirmation when deleting junk mail addresses", 9},
    {"Ask for confirmation when deleting identities", 8},
    {"Ask for confirmation when deleting filters", 7},
    {"Ask for confirmation when deleting contacts", 6},
    {"Ask for confirmation when deleting accounts", 5},
    {"Ask for confirmation when deleting folders", 1},
    {"Ask for confirmation when deleting templates", 18},
    {"Ask for confirmation when deleting events", 19},
    {"Ask for confirmation when deleting event categories", 20},
    {"Ask for confirmation before activating new versions of Sorvelle", 21},
};

// Any name other than "DisabledWarnings" gives the confirmations key, so a misspelt name in a data
// row would not be noticed here.
ConfigKey keyNamed(const QByteArray &name)
{
    return name == "DisabledWarnings" ? ConfigKey::DisabledWarnings : ConfigKey::DisabledConfirmations;
}

void addRows(const QByteArray &key, const QList<Row> &rows)
{
    // The label also serves as the name of the data row, so a failure report says which check list
    // row is wrong.
    for (const Row &row : rows)
        QTest::newRow(row.text) << key << QString::fromLatin1(row.text) << row.bit;
}

} // namespace

void TestConfigDialogPrompts::init()
{
    // The path has to be in place before the remembered directory is cleared, so that the next
    // lookup starts from the test's own folders. Removing the data folder keeps settings saved by
    // one data row from being read by the next.
    setExecutablePathForTesting(env.root() + QStringLiteral("/bin/sorvelle"));
    resetConfigDirectoryForTesting();
    QDir(env.dataHome() + QStringLiteral("/halcotrine")).removeRecursively();
    Config::resetStateForTesting();
    // When this fails, Qt Test skips the test function, so no test runs on settings that could not
    // be read.
    QVERIFY(Config::read(false));
}

void TestConfigDialogPrompts::cleanup()
{
    // This runs even when a failed compare made the test return early, so the dialog of one data
    // row is not left open for the next.
    delete ConfigDialog::openDialog();
    setExecutablePathForTesting(QString());
    resetConfigDirectoryForTesting();
}

OptionsCheckList *TestConfigDialogPrompts::list(ConfigDialog *dialog, const QByteArray &key) const
{
    return dialog->findChild<OptionsCheckList *>(QString::fromLatin1(key));
}

void TestConfigDialogPrompts::eachRowOwnsItsBit_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bit");
    addRows("DisabledWarnings", warningRows);
    addRows("DisabledConfirmations", confirmationRows);
}

void TestConfigDialogPrompts::eachRowOwnsItsBit()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, text);
    QFETCH(int, bit);

    // Zero silences nothing, so every row should come up ticked. Both numbers are set before the
    // dialog opens because the rows take their ticks from them.
    Config::setInt(ConfigKey::DisabledWarnings, 0);
    Config::setInt(ConfigKey::DisabledConfirmations, 0);
    ConfigDialog::showDialog(nullptr);
    ConfigDialog *dialog = ConfigDialog::openDialog();
    // A misspelt label finds 0 items and a doubled one finds 2; either way the test stops before
    // first() is used.
    const QList<QTreeWidgetItem *> found = list(dialog, key)->findItems(text, Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first()->checkState(0), Qt::Checked);
    // The sense is inverted: a tick means the prompt still appears and its bit is clear. Unticking
    // "Warn if message has no content", bit 16, must therefore store 65536.
    found.first()->setCheckState(0, Qt::Unchecked);
    dialog->applyButton()->click();
    // Comparing the whole number, not just the one bit, also catches a row that sets a second bit.
    QCOMPARE(Config::getInt(keyNamed(key)), int(quint32(1) << bit));
    // The other list must stay at 0, which catches a page that saves its bits under the wrong key.
    const ConfigKey other = keyNamed(key) == ConfigKey::DisabledWarnings ? ConfigKey::DisabledConfirmations
                                                                         : ConfigKey::DisabledWarnings;
    QCOMPARE(Config::getInt(other), 0);
    // Ties the number in the table to the constant in the code: bit 14 and OverwriteFile must both
    // come to 16384.
    if (text.contains(QLatin1String("saving files over existing ones")))
        QCOMPARE(Config::getInt(keyNamed(key)), confirmationBit(SilencedConfirmation::OverwriteFile));
}

void TestConfigDialogPrompts::rowsShowTheirBit_data()
{
    eachRowOwnsItsBit_data();
}

void TestConfigDialogPrompts::rowsShowTheirBit()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, text);
    QFETCH(int, bit);

    // Every bit set but this row's: only this row is ticked, and Apply keeps the rest.
    Config::setInt(keyNamed(key), int(~(quint32(1) << bit)));
    // For bit 0 the number stored above is 0xFFFFFFFE, which reads as -2 when held in an int, so
    // the sign bit must do no harm.
    ConfigDialog::showDialog(nullptr);
    ConfigDialog *dialog = ConfigDialog::openDialog();
    OptionsCheckList *rows = list(dialog, key);
    for (int i = 0; i < rows->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = rows->topLevelItem(i);
        // Checks every row and not only the wanted one, so a second row that reads the same bit
        // shows up as an extra tick.
        QCOMPARE(item->checkState(0), item->text(0) == text ? Qt::Checked : Qt::Unchecked);
    }
    dialog->applyButton()->click();
    // Collects the bits that have a row. Apply is expected to build the number from the rows
    // alone, so bits without a row, such as 31, come back clear although they were set before.
    quint32 listed = 0;
    for (const Row &row : key == "DisabledWarnings" ? warningRows : confirmationRows)
        listed |= quint32(1) << row.bit;
    // For the warnings the listed bits make 0x1FB50320; with the row of bit 16 ticked, 0x1FB40320
    // must remain.
    QCOMPARE(quint32(Config::getInt(keyNamed(key))), listed & ~(quint32(1) << bit));
}

void TestConfigDialogPrompts::listsInOrder_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("Netiquette") << QByteArray("DisabledWarnings");
    QTest::newRow("Confirmations") << QByteArray("DisabledConfirmations");
}

void TestConfigDialogPrompts::listsInOrder()
{
    QFETCH(QByteArray, key);

    ConfigDialog::showDialog(nullptr);
    OptionsCheckList *rows = list(ConfigDialog::openDialog(), key);
    const QList<Row> &expected = key == "DisabledWarnings" ? warningRows : confirmationRows;
    // The count comes first: it catches surplus rows at the end and keeps the loop below from
    // asking for an item that does not exist.
    QCOMPARE(rows->topLevelItemCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rows->topLevelItem(i)->text(0), QString::fromLatin1(expected.at(i).text));
    QVERIFY(rows->isHeaderHidden());
    QVERIFY(!rows->rootIsDecorated());
    // Sorting would put the rows in alphabetical order and undo the order fixed by the tables.
    QVERIFY(!rows->isSortingEnabled());
    QVERIFY(rows->minimumWidth() >= 300);
}

// The dialog needs a full application object, hence not the GUI-less main used by tests without
// windows.
QTEST_MAIN(TestConfigDialogPrompts)
#include "tst_configdialogprompts.moc"
