/*
 * Builds the Message Editor, Sending Messages and Encryption and Signing pages. Each builder makes
 * a page, fills its group boxes with controls that show the stored settings, and hands the page to
 * addPage() once it is complete. Controls made by the new...() helpers are given their ConfigKey
 * there. The automatic saving pair, the character set and the dictionary language have no such
 * helper: their state is kept in members of the dialog, and Apply writes them one by one.
 */
#include "toolkit/options/configdialog.h"

#include "toolkit/fontedit.h"
#include "toolkit/options/optionsports.h"
#include "toolkit/settings/config.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A read-only line edit showing the dialog's choice, with the button that changes it.
QPushButton *addChoiceRow(QGridLayout *grid, int row, QLabel *label, QLineEdit *display,
                          const QString &buttonText, QWidget *parent)
{
    display->setReadOnly(true);
    auto *button = new QPushButton(buttonText, parent);
    grid->addWidget(label, row, 0);
    grid->addWidget(display, row, 1);
    grid->addWidget(button, row, 2);
    // The buddy is the button and not the read-only display, so a shortcut letter in the label
    // would lead to the control that can change the choice.
    label->setBuddy(button);
    return button;
}

} // namespace

// Shows characterSet and dictionaryLanguage, so both members must hold their starting values
// before this runs. It reads them but does not load them from Config.
void ConfigDialog::buildMessageEditorPage()
{
    QWidget *page = newPage();

    QGroupBox *format = addGroupBox(page, tr("Compose Format"));
    auto *formatColumn = new QVBoxLayout(format);
    FontEdit *sendFont = newFontEdit(ConfigKey::SendFont, format);
    addFieldRow(formatColumn, newBuddyLabel(tr("Default &font:"), sendFont, format), sendFont,
                QString(), format);
    auto *charsetGrid = new QGridLayout;
    formatColumn->addLayout(charsetGrid);
    // The field shows only a name. What Apply stores is the characterSet member, so code that
    // changes the choice has to update both, or the display and the saved value drift apart.
    characterSetName = new QLineEdit(charsetChoices()->charsetName(characterSet), format);
    characterSetName->setObjectName(QStringLiteral("CharacterSet"));
    QPushButton *charsetButton = addChoiceRow(charsetGrid, 0, new QLabel(tr("Default character set:"), format),
                                              characterSetName, tr("&Change..."), format);
    charsetButton->setObjectName(QStringLiteral("CharacterSetButton"));
    formatColumn->addWidget(newCheckBox(tr("Use rich text (HTML) for sending &mail"),
                                        ConfigKey::SendRichTextMail, format));
    formatColumn->addWidget(newCheckBox(tr("Use rich text (HTML) for sending &news"),
                                        ConfigKey::SendRichTextNews, format));
    formatColumn->addWidget(newCheckBox(tr("Automatically &word wrap text"), ConfigKey::SendWrapText, format));
    QSpinBox *wrapWidth = newSpinBox(ConfigKey::SendWrapWidth, 1, 10000, 1, format);
    addFieldRow(formatColumn, newBuddyLabel(tr("Wrap text &at:"), wrapWidth, format), wrapWidth,
                tr("characters"), format);
    // The display cannot be typed into, so this button is the way to another character set on this
    // page.
    connect(charsetButton, &QPushButton::clicked, this, &ConfigDialog::slotCharSetButtonPressed);

    QGroupBox *quoting = addGroupBox(page, tr("Message Quoting"));
    auto *quotingColumn = new QVBoxLayout(quoting);
    quotingColumn->addWidget(newCheckBox(tr("&Enable quoting of original message in replies"),
                                         ConfigKey::QuoteText, quoting));
    quotingColumn->addWidget(newCheckBox(tr("&Quote signatures"), ConfigKey::QuoteSigs, quoting));
    quotingColumn->addWidget(newCheckBox(tr("W&rap quoted text"), ConfigKey::AutoWrapCompose, quoting));
    quotingColumn->addWidget(newCheckBox(tr("Spell chec&k quoted text"), ConfigKey::SpellCheckQuotedText, quoting));
    auto *quoteGrid = new QGridLayout;
    quotingColumn->addLayout(quoteGrid);
    // QT_TR_NOOP only marks the text for the translation tools; the lookup is the tr(text.label)
    // in the loop. A label added without the mark would not be collected and would stay
    // untranslated.
    const struct
    {
        const char *label;
        ConfigKey key;
    } quoteTexts[] = {
        {QT_TR_NOOP("Prefi&x each quoted line with:"), ConfigKey::QuotePrefix},
        {QT_TR_NOOP("Precede personal replies with a&ttribution:"), ConfigKey::AttributionTextPersonal},
        {QT_TR_NOOP("Precede group replies with attri&bution:"), ConfigKey::AttributionText},
    };
    int row = 0;
    for (const auto &text : quoteTexts) {
        QLineEdit *edit = newLineEdit(text.key, quoting);
        // The label comes after the edit because it needs the edit as its buddy: the letter after
        // & then puts the cursor into that field.
        quoteGrid->addWidget(newBuddyLabel(tr(text.label), edit, quoting), row, 0);
        quoteGrid->addWidget(edit, row, 1);
        ++row;
    }

    QGroupBox *options = addGroupBox(page, tr("Options"));
    auto *optionsColumn = new QVBoxLayout(options);
    const int interval = Config::getInt(ConfigKey::SendAutoSaveInterval);
    autoSave = new QCheckBox(tr("Automatically save a &draft of edited messages every:"), options);
    autoSave->setObjectName(QStringLiteral("SendAutoSaveIntervalCheck"));
    // A stored 0 means off: the box is unticked and the interval disabled. A stored 300 gives a
    // ticked box and an enabled 300. Apply turns the disabled state back into 0.
    autoSave->setChecked(interval != 0);
    autoSaveInterval = new QSpinBox(options);
    autoSaveInterval->setObjectName(QStringLiteral("SendAutoSaveInterval"));
    // The range must come before the value. A new QSpinBox stops at 99, so a stored 300 would be
    // cut to 99 if the value were set first. With this range a stored 0 shows as 1, which does no
    // harm while the box is disabled.
    autoSaveInterval->setRange(1, 10000);
    autoSaveInterval->setValue(interval);
    autoSaveInterval->setEnabled(interval != 0);
    addFieldRow(optionsColumn, autoSave, autoSaveInterval, tr("seconds"), options);
    // Connected after the tick is set, so filling in the page does not run the slot.
    connect(autoSave, &QCheckBox::toggled, this, &ConfigDialog::slotAutoSaveClicked);
    auto *languageGrid = new QGridLayout;
    optionsColumn->addLayout(languageGrid);
    // As with the character set, this is only the name. Apply compares the dictionaryLanguage
    // member with the stored value and sends its signal when the two differ.
    dictionaryName = new QLineEdit(languageChoices()->dictionaryLanguageName(dictionaryLanguage),
                                   options);
    dictionaryName->setObjectName(QStringLiteral("DictionaryLanguage"));
    QPushButton *languageButton = addChoiceRow(languageGrid, 0,
                                               new QLabel(tr("Language to use for spell checking:"), options),
                                               dictionaryName, tr("C&hange..."), options);
    languageButton->setObjectName(QStringLiteral("DictionaryLanguageButton"));
    connect(languageButton, &QPushButton::clicked, this, &ConfigDialog::slotLanguageButtonPressed);

    addPage(page, tr("Message Editor"), 50);
}

// Offers the choices for sent messages and, in two separate groups, the attachment encodings for
// mail and for news. The check boxes appear in the order of the table.
void ConfigDialog::buildSendingPage()
{
    QWidget *page = newPage();

    QGroupBox *send = addGroupBox(page, tr("Send Options"));
    auto *column = new QVBoxLayout(send);
    const struct
    {
        const char *text;
        ConfigKey key;
    } sendChecks[] = {
        {QT_TR_NOOP("Automatically &transfer messages when sent"), ConfigKey::AutoSend},
        {QT_TR_NOOP("When replying, automatically &add addresses to the address book"), ConfigKey::AutoAddAddresses},
        {QT_TR_NOOP("Automatically unfla&g messages when a reply is sent"), ConfigKey::UnflagOnReply},
        {QT_TR_NOOP("&Keep copies of sent mail"), ConfigKey::KeepSentMail},
        {QT_TR_NOOP("Keep copies of sent &news"), ConfigKey::KeepSentNews},
        {QT_TR_NOOP("Keep copies of &bounced mail"), ConfigKey::KeepBouncedMail},
        {QT_TR_NOOP("Mark sent messages as &read"), ConfigKey::MarkReadOnSend},
        {QT_TR_NOOP("Mark &filed copies of sent messages as read"), ConfigKey::MarkReadOnSendFile},
    };
    for (const auto &check : sendChecks)
        column->addWidget(newCheckBox(tr(check.text), check.key, send));

    // Each button shows its own key; should the file hold two of a group true, the exclusive
    // group keeps the later one and Apply writes the others false.
    QGroupBox *mail = addGroupBox(page, tr("Default Encoding for Mail Attachments"));
    auto *mailColumn = new QVBoxLayout(mail);
    // Mail and news have a button group of their own, so picking an encoding for one leaves the
    // other alone. The group is made before its buttons because newRadioButton() takes it as an
    // argument.
    auto *mailGroup = new QButtonGroup(mail);
    mailColumn->addWidget(newRadioButton(tr("&MIME"), ConfigKey::UseMIMEForMail, mailGroup, mail));
    mailColumn->addWidget(newRadioButton(tr("&UUCode"), ConfigKey::UseUUCodeForMail, mailGroup, mail));

    QGroupBox *news = addGroupBox(page, tr("Default Encoding for News Attachments"));
    auto *newsColumn = new QVBoxLayout(news);
    auto *newsGroup = new QButtonGroup(news);
    newsColumn->addWidget(newRadioButton(tr("M&IME"), ConfigKey::UseMIMEForNews, newsGroup, news));
    newsColumn->addWidget(newRadioButton(tr("UU&Code"), ConfigKey::UseUUCodeForNews, newsGroup, news));
    newsColumn->addWidget(newRadioButton(tr("&YEnc"), ConfigKey::UseYEncForNews, newsGroup, news));

    addPage(page, tr("Sending Messages"), 60);
}

// Unlike the editor page, this one sets no member and connects no slot itself, so what a control
// shows and saves hangs on the key given to its helper.
void ConfigDialog::buildEncryptionPage()
{
    QWidget *page = newPage();

    QGroupBox *box = addGroupBox(page, tr("Encryption and Signing"));
    auto *column = new QVBoxLayout(box);
    const struct
    {
        const char *text;
        ConfigKey key;
    } pgpChecks[] = {
        {QT_TR_NOOP("&Sign all private correspondence"), ConfigKey::SignPrivateByDefault},
        {QT_TR_NOOP("Sign all messages sent to &public forums"), ConfigKey::SignPublicByDefault},
        {QT_TR_NOOP("&Encrypt all private correspondence"), ConfigKey::EncryptByDefault},
        {QT_TR_NOOP("Automatically &verify signed messages"), ConfigKey::VerifySigs},
        {QT_TR_NOOP("&Trust that all keys belong to their claimed owners"), ConfigKey::AlwaysTrust},
        {QT_TR_NOOP("&Download public keys automatically"), ConfigKey::DownloadKeys},
        {QT_TR_NOOP("&Log output from GnuPG"), ConfigKey::LogGnuPGOutput},
    };
    for (const auto &check : pgpChecks)
        column->addWidget(newCheckBox(tr(check.text), check.key, box));
    // Here 0 is a value the user can pick in the box itself. The automatic saving interval
    // differs: its box starts at 1 and a check box stands for 0.
    QSpinBox *remember = newSpinBox(ConfigKey::RememberPassphrases, 0, 10000, 1, box);
    addFieldRow(column, newBuddyLabel(tr("&Remember passphrases for:"), remember, box), remember,
                tr("minutes"), box);
    QLineEdit *keyServer = newLineEdit(ConfigKey::KeyServer, box);
    auto *row = new QHBoxLayout;
    row->addWidget(newBuddyLabel(tr("Use &key server:"), keyServer, box));
    // The stretch of 1 gives the spare width to the edit; the label keeps its natural size.
    row->addWidget(keyServer, 1);
    column->addLayout(row);

    addPage(page, tr("Encryption and Signing"), 70);
}
