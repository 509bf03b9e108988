/*
 * Builds the Transfers and Advanced pages. Each method makes a page, fills its group boxes from
 * top to bottom and hands the page to addPage last. Fields come from helpers that take a
 * ConfigKey, so a setting is tied to its field where the field is made. The advanced switches come
 * from a table instead: one loop turns its entries into rows and records each row with its key in
 * advancedItems. The tray row is held apart in systemTrayItem.
 */
#include "toolkit/options/configdialog.h"

#include "toolkit/options/optionschecklist_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One row of the advanced list. The text is kept untranslated, as the table is constant data;
// buildAdvancedPage translates it when the page is made.
struct AdvancedItem
{
    const char *text; // "%1" is the program's name
    // Has to name a yes/no setting, since the row's tick is read with Config::getBool.
    ConfigKey key;
};

// The two default-client rows sit on the enumerators whose stored names are swapped with
// their neighbours'; files in use depend on that pairing.
const AdvancedItem advancedItemTable[] = {
    {QT_TRANSLATE_NOOP("ConfigDialog", "Automatically perform message transfers"), ConfigKey::AutoFetch},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Open transfer status window whenever a transfer occurs"), ConfigKey::OpenStatusOnFetch},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Open transfer status window when clicking Send/Receive button"), ConfigKey::OpenStatusOnClick},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Clear message pane when leaving groups"), ConfigKey::ClearPanes},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Display the full path names of folders"), ConfigKey::FullFolderNames},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Strip reply prefixes when displaying subjects"), ConfigKey::StripRe},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Sort contact names by first name"), ConfigKey::SortByFirstName},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Automatically check for new versions of %1"), ConfigKey::CheckForUpdates},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Only post to servers that carry all newsgroups being posted to"), ConfigKey::RequireAllNewsgroups},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Ignore online status reported by Windows"), ConfigKey::IgnoreOnlineStatus},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Check that %1 is your default mail client on startup"), ConfigKey::AskDefaultMailClient},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Check that %1 is your default news client on startup"), ConfigKey::AskDefaultNewsClient},
    {QT_TRANSLATE_NOOP("ConfigDialog", "File replies in the same folder as the original message"), ConfigKey::FileInSameFolder},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Enable editing of headers by default"), ConfigKey::EditHeaders},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Cache results of DNS lookups"), ConfigKey::CacheDNS},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Ensure mail is saved to disk immediately after download (slow, recommended)"), ConfigKey::FlushMail},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Ensure news is saved to disk immediately after download (slow)"), ConfigKey::FlushNews},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Hide duplicate message IDs when opening groups"), ConfigKey::HideDuplicates},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Close message window when sending a reply"), ConfigKey::CloseMessageOnReply},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Don't allow double-clicks to open groups and messages"), ConfigKey::IgnoreDoubleClicks},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Keep mail batches indefinitely"), ConfigKey::KeepMailBatches},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Force use of quoted-printable encoding"), ConfigKey::ForceQP},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Use non-standard encoding of international characters in attachment names"), ConfigKey::BrokenAttachmentNames},
    {QT_TRANSLATE_NOOP("ConfigDialog", "Filter non-ASCII characters when displaying message source"), ConfigKey::ASCIIRawDisplay},
};

} // namespace

void ConfigDialog::buildTransfersPage()
{
    QWidget *page = newPage();

    QGroupBox *options = addGroupBox(page, tr("Transfer Options"));
    auto *optionsColumn = new QVBoxLayout(options);
    // The shortcut letters marked with & on this page are e, t, m, f, l, i, s, d and n, no two
    // alike. A new field needs a letter of its own, because Qt does not activate a control
    // directly when two share a shortcut.
    optionsColumn->addWidget(newCheckBox(tr("Indicate transfer &errors unobtrusively"),
                                         ConfigKey::SilentTransferErrors, options));
    // The spin box is made before its row because both the buddy label and addFieldRow need it;
    // the label's shortcut then moves the focus into the box.
    QSpinBox *concurrency = newSpinBox(ConfigKey::FetchConcurrency, 0, 1000, 1, options);
    addFieldRow(optionsColumn, newBuddyLabel(tr("Limit &transfers to:"), concurrency, options),
                concurrency, tr("accounts at a time"), options);
    // Starts at 1 where the other spin boxes on this page pass 0: no message could keep to a limit
    // of zero recipients.
    QSpinBox *recipients = newSpinBox(ConfigKey::MaxSMTPRecipients, 1, 1000, 1, options);
    addFieldRow(optionsColumn, newBuddyLabel(tr("Don't send &mail messages to more than:"), recipients, options),
                recipients, tr("recipients at a time"), options);
    QSpinBox *articles = newSpinBox(ConfigKey::NewNewsgroupArticles, 0, 100000, 5, options);
    addFieldRow(optionsColumn,
                newBuddyLabel(tr("When &fetching a new newsgroup, fetch an initial:"), articles, options),
                articles, tr("articles"), options);

    QGroupBox *logging = addGroupBox(page, tr("Logging"));
    auto *loggingColumn = new QVBoxLayout(logging);
    loggingColumn->addWidget(newCheckBox(tr("Enable global &logging"), ConfigKey::EnableLogging, logging));
    loggingColumn->addWidget(newCheckBox(tr("&Include transfer logs in global log"),
                                         ConfigKey::GlobalLogIncludesFetchers, logging));
    loggingColumn->addWidget(newCheckBox(tr("En&sure log updates are saved to disk immediately (slow, not recommended)"),
                                         ConfigKey::FlushLogs, logging));
    // The numbers count Kbytes, so 1000000 is about one gigabyte.
    QSpinBox *mainLog = newSpinBox(ConfigKey::MainLogSize, 0, 1000000, 5, logging);
    addFieldRow(loggingColumn,
                newBuddyLabel(tr("&Do not allow global log to grow larger than:"), mainLog, logging),
                mainLog, tr("Kbytes"), logging);
    QSpinBox *transferLogs = newSpinBox(ConfigKey::TrimLogs, 0, 1000000, 5, logging);
    addFieldRow(loggingColumn,
                newBuddyLabel(tr("Do &not allow transfer logs to grow larger than:"), transferLogs, logging),
                transferLogs, tr("Kbytes"), logging);

    // 100 puts the page after Netiquette (80) and Confirmations (90) and before Advanced (120);
    // the gaps let a page be added between them without renumbering.
    addPage(page, tr("Transfers"), 100);
}

void ConfigDialog::buildAdvancedPage()
{
    QWidget *page = newPage();

    QGroupBox *proxy = addGroupBox(page, tr("Proxy Configuration"));
    auto *proxyRow = new QHBoxLayout(proxy);
    // Both fields exist before the first label, which needs its buddy. Qt's default tab order
    // follows creation, so the host comes before the port.
    QLineEdit *proxyHost = newLineEdit(ConfigKey::WebProxy, proxy);
    QLineEdit *proxyPort = newLineEdit(ConfigKey::WebProxyPort, proxy);
    proxyRow->addWidget(newBuddyLabel(tr("Use proxy &server for HTTP requests:"), proxyHost, proxy));
    // Stretch 3 here against 1 for the port shares out the width the labels leave: of 400 pixels
    // the host gets about 300 and the port about 100.
    proxyRow->addWidget(proxyHost, 3);
    proxyRow->addWidget(newBuddyLabel(tr("&Port:"), proxyPort, proxy));
    proxyRow->addWidget(proxyPort, 1);

    QGroupBox *directory = addGroupBox(page, tr("Default Directory"));
    auto *directoryRow = new QHBoxLayout(directory);
    defaultDirectoryField = newLineEdit(ConfigKey::DefaultDirectory, directory);
    // Blocks typing but not setText(), so the path can still be changed from code; the user's way
    // to change it is the button, whose click runs slotDefaultDirClicked.
    defaultDirectoryField->setReadOnly(true);
    auto *directoryButton = new QPushButton(tr("&Change..."), directory);
    directoryButton->setObjectName(QStringLiteral("DefaultDirectoryButton"));
    directoryRow->addWidget(new QLabel(tr("Default directory:"), directory));
    directoryRow->addWidget(defaultDirectoryField, 1);
    directoryRow->addWidget(directoryButton);
    connect(directoryButton, &QPushButton::clicked, this, &ConfigDialog::slotDefaultDirClicked);

    QGroupBox *advanced = addGroupBox(page, tr("Advanced Options"), true);
    auto *advancedColumn = new QVBoxLayout(advanced);
    // The list itself stays local, as the group box owns it. What outlives this method are
    // pointers to its rows, which stay valid only while the list keeps those rows.
    auto *list = new OptionsCheckList(advanced);
    list->setObjectName(QStringLiteral("AdvancedOptions"));
    for (const AdvancedItem &item : advancedItemTable) {
        // Finds the translation because the table marks its texts with this class's name as
        // context; under another context the text would stay in the source language.
        QString text = tr(item.text);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(appName());
        // Storing the key beside the row makes saving independent of table positions, so entries
        // can be reordered freely. The list is only appended to here, so the page must be built
        // once per dialog: a second run would add every key again.
        advancedItems.append({list->addCheckItem(text, Config::getBool(item.key)), item.key});
    }
    // Written only when it changed, after the new-mail notifier has been told.
    systemTrayItem = list->addCheckItem(tr("Indicate unread and queued mail in the system tray"),
                                        Config::getBool(ConfigKey::UseSystemTray));
    advancedColumn->addWidget(list);

    addPage(page, tr("Advanced"), 120);
}
