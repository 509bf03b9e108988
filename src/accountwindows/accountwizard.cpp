// The account wizard's pages, the pages it visits and the rules of its Next button.
#include "accountwindows/accountwizard_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "compose/identity.h"
#include "compose/identitynotifier.h"
#include "compose/identitywizard.h"
#include "toolkit/fieldpixmap.h"
#include "toolkit/identityedit.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/pathhelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Where "Change..." starts: the default directory at first, then the last file's directory.
QString &wizardFileDirectory()
{
    // Static, so the directory outlives a single wizard and the next one in the same run starts
    // browsing there. Callers get a reference and write to it in place.
    static QString directory;
    return directory;
}

// Gives the page its layout and explanation and returns the layout, so that a builder can append
// its fields below. The builders finish with a stretch, which keeps the content at the top of the
// page.
QVBoxLayout *pageBox(QWizardPage *page, const QString &explanation)
{
    auto *box = new QVBoxLayout(page);
    box->setSpacing(8);
    auto *label = new QLabel(explanation);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    box->addWidget(label);
    return box;
}

QLabel *wrappedText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

QLineEdit *wizardPasswordLine()
{
    auto *edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// The cases are spelled out with no default, so a compiler can warn when a new account type is not
// handled here. Types without a host of their own in the list get the POP example; for Batch it is
// not seen, as appropriate() skips the server page.
QString exampleHostFor(AccountType type)
{
    switch (type) {
    case AccountType::OfflineIMAP:
    case AccountType::OnlineIMAP:
        return QStringLiteral("imap.example.com");
    case AccountType::News:
        return QStringLiteral("news.example.com");
    case AccountType::SMTP:
        return QStringLiteral("smtp.example.com");
    case AccountType::None:
    case AccountType::POP3:
    case AccountType::Batch:
        break;
    }
    return QStringLiteral("pop.example.com");
}

} // namespace

AccountWizardPage::AccountWizardPage(const QString &title)
{
    setTitle(title);
}

// The start type only preselects the radio buttons; the user can still change it on the type
// pages. It also seeds the type member, which accountType() falls back on while no button gives an
// answer. Pages are built first, because the lines that check buttons and make connections use the
// widgets created there.
AccountWizard::AccountWizard(AccountType startType, QWidget *parent)
    : QWizard(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , port(defaultPort(startType, false, true))
    , type(startType)
{
    setModal(true);
    setWindowTitle(tr("New Account Wizard"));
    setOption(QWizard::HaveHelpButton, false);
    setOption(QWizard::NoBackButtonOnStartPage, true);
    buildPages();
    // Each page is registered under its PageId value, so an id from QWizard also indexes the pages
    // array, and nextId() can step through pages by counting up. QWizard takes ownership of the
    // pages here.
    for (int id = 0; id < PageCount; ++id)
        setPage(id, pages[id]);
    setStartId(IntroductionPage);

    // Four types share the one "receiving" button; the button on the incoming type page tells them
    // apart. Starting with OnlineIMAP, for example, checks receivingRadio here and onlineImapRadio
    // below. AccountType::None checks nothing.
    const bool receiving = startType == AccountType::POP3 || startType == AccountType::OfflineIMAP
        || startType == AccountType::OnlineIMAP || startType == AccountType::Batch;
    receivingRadio->setChecked(receiving);
    smtpRadio->setChecked(startType == AccountType::SMTP);
    newsRadio->setChecked(startType == AccountType::News);
    // Null for SMTP, News and None, which have no button on the incoming type page.
    if (QRadioButton *kind = incomingButton(startType))
        kind->setChecked(true);

    connect(hostEdit, &QLineEdit::textChanged, this, &AccountWizard::slotHostNameChanged);
    connect(fileEdit, &QLineEdit::textChanged, this, &AccountWizard::slotFileNameChanged);
    connect(fileChange, &QPushButton::clicked, this, &AccountWizard::slotFileChangeClicked);
    connect(needLoginCheck, &QCheckBox::toggled, this, &AccountWizard::slotNeedLoginToggled);
    connect(passwordEdit, &QLineEdit::textChanged, this, &AccountWizard::slotPasswordChanged);
    connect(confirmEdit, &QLineEdit::textChanged, this, &AccountWizard::slotPasswordChanged);
    connect(createIdentity, &QPushButton::clicked, this, &AccountWizard::slotCreateIdentity);
    // QWizard calls initializePage() when a page is reached with Next but not with Back, so the
    // focus and button updates hang on this signal, which comes in both cases.
    connect(this, &QWizard::currentIdChanged, this, &AccountWizard::pageShown);
    // A chosen identity removed meanwhile reads as none.
    connect(&identityNotifier(), &IdentityNotifier::removed, this, [this](Identity *identity) {
        if (identityEdit->identity() == identity)
            identityEdit->setIdentity(nullptr);
    });
    // The box starts unticked, so no toggled signal has been sent yet. Calling the slot by hand
    // puts the login fields in the matching disabled state.
    slotNeedLoginToggled(false);
}

// Creates the page objects before the builders run, since each builder lays its widgets out on
// pages[...]. The titles must stay in the order of PageId: index 4, for example, is both "File
// Name" and FileNamePage.
void AccountWizard::buildPages()
{
    const QString titles[PageCount] = {
        tr("Introduction"), tr("Account Type"),  tr("Incoming Mail Account Type"),
        tr("Server Name"),  tr("File Name"),     tr("Login Details"),
        tr("Folder Location"), tr("Default Identity"), tr("Finish")};
    for (int id = 0; id < PageCount; ++id)
        pages[id] = new AccountWizardPage(titles[id]);

    buildIntroductionPage();
    buildAccountTypePage();
    buildIncomingTypePage();
    buildServerNamePage();
    buildFileNamePage();
    buildLoginDetailsPage();
    buildFolderLocationPage();
    buildDefaultIdentityPage();
    buildFinishPage();

    // The tests read the fields each time QWizard asks whether the page is complete, so they need
    // no copy of the text. A page without a test counts as complete.
    pages[ServerNamePage]->setCompleteTest([this] { return !hostEdit->text().isEmpty(); });
    pages[FileNamePage]->setCompleteTest([this] { return !fileEdit->text().isEmpty(); });
    // Two empty passwords match, so the page lets the user go on when no login is needed.
    pages[LoginDetailsPage]->setCompleteTest(
        [this] { return passwordEdit->text() == confirmEdit->text(); });
}

void AccountWizard::buildIntroductionPage()
{
    // One arg() call fills both places, because QString::arg replaces each occurrence of the
    // lowest numbered marker.
    pageBox(pages[IntroductionPage],
            tr("This wizard will take you through the steps of creating an account.\n\n"
               "An account tells %1 where to fetch your mail or news from, or where to send "
               "the mail you write: a mail server, a news server or a batch file of messages. "
               "You can set up as many accounts as you need, and %1 keeps each one's "
               "messages apart.\n\nClick Next to begin.")
                .arg(appName()))
        ->addStretch();
}

void AccountWizard::buildAccountTypePage()
{
    QVBoxLayout *box = pageBox(pages[AccountTypePage],
                               tr("What type of account is this (i.e. mail or news)?\n\n"
                                  "Mail you receive and mail you send are set up as separate "
                                  "accounts."));
    auto *typeGroup = new QGroupBox(tr("Account Type"));
    auto *typeBox = new QVBoxLayout(typeGroup);
    receivingRadio = new QRadioButton(tr("&Receiving mail (POP3, IMAP or Batch file)"));
    smtpRadio = new QRadioButton(tr("&Sending mail (SMTP)"));
    newsRadio = new QRadioButton(tr("Sending and receiving &news (NNTP)"));
    // The group makes the three buttons exclusive, which accountType() relies on. It is a child of
    // the wizard, while the buttons belong to the group box through its layout.
    auto *typeButtons = new QButtonGroup(this);
    for (QRadioButton *button : {receivingRadio, smtpRadio, newsRadio}) {
        typeButtons->addButton(button);
        typeBox->addWidget(button);
    }
    box->addWidget(typeGroup);
    box->addStretch();
}

void AccountWizard::buildIncomingTypePage()
{
    QVBoxLayout *box = pageBox(
        pages[IncomingTypePage],
        tr("What type of mail account is this?\n\n"
           "POP3 fetches your mail into folders on this computer. Online IMAP works on "
           "all the folders kept on the server; offline IMAP fetches the server's "
           "inbox like POP3 does. A batch file is a file of messages on this "
           "computer."));
    auto *kindGroup = new QGroupBox(tr("Incoming Mail Account Type"));
    auto *kindBox = new QVBoxLayout(kindGroup);
    pop3Radio = new QRadioButton(tr("&POP3 (Offline)"));
    onlineImapRadio = new QRadioButton(tr("&IMAP (Online, All folders)"));
    offlineImapRadio = new QRadioButton(tr("IMAP (&Offline, Inbox only)"));
    batchRadio = new QRadioButton(tr("Batch &file (Local)"));
    // A group of its own, separate from the three main types, so that the choice of incoming kind
    // stays checked while the user switches to sending or news and back.
    auto *kindButtons = new QButtonGroup(this);
    for (QRadioButton *button : {pop3Radio, onlineImapRadio, offlineImapRadio, batchRadio}) {
        kindButtons->addButton(button);
        kindBox->addWidget(button);
    }
    box->addWidget(kindGroup);
    box->addStretch();
}

void AccountWizard::buildServerNamePage()
{
    QVBoxLayout *box = pageBox(
        pages[ServerNamePage],
        tr("What is the remote server's host name for this account?\n\n"
           "Your provider or administrator gives you this name. A port other than "
           "the usual one follows the name after a colon."));
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    auto *hostLabel = new QLabel(tr("&Host name:"));
    hostEdit = new QLineEdit;
    hostLabel->setBuddy(hostEdit);
    grid->addWidget(hostLabel, 0, 0);
    grid->addWidget(hostEdit, 0, 1);
    // Left empty here; showPage() fills it each time the page is reached with Next, because the
    // example depends on the type chosen by then.
    exampleHost = new QLabel;
    grid->addWidget(exampleHost, 1, 1);
    box->addLayout(grid);
    box->addWidget(wrappedText(
        tr("Some servers require you to make secure connections using SSL/TLS. Tick the box "
           "below if yours does, or if you want your mail and password kept from anyone "
           "listening on the network.")));
    // The answer also counts on the Finish page, where it helps to pick the default port when the
    // host name carries none.
    sslCheck = new QCheckBox(tr("I need to use &SSL/TLS encryption when connecting to this server"));
    box->addWidget(sslCheck);
    box->addStretch();
}

void AccountWizard::buildFileNamePage()
{
    QVBoxLayout *box = pageBox(
        pages[FileNamePage],
        tr("Where is your mail stored?\n\n"
           "Give the batch file that holds your messages. Each transfer imports the "
           "messages in it, and the file's contents are deleted once they have been "
           "imported."));
    auto *fileLine = new QHBoxLayout;
    fileLine->setSpacing(6);
    auto *fileLabel = new QLabel(tr("&File name:"));
    // The path can be typed or picked with "Change...". Either way textChanged fires and the
    // page's test runs again, so Next needs some text but not an existing file.
    fileEdit = new QLineEdit;
    fileLabel->setBuddy(fileEdit);
    fileChange = new QPushButton(tr("Change..."));
    fileLine->addWidget(fileLabel);
    fileLine->addWidget(fileEdit);
    fileLine->addWidget(fileChange);
    box->addLayout(fileLine);
    box->addStretch();
}

void AccountWizard::buildLoginDetailsPage()
{
    QVBoxLayout *box = pageBox(
        pages[LoginDetailsPage],
        tr("What are your login details for this account?\n\n"
           "Most servers ask for a user name and password. Leave the box unticked "
           "for a server that lets anyone in."));
    needLoginCheck = new QCheckBox(tr("I need to log in to this account"));
    box->addWidget(needLoginCheck);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    userEdit = new QLineEdit;
    passwordEdit = wizardPasswordLine();
    confirmEdit = wizardPasswordLine();
    // Pairing each caption with its field keeps the shortcut key, the label and the field on the
    // same row; a new field needs only one more entry here.
    const QList<QPair<QString, QLineEdit *>> rows = {{tr("&User name:"), userEdit},
                                                     {tr("&Password:"), passwordEdit},
                                                     {tr("Confir&m password:"), confirmEdit}};
    for (int row = 0; row < rows.size(); ++row) {
        auto *label = new QLabel(rows[row].first);
        label->setBuddy(rows[row].second);
        grid->addWidget(label, row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }
    box->addLayout(grid);
    askLoginCheck = new QCheckBox(tr("&Ask for login details whenever a fetch occurs"));
    box->addWidget(askLoginCheck);
    box->addStretch();
}

void AccountWizard::buildFolderLocationPage()
{
    QVBoxLayout *box = pageBox(
        pages[FolderLocationPage],
        tr("Where are your folders stored?\n\n"
           "Some servers keep your folders under one folder, often \"INBOX\" or "
           "\"mail\". Give it here to list only the folders beneath it, or leave the "
           "field empty to list them all."));
    auto *prefixLine = new QHBoxLayout;
    auto *prefixLabel = new QLabel(tr("&Restrict folder listing to hierarchy:"));
    // Has no complete test, since an empty prefix is a valid answer. The page is visited for
    // online IMAP only.
    prefixEdit = new QLineEdit;
    prefixLabel->setBuddy(prefixEdit);
    prefixLine->addWidget(prefixLabel);
    prefixLine->addWidget(prefixEdit);
    box->addLayout(prefixLine);
    box->addStretch();
}

void AccountWizard::buildDefaultIdentityPage()
{
    QVBoxLayout *box = pageBox(pages[DefaultIdentityPage],
                               tr("Which identity will you use most often with this account?\n\n"
                                  "Replies to messages fetched by this account are sent with it."));
    auto *identityLine = new QHBoxLayout;
    auto *identityLabel = new QLabel(tr("&Identity:"));
    // No identity is a valid choice: showPage() then leaves the summary row empty, and the page
    // has no complete test.
    identityEdit = new IdentityEdit(true, nullptr);
    identityLabel->setBuddy(identityEdit);
    identityLine->addWidget(identityLabel);
    identityLine->addWidget(identityEdit, 1);
    box->addLayout(identityLine);
    box->addWidget(wrappedText(tr("If the identity you want does not exist yet, the button "
                                  "below launches the new identity wizard.")));
    auto *createLine = new QHBoxLayout;
    createIdentity = new QPushButton(tr("C&reate New Identity..."));
    createLine->addWidget(createIdentity);
    createLine->addStretch();
    box->addLayout(createLine);
    box->addStretch();
}

void AccountWizard::buildFinishPage()
{
    QVBoxLayout *box = pageBox(
        pages[FinishPage], tr("You have now entered all the details for this account.\n\n"
                              "Please look them over. Click Back to change them, or Finish to create "
                              "the account."));
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    const QString captions[4] = {tr("Account type:"), tr("Host name:"), tr("User name:"),
                                 tr("Identity:")};
    // The rows match the summary array, so its size, the captions and the indexes used in
    // showPage() must change together.
    for (int row = 0; row < 4; ++row) {
        auto *caption = new QLabel(captions[row]);
        // Kept because showPage() renames this row to "File name:" for a batch account.
        if (row == 1)
            hostCaption = caption;
        grid->addWidget(caption, row, 0);
        summary[row] = new QLabel;
        // Plain text, so that angle brackets in a From header or in typed text are shown as they
        // are and not read as markup.
        summary[row]->setTextFormat(Qt::PlainText);
        grid->addWidget(summary[row], row, 1);
    }
    grid->setColumnStretch(1, 1);
    box->addLayout(grid);
    box->addStretch();
    pages[FinishPage]->setFinalPage(true);
}

// Maps an incoming type to its button. Types that are not chosen on the incoming type page give
// null, so callers must either test the result or pass one of the four incoming types.
QRadioButton *AccountWizard::incomingButton(AccountType kind) const
{
    switch (kind) {
    case AccountType::POP3: return pop3Radio;
    case AccountType::OnlineIMAP: return onlineImapRadio;
    case AccountType::OfflineIMAP: return offlineImapRadio;
    case AccountType::Batch: return batchRadio;
    case AccountType::None:
    case AccountType::News:
    case AccountType::SMTP:
        break;
    }
    return nullptr;
}

// Works the type out from the buttons on each call and remembers it in the mutable member, which
// is why a const method can change it. If receiving is checked but no kind is, or if no main
// button is checked, the last remembered type is returned.
AccountType AccountWizard::accountType() const
{
    if (receivingRadio->isChecked()) {
        // The order does not matter, as the button group lets only one kind be checked. The four
        // types listed are exactly those for which incomingButton() returns a button, so the call
        // below needs no null test.
        for (AccountType kind : {AccountType::POP3, AccountType::OfflineIMAP, AccountType::OnlineIMAP,
                                 AccountType::Batch}) {
            if (incomingButton(kind)->isChecked()) {
                type = kind;
                break;
            }
        }
    } else if (newsRadio->isChecked()) {
        type = AccountType::News;
    } else if (smtpRadio->isChecked()) {
        type = AccountType::SMTP;
    }
    return type;
}

// Tests the answers as they stand now, so changing the type after going back changes the route.
// The incoming type page depends on the main button and not on the type, because the kind is what
// that page is there to ask.
bool AccountWizard::appropriate(int page) const
{
    const AccountType kind = accountType();
    switch (page) {
    case IncomingTypePage: return receivingRadio->isChecked();
    case FileNamePage: return kind == AccountType::Batch;
    case ServerNamePage:
    case LoginDetailsPage: return kind != AccountType::Batch;
    case FolderLocationPage: return kind == AccountType::OnlineIMAP;
    default: return true;
    }
}

// Takes the next higher id whose page fits the answers. For SMTP the route is 0, 1, 3, 5, 7, 8:
// the incoming type, file name and folder location pages are skipped. For Batch it is 0, 1, 2, 4,
// 7, 8. Pages can only follow one another in enum order, so a new page must be placed in PageId
// where it should appear.
int AccountWizard::nextId() const
{
    for (int id = currentId() + 1; id < PageCount; ++id) {
        if (appropriate(id))
            return id;
    }
    // Reached from the Finish page; QWizard takes -1 to mean that no page follows.
    return -1;
}

// Runs each time Next leads to the page, so going back, changing an answer and coming forward
// again refreshes the example host and the summary.
void AccountWizard::initializePage(int id)
{
    showPage(id);
    QWizard::initializePage(id);
}

// Fills in the text that depends on earlier answers. On the Finish page it also works out port and
// finishHost, which chosenPort() and chosenHost() return; before that page is reached they do not
// reflect the typed host.
void AccountWizard::showPage(int id)
{
    if (id == ServerNamePage)
        exampleHost->setText(tr("For example: ") + exampleHostFor(accountType()));
    if (id != FinishPage)
        return;
    const AccountType kind = accountType();
    // Worked out afresh on each visit, so that a port typed earlier and since removed does not
    // linger. A port after the host name replaces it below.
    port = defaultPort(kind, sslCheck->isChecked(), true);
    // A file path is taken whole and not split at a colon, which would cut a path such as
    // C:/mail/in.txt down to "C".
    if (kind == AccountType::Batch) {
        hostCaption->setText(tr("File name:"));
        finishHost = fileEdit->text();
    } else {
        hostCaption->setText(tr("Host name:"));
        finishHost = hostEdit->text();
        // Splits at the first colon. "mail.example.com:995" gives port 995 and host
        // "mail.example.com"; "mail.example.com:" or a port that is not a number gives port 0.
        // Without a colon the default port stays.
        const qsizetype colon = finishHost.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            port = finishHost.mid(colon + 1).toInt(&ok, 10);
            if (!ok)
                port = 0;
            finishHost.truncate(colon);
        }
    }
    summary[0]->setText(accountTypeName(kind));
    summary[1]->setText(finishHost);
    // The user name only: a password is never shown.
    summary[2]->setText(kind == AccountType::Batch ? tr("Not applicable") : userEdit->text());
    Identity *identity = identityEdit->identity();
    summary[3]->setText(identity ? identity->fromHeader() : QString());
}

// After the page is on screen, whichever way it was reached.
void AccountWizard::pageShown(int id)
{
    // Rechecks the page's test, so that Next agrees with the fields as they are now, and puts the
    // cursor in the field to fill in first.
    switch (id) {
    case ServerNamePage:
        slotHostNameChanged();
        hostEdit->setFocus();
        break;
    case FileNamePage:
        slotFileNameChanged();
        fileEdit->setFocus();
        break;
    case LoginDetailsPage:
        slotPasswordChanged();
        userEdit->setFocus();
        break;
    case FinishPage:
        // The Finish page has no test of its own, so the button can be enabled at once. With the
        // focus on it, the keyboard can end the wizard.
        if (QAbstractButton *finish = button(QWizard::FinishButton)) {
            finish->setEnabled(true);
            finish->setFocus();
        }
        break;
    default:
        break;
    }
}

void AccountWizard::slotHostNameChanged()
{
    // Makes the page emit completeChanged, on which QWizard asks isComplete() again and updates
    // its buttons.
    pages[ServerNamePage]->recheck();
}

void AccountWizard::slotFileNameChanged()
{
    pages[FileNamePage]->recheck();
}

void AccountWizard::slotPasswordChanged()
{
    // Connected to both password fields, since a change in either can make them match or differ.
    pages[LoginDetailsPage]->recheck();
}

void AccountWizard::slotNeedLoginToggled(bool on)
{
    userEdit->setEnabled(on);
    passwordEdit->setEnabled(on);
    confirmEdit->setEnabled(on);
    askLoginCheck->setEnabled(on);
    // Clears the fields as well as disabling them, so no login typed earlier stays behind unseen.
    // It also leaves both passwords empty and therefore equal; with a mismatch left in disabled
    // fields, the user could not get past the page.
    if (!on) {
        userEdit->clear();
        passwordEdit->clear();
        confirmEdit->clear();
        askLoginCheck->setChecked(false);
    }
}

void AccountWizard::slotFileChangeClicked()
{
    // A reference and not a copy, so the assignments below change the directory remembered for the
    // next time.
    QString &directory = wizardFileDirectory();
    if (directory.isEmpty())
        directory = defaultDirectory();
    // "*" and not "*.*": batch files often have no dot in their names.
    const QString file = promptOpenFileName(this, tr("Select File"), directory,
                                            tr("Text Files (*.txt);;All Files (*)"));
    // No file was chosen: the field and the remembered directory keep their values.
    if (file.isEmpty())
        return;
    directory = dirName(file);
    // Sends textChanged, which rechecks the page and enables Next.
    fileEdit->setText(file);
}

// Runs the identity wizard on top of this one and selects the identity it made.
void AccountWizard::slotCreateIdentity()
{
    Identity *identity = IdentityWizard::createIdentity(nullptr);
    // Nothing was created, so the identity chosen before stays selected.
    if (!identity)
        return;
    const QString from = identity->fromHeader();
    // Adds an entry only if the chooser does not list that text yet, so one that is already there
    // is not shown twice. The selection below goes by the identity itself and not by its text.
    if (identityEdit->findText(from) < 0)
        identityEdit->addItem(fieldPixmap(QStringLiteral("identity")), from);
    identityEdit->setIdentity(identity);
}
