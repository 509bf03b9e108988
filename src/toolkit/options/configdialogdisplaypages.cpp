/*
 * Builds the Message Display, Window Display and Messages pages. Controls are first made with
 * their stored values and then connected, so that opening the dialog does not count as a change.
 * Settings that open windows have to follow report to slots of the dialog, and the signals for the
 * windows wait until Apply has written the keys. Where a check box governs another field, the
 * builder sets that field's enabled state once and a slot on the box is told of later clicks.
 */
#include "toolkit/options/configdialog.h"

#include "toolkit/colouredit.h"
#include "toolkit/fontedit.h"
#include "toolkit/sampleedit.h"
#include "toolkit/settings/config.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One colour setting in a table. The label is kept as untranslated text, marked with QT_TR_NOOP,
// and goes through tr() when the row is built. The tables are static and filled once, so a
// translated string in them would keep the language of the first use.
struct ColourRow
{
    const char *label;
    ConfigKey key;
};

} // namespace

// Keeps the reading font, the wrap controls and the printer font pair in members, so that code
// outside this builder can reach them. The colour fields are known here only while the page is
// built.
void ConfigDialog::buildMessageDisplayPage()
{
    QWidget *page = newPage();

    QGroupBox *display = addGroupBox(page, tr("Message Display"));
    auto *displayColumn = new QVBoxLayout(display);
    readFont = newFontEdit(ConfigKey::ReadFont, display);
    addFieldRow(displayColumn, newBuddyLabel(tr("&Default font:"), readFont, display), readFont,
                QString(), display);
    displayColumn->addWidget(newCheckBox(tr("Don't display &rich text (HTML) if plain text available"),
                                         ConfigKey::DisplayPlainText, display));
    displayColumn->addWidget(newCheckBox(tr("Don't display any &images in messages"),
                                         ConfigKey::DisableImageDisplay, display));
    displayColumn->addWidget(newCheckBox(tr("Don't display images that need &fetching"),
                                         ConfigKey::DisableImageFetches, display));
    readWrapText = newCheckBox(tr("Automatically &word wrap plain text at:"), ConfigKey::ReadWrapText, display);
    readWrapWidth = newSpinBox(ConfigKey::ReadWrapWidth, 1, 10000, 1, display);
    // The check box takes the place of the label, so text and number read as one sentence: wrap at
    // so many characters.
    addFieldRow(displayColumn, readWrapText, readWrapWidth, tr("characters"), display);
    connect(readFont, &FontEdit::fontChanged, this, &ConfigDialog::slotDisplaySettingsChanged);
    connect(readWrapText, &QCheckBox::toggled, this, &ConfigDialog::slotDisplaySettingsChanged);
    // valueChanged comes with each step of the arrows and, by default, while a number is being
    // typed, so one edit can run the slot several times. The slot has to be cheap and must not
    // mind being repeated.
    connect(readWrapWidth, &QSpinBox::valueChanged, this, &ConfigDialog::slotDisplaySettingsChanged);

    QGroupBox *colouring = addGroupBox(page, tr("Message Colouring"));
    auto *colouringColumn = new QVBoxLayout(colouring);
    QCheckBox *useColouring = newCheckBox(tr("Enable &colouring when displaying messages"),
                                          ConfigKey::ReadUseColouring, colouring);
    colouringColumn->addWidget(useColouring);
    connect(useColouring, &QCheckBox::toggled, this, &ConfigDialog::slotDisplaySettingsChanged);
    auto *colourGrid = new QGridLayout;
    colouringColumn->addLayout(colourGrid);
    static const ColourRow readColours[] = {
        {QT_TR_NOOP("&Text colour:"), ConfigKey::ReadColourFG},
        {QT_TR_NOOP("&Background colour:"), ConfigKey::ReadColourBG},
        {QT_TR_NOOP("&URL colour:"), ConfigKey::ReadColourURL},
        {QT_TR_NOOP("&Signature colour:"), ConfigKey::ReadColourSig},
        {QT_TR_NOOP("First level &quoting:"), ConfigKey::ReadColourQ1},
        {QT_TR_NOOP("S&econd level quoting:"), ConfigKey::ReadColourQ2},
        {QT_TR_NOOP("T&hird level quoting:"), ConfigKey::ReadColourQ3},
        {QT_TR_NOOP("F&ourth level quoting:"), ConfigKey::ReadColourQ4},
    };
    int cell = 0;
    for (const ColourRow &row : readColours) {
        ColourEdit *field = newColourEdit(row.key, colouring);
        // Two label and field pairs share a grid row. Cell 5, for example, lands in row 5 / 2 = 2,
        // with its label in column (5 % 2) * 2 = 2 and its field in column 3. The eight colours
        // fill four rows.
        colourGrid->addWidget(newBuddyLabel(tr(row.label), field, colouring), cell / 2, (cell % 2) * 2);
        colourGrid->addWidget(field, cell / 2, (cell % 2) * 2 + 1);
        connect(field, &ColourEdit::colourChanged, this, &ConfigDialog::slotDisplaySettingsChanged);
        ++cell;
    }
    // Columns 1 and 3 hold the fields; equal stretch keeps both halves growing alike while the
    // labels stay narrow.
    colourGrid->setColumnStretch(1, 1);
    colourGrid->setColumnStretch(3, 1);

    // Printing reads its keys when it prints, so nothing here refreshes any window.
    QGroupBox *printing = addGroupBox(page, tr("Printing"));
    auto *printingColumn = new QVBoxLayout(printing);
    overridePrinterFont = newCheckBox(tr("Use &alternative font when printing:"),
                                      ConfigKey::OverridePrinterFont, printing);
    printingColumn->addWidget(overridePrinterFont);
    printerFont = newFontEdit(ConfigKey::PrinterFont, printing);
    // The clicked signal comes from the user and not from setChecked(), so the state at opening
    // has to be set here.
    printerFont->setEnabled(overridePrinterFont->isChecked());
    // No label is passed: the check box above already says what the font is for.
    addFieldRow(printingColumn, nullptr, printerFont, QString(), printing);
    FontEdit *headerFont = newFontEdit(ConfigKey::PrinterHeaderFont, printing);
    addFieldRow(printingColumn, newBuddyLabel(tr("Message header fo&nt:"), headerFont, printing),
                headerFont, QString(), printing);
    printingColumn->addWidget(newCheckBox(tr("Enable co&louring when printing"),
                                          ConfigKey::PrintUseColouring, printing));
    connect(overridePrinterFont, &QCheckBox::clicked, this, &ConfigDialog::slotOverridePrinterFontClicked);

    addPage(page, tr("Message Display"), 10);
}

// Both window layout boxes and the custom font controls are kept in members because their slots
// need them after the page is built. The boxes are connected through clicked, so a slot may call
// setChecked() on another box without setting off that box's slot in turn.
void ConfigDialog::buildWindowDisplayPage()
{
    QWidget *page = newPage();

    QGroupBox *windows = addGroupBox(page, tr("Window Display"));
    auto *column = new QVBoxLayout(windows);
    separateWindows = newCheckBox(tr("Use &separate windows for group hierarchy, group viewers and messages"),
                                  ConfigKey::SeparateWindows, windows);
    disableMessagePane = newCheckBox(tr("Use a separate window for &messages only"),
                                     ConfigKey::DisableMessagePane, windows);
    column->addWidget(separateWindows);
    column->addWidget(disableMessagePane);
    column->addWidget(newCheckBox(tr("Automatically &close group and message windows when another is opened"),
                                  ConfigKey::AutoCloseWindows, windows));
    column->addWidget(newCheckBox(tr("Close the message window when there are &no more unread messages in the current group"),
                                  ConfigKey::CloseAtGroupEnd, windows));
    overrideSystemFont = newCheckBox(tr("&Use a custom font"), ConfigKey::OverrideSystemFont, windows);
    column->addWidget(overrideSystemFont);
    appFontField = newFontEdit(ConfigKey::AppFont, windows);
    // The font can be edited only while the custom font is ticked, starting from the stored
    // setting.
    appFontField->setEnabled(overrideSystemFont->isChecked());
    addFieldRow(column, newBuddyLabel(tr("&Font:"), appFontField, windows), appFontField, QString(), windows);
    connect(separateWindows, &QCheckBox::clicked, this, &ConfigDialog::slotSeparateWindows);
    connect(disableMessagePane, &QCheckBox::clicked, this, &ConfigDialog::slotDisableMessagePane);
    connect(overrideSystemFont, &QCheckBox::clicked, this, &ConfigDialog::slotOverrideSystemFontClicked);
    // Separate from the check box's own slot: picking another font is a change even when the tick
    // stays as it was.
    connect(appFontField, &FontEdit::fontChanged, this, &ConfigDialog::slotMainWindowSettingsChanged);

    QGroupBox *colours = addGroupBox(page, tr("Window Colours"));
    auto *grid = new QGridLayout(colours);
    static const ColourRow windowColours[] = {
        {QT_TR_NOOP("Group &hierarchy background:"), ConfigKey::GListColourBG},
        {QT_TR_NOOP("Group &viewer background:"), ConfigKey::GViewColourBG},
        {QT_TR_NOOP("&Send window foreground:"), ConfigKey::SendColourFG},
        {QT_TR_NOOP("Send window &background:"), ConfigKey::SendColourBG},
        {QT_TR_NOOP("&Grouping bar foreground:"), ConfigKey::GroupingColourFG},
        {QT_TR_NOOP("G&rouping bar background:"), ConfigKey::GroupingColourBG},
        {QT_TR_NOOP("&Text foreground:"), ConfigKey::WindowTextColour},
    };
    int cell = 0;
    for (const ColourRow &row : windowColours) {
        ColourEdit *field = newColourEdit(row.key, colours);
        // Same two-pair layout as the message colours. There are seven entries here, so the last
        // one, cell 6, sits in row 3, columns 0 and 1, and the right half of that row stays empty.
        grid->addWidget(newBuddyLabel(tr(row.label), field, colours), cell / 2, (cell % 2) * 2);
        grid->addWidget(field, cell / 2, (cell % 2) * 2 + 1);
        // The colour for read messages on the Groups page reports to this same slot.
        connect(field, &ColourEdit::colourChanged, this, &ConfigDialog::slotWindowColoursChanged);
        ++cell;
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    addPage(page, tr("Window Display"), 20);
}

// The sound field and the read receipt buttons are made here without a key helper. They are kept
// in members, and writeControls() has a separate step for each; another control made this way
// would need one too.
void ConfigDialog::buildMessagesPage()
{
    QWidget *page = newPage();

    QGroupBox *arrivals = addGroupBox(page, tr("New Arrivals"));
    auto *arrivalsColumn = new QVBoxLayout(arrivals);
    arrivalsColumn->addWidget(newCheckBox(tr("&Flag messages if sender indicates them to be important"),
                                          ConfigKey::FlagImportantMessages, arrivals));
    arrivalsColumn->addWidget(newCheckBox(tr("Show &me new messages when they arrive"),
                                          ConfigKey::AnnounceNewArrivals, arrivals));
    chimeNewMail = newCheckBox(tr("&Play sounds when new messages arrive"), ConfigKey::ChimeNewMail, arrivals);
    arrivalsColumn->addWidget(chimeNewMail);
    newMailSample = new SampleEdit(Config::getString(ConfigKey::NewMailSample), arrivals);
    // Named after the key's stored name, since no helper does it for this field. Code that looks
    // the widget up by object name depends on it.
    newMailSample->setObjectName(QLatin1String(configKeyInfo(ConfigKey::NewMailSample).storedName));
    // The sound can be chosen only while sounds are switched on; later clicks on the box go to
    // slotChimeNewMailClicked().
    newMailSample->setEnabled(chimeNewMail->isChecked());
    addFieldRow(arrivalsColumn, newBuddyLabel(tr("Default &sound:"), newMailSample, arrivals),
                newMailSample, QString(), arrivals);
    connect(chimeNewMail, &QCheckBox::clicked, this, &ConfigDialog::slotChimeNewMailClicked);

    QGroupBox *attachments = addGroupBox(page, tr("Attachments"));
    auto *attachmentsColumn = new QVBoxLayout(attachments);
    QLineEdit *safeExtensions = newLineEdit(ConfigKey::SafeExtensions, attachments);
    auto *row = new QHBoxLayout;
    row->addWidget(newBuddyLabel(tr("Safe attachment file e&xtensions:"), safeExtensions, attachments));
    // The edit takes the spare width, as a list of extensions can be long.
    row->addWidget(safeExtensions, 1);
    attachmentsColumn->addLayout(row);

    QGroupBox *waste = addGroupBox(page, tr("Waste Basket"));
    auto *wasteColumn = new QVBoxLayout(waste);
    wasteColumn->addWidget(newCheckBox(tr("Mo&ve deleted messages to the waste basket"),
                                       ConfigKey::UseWasteBasket, waste));
    wasteColumn->addWidget(newCheckBox(tr("Use waste basket for deleted &news"),
                                       ConfigKey::UseWasteBasketForNews, waste));
    wasteColumn->addWidget(newCheckBox(tr("Mark &deleted messages as read and unflagged"),
                                       ConfigKey::MarkWasteAsRead, waste));

    QGroupBox *receipts = addGroupBox(page, tr("Read Receipts"));
    auto *receiptsColumn = new QVBoxLayout(receipts);
    readReceipts = new QButtonGroup(receipts);
    readReceipts->setExclusive(true);
    // The position of a text is the number saved for it: 0 never, 1 ask, 2 always. Reordering the
    // texts would change what existing settings mean, and another choice needs the loop limit
    // below raised as well.
    const QString receiptTexts[] = {
        tr("N&ever send read receipts if requested by other people"),
        tr("&Ask me whenever a read receipt is requested"),
        tr("Al&ways send read receipts when requested"),
    };
    const int stored = Config::getInt(ConfigKey::SendReadReceipts);
    for (int value = 0; value < 3; ++value) {
        auto *button = new QRadioButton(receiptTexts[value], receipts);
        button->setObjectName(QStringLiteral("SendReadReceipts%1").arg(value));
        // The id given here is what checkedId() returns on Apply, so it must equal the stored
        // value. The default id would be a negative number, which Apply takes for no choice.
        readReceipts->addButton(button, value);
        // With 1 stored, the second button is checked. With 7 stored, none is, checkedId() gives
        // -1 and Apply leaves the 7 in place.
        button->setChecked(value == stored);
        receiptsColumn->addWidget(button);
    }
    receiptsColumn->addWidget(newCheckBox(tr("Always re&quest read receipts when I send a message"),
                                          ConfigKey::ReceiptsByDefault, receipts));

    addPage(page, tr("Messages"), 40);
}
