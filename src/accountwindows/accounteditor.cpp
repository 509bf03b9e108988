// The account editor's window: its three tabs and what each control opens with.
#include "accountwindows/accounteditor_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "compose/identitynotifier.h"
#include "folders/groupedit.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/accountedit.h"
#include "toolkit/identityedit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The types the default-group chooser offers, in the order it offers them.
const QList<GroupType> defaultGroupTypes = {
    GroupType::Folder,      GroupType::Mailbox,   GroupType::Inbox,
    GroupType::SentMail,    GroupType::SentNews,  GroupType::WasteBasket,
    GroupType::Drafts,      GroupType::JunkFolder, GroupType::MailingListFolder};

QGridLayout *groupGrid(QGroupBox *group)
{
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);
    return grid;
}

// A label and its field in the next row of grid; the two are returned for hiding together.
QList<QWidget *> addRow(QGridLayout *grid, const QString &text, QWidget *field,
                        const QString &suffix = QString())
{
    const int row = grid->rowCount();
    auto *label = new QLabel(text);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    QList<QWidget *> widgets{label};
    // Spin boxes keep their own width, like those followed by a unit.
    if (suffix.isEmpty() && !qobject_cast<QAbstractSpinBox *>(field)) {
        grid->addWidget(field, row, 1, 1, 2);
        widgets << field;
    } else {
        // The field and its unit share a holder, and the holder is what is returned: hiding the
        // field alone would leave the unit showing. The stretch takes the spare width, so the
        // field is not pulled out.
        auto *holder = new QWidget;
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(field);
        if (!suffix.isEmpty())
            line->addWidget(new QLabel(suffix));
        line->addStretch();
        grid->addWidget(holder, row, 1, 1, 2);
        widgets << holder;
    }
    return widgets;
}

QLineEdit *editorPasswordLine()
{
    auto *edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// The order matters: the tabs make the controls, readAccount() fills them, and only then are the
// signals connected. The calls at the end make up for the signals missed in between.
AccountEditor::AccountEditor(Account *account, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , edited(account)
{
    // The editor deletes itself on closing, so it must be made with new, as open() does, and a
    // plain pointer to it is not valid after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Account Properties"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    tabWidget = new QTabWidget(this);
    tabWidget->addTab(buildAccountTab(), tr("Account"));
    tabWidget->addTab(buildServerTab(), tr("Server"));
    tabWidget->addTab(buildAdvancedTab(), tr("Advanced"));
    layout->addWidget(tabWidget);
    buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    setMinimumWidth(480);

    // Filled before the connections are made, so that setting needLoginCheck, whose toggled signal
    // also reports changes made by code, does not run its slot while later fields are still unset.
    readAccount();

    // idClicked, clicked and textEdited report the user's clicks and typing; setChecked() and
    // setText() do not raise them, so code that sets these controls must call the matching slot
    // itself.
    connect(typeButtons, &QButtonGroup::idClicked, this, &AccountEditor::slotTypeChanged);
    connect(sslCheck, &QCheckBox::clicked, this, &AccountEditor::slotTypeChanged);
    connect(startTlsCheck, &QCheckBox::clicked, this, &AccountEditor::slotTypeChanged);
    connect(portEdit, &QLineEdit::textEdited, this, &AccountEditor::followTypedPort);
    connect(autoTransferCheck, &QCheckBox::clicked, this, &AccountEditor::slotAutoTransferClicked);
    connect(needLoginCheck, &QCheckBox::toggled, this, &AccountEditor::slotNeedLoginToggled);
    connect(fileChange, &QPushButton::clicked, this, &AccountEditor::slotFileChangeClicked);
    connect(viewLog, &QPushButton::clicked, this, &AccountEditor::slotViewLog);
    connect(buttons, &QDialogButtonBox::clicked, this, &AccountEditor::slotButtonClicked);
    connect(this, &AccountEditor::applyButtonPressed, this, &AccountEditor::slotApplyButtonPressed);

    // Nothing is read from or written to an object that has gone: the editor closes with its
    // account, and a chooser whose choice goes falls back to none.
    if (account)
        connect(account, &Account::accountDeleted, this, [this] { close(); });
    // Passing this as the context ends the connection with the editor. The chooser is emptied only
    // if it shows the identity being removed; another choice stays.
    connect(&identityNotifier(), &IdentityNotifier::removed, this, [this](Identity *identity) {
        if (identityEdit->identity() == identity)
            identityEdit->setIdentity(nullptr);
    });
    connect(triggerEdit, &AccountEdit::accountChanged, this, &AccountEditor::watchTrigger);
    // The trigger account was put in the chooser before accountChanged was connected, so it has to
    // be watched by hand once; without this its deletion would go unnoticed here.
    watchTrigger(triggerEdit->account());

    // Called by hand because nothing was connected while readAccount() ran, so these slots have
    // not yet run for the values just read.
    slotNeedLoginToggled(needLoginCheck->isChecked());
    slotAutoTransferClicked();
    slotUpdateOptions();
}

// Returns while the window is still open, since show() does not wait. The caller does not own the
// result, which goes away when the user closes it or the account is deleted; a null account opens
// nothing.
AccountEditor *AccountEditor::open(Account *account, QWidget *parent)
{
    if (!account)
        return nullptr;
    auto *editor = new AccountEditor(account, parent);
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

// The page is made without a parent and gets one when addTab() puts it in the tab widget. The
// controls it creates must exist before readAccount() runs.
QWidget *AccountEditor::buildAccountTab()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->setSpacing(6);

    auto *nameGroup = new QGroupBox(tr("Account Name"), page);
    nameEdit = new QLineEdit;
    addRow(groupGrid(nameGroup), tr("&Name:"), nameEdit);
    box->addWidget(nameGroup);

    auto *typeGroup = new QGroupBox(tr("Account Type"), page);
    auto *typeBox = new QVBoxLayout(typeGroup);
    // The button group allows one choice at a time, and each button's id is its account type
    // number, by which readAccount() and typeButton() find it again.
    typeButtons = new QButtonGroup(this);
    // AccountType::None has no button, so for an account of that type readAccount() finds nothing
    // to check and typeButton() returns null.
    const QList<QPair<AccountType, QString>> types = {
        {AccountType::POP3, tr("Mail, using &POP3 offline")},
        {AccountType::OfflineIMAP, tr("Mail, using IMAP &offline")},
        {AccountType::OnlineIMAP, tr("Mail, using &IMAP online")},
        {AccountType::News, tr("Ne&ws, using NNTP offline")},
        {AccountType::SMTP, tr("Outgoing mail, using &SMTP")},
        {AccountType::Batch, tr("Mail, from a &batch file")}};
    for (const auto &[code, text] : types) {
        auto *button = new QRadioButton(text, typeGroup);
        typeButtons->addButton(button, accountTypeNumber(code));
        typeBox->addWidget(button);
    }
    box->addWidget(typeGroup);

    auto *identityGroup = new QGroupBox(tr("Identity"), page);
    identityEdit = new IdentityEdit(true, nullptr);
    addRow(groupGrid(identityGroup), tr("&Default identity:"), identityEdit);
    box->addWidget(identityGroup);
    box->addStretch();
    return page;
}

QWidget *AccountEditor::buildServerTab()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->setSpacing(6);

    serverDetails = new QGroupBox(tr("Server Details"), page);
    QGridLayout *grid = groupGrid(serverDetails);
    hostEdit = new QLineEdit;
    addRow(grid, tr("&Host name:"), hostEdit);
    portEdit = new QLineEdit;
    portEdit->setMaxLength(5);
    addRow(grid, tr("&Port:"), portEdit);
    sslCheck = new QCheckBox(tr("Encrypt communication with this server (&SSL/TLS)"));
    grid->addWidget(sslCheck, grid->rowCount(), 0, 1, 3);
    startTlsCheck =
        new QCheckBox(tr("Allow encryption to be &negotiated before enabling (STARTTLS)"));
    grid->addWidget(startTlsCheck, grid->rowCount(), 0, 1, 3);
    box->addWidget(serverDetails);

    loginDetails = new QGroupBox(tr("Login Details"), page);
    grid = groupGrid(loginDetails);
    needLoginCheck = new QCheckBox(tr("I need to &log in to this account"));
    // Placed in row 0 by hand; addRow() then asks for rowCount(), which is 1, so the user name
    // goes right below it.
    grid->addWidget(needLoginCheck, 0, 0, 1, 3);
    userEdit = new QLineEdit;
    addRow(grid, tr("&User name:"), userEdit);
    passwordEdit = editorPasswordLine();
    addRow(grid, tr("Pass&word:"), passwordEdit);
    confirmEdit = editorPasswordLine();
    addRow(grid, tr("&Confirm password:"), confirmEdit);
    secureLoginCheck = new QCheckBox(tr("&Encrypt login details if the server supports it"));
    grid->addWidget(secureLoginCheck, grid->rowCount(), 0, 1, 3);
    forgetLoginCheck = new QCheckBox(tr("&Don't save login details between sessions"));
    grid->addWidget(forgetLoginCheck, grid->rowCount(), 0, 1, 3);
    box->addWidget(loginDetails);

    fileDetails = new QGroupBox(tr("File Details"), page);
    grid = groupGrid(fileDetails);
    auto *fileLine = new QWidget;
    auto *fileBox = new QHBoxLayout(fileLine);
    fileBox->setContentsMargins(0, 0, 0, 0);
    fileBox->setSpacing(6);
    fileEdit = new QLineEdit;
    fileChange = new QPushButton(tr("Change..."));
    fileBox->addWidget(fileEdit);
    fileBox->addWidget(fileChange);
    // addRow() made the whole line the label's buddy, but the line holds two widgets and the
    // label's shortcut belongs to the text field. The cast relies on addRow() returning the label
    // first.
    static_cast<QLabel *>(addRow(grid, tr("&File name:"), fileLine).first())->setBuddy(fileEdit);
    box->addWidget(fileDetails);

    auto *transfers = new QGroupBox(tr("Transfers"), page);
    auto *line = new QHBoxLayout(transfers);
    autoTransferCheck = new QCheckBox(tr("&Automatically transfer messages every:"));
    autoTransferSeconds = new QSpinBox;
    // setValue() brings a value into this range: an account set to 3 seconds is shown with 5.
    autoTransferSeconds->setRange(5, 100000);
    autoTransferSeconds->setSingleStep(5);
    line->addWidget(autoTransferCheck);
    line->addWidget(autoTransferSeconds);
    line->addWidget(new QLabel(tr("seconds")));
    line->addStretch();
    box->addWidget(transfers);
    box->addStretch();
    return page;
}

QWidget *AccountEditor::buildAdvancedTab()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    box->setSpacing(6);

    auto *options = new QGroupBox(tr("Advanced Options"), page);
    QGridLayout *grid = groupGrid(options);
    auto check = [grid](const QString &text) {
        auto *box = new QCheckBox(text);
        grid->addWidget(box, grid->rowCount(), 0, 1, 3);
        return box;
    };
    leaveOnServerCheck = check(tr("&Leave messages on server (where supported)"));
    headersOnlyCheck = check(tr("Only fetch message &headers; fetch bodies when asked"));
    defaultSendCheck = check(tr("Make this your default &send account"));
    disabledCheck = check(tr("&Don't allow this account to send or receive messages"));
    loggingCheck = check(tr("L&og all communication with the server"));
    junkCheck = check(tr("Apply &junk filtering to mail from this account"));

    connectionLimit = new QSpinBox;
    // The lowest value is 1: when it receives, Account::transfer() starts as many news clients as
    // the account's limit, and 0 would start none.
    connectionLimit->setRange(1, 4);
    // The widgets of this row are kept so that rowWidgets() can give them out; a row whose result
    // is dropped, like the trigger's, cannot be reached that way.
    connectionsRow = addRow(grid, tr("Limit simultaneous server &connections to:"), connectionLimit);
    newGroupDays = new QSpinBox;
    newGroupDays->setRange(0, 1000);
    newGroupsRow = addRow(grid, tr("Check for &new groups every:"), newGroupDays, tr("days"));
    prefixEdit = new QLineEdit;
    hierarchyRow = addRow(grid, tr("L&imit folder listing to hierarchy:"), prefixEdit);
    triggerEdit = new AccountEdit(AccountType::None, true, nullptr);
    addRow(grid, tr("Transfers &also trigger:"), triggerEdit);
    groupEdit = new GroupEdit(GroupPickerMode::PickGroup, defaultGroupTypes, nullptr);
    groupRow = addRow(grid, tr("Default &group to store incoming mail:"), groupEdit);
    refetchCount = new QSpinBox;
    refetchCount->setRange(0, 1000);
    refetchRow = addRow(grid, tr("&Refetch:"), refetchCount,
                        tr("articles to catch any missing on last fetch"));
    box->addWidget(options);

    auto *logLine = new QGridLayout;
    logLine->addWidget(new QLabel(QString()), 0, 0);
    viewLog = new QPushButton(tr("&View Log"));
    logLine->addWidget(viewLog, 0, 1);
    // The empty third column takes the spare width, which keeps the button at its own size beside
    // the first column.
    logLine->setColumnStretch(2, 1);
    box->addLayout(logLine);
    box->addStretch();
    return page;
}

// Some flags have the opposite sense to their check boxes: NoStartTLS, DeleteFromServer and
// NoJunkFiltering turn a box off. They are negated here, so code that writes the boxes back must
// negate them again.
void AccountEditor::readAccount()
{
    Account *a = edited;
    if (!a)
        return;
    nameEdit->setText(a->name());
    if (QAbstractButton *button = typeButtons->button(accountTypeNumber(a->type())))
        button->setChecked(true);
    identityEdit->setIdentity(identityById(a->identityId()));

    hostEdit->setText(a->hostName());
    portEdit->setText(a->port() == 0 ? QString() : QString::number(a->port()));
    sslCheck->setChecked(a->hasFlag(AccountFlag::UseTLS));
    // Two conditions must hold: the account does not forbid STARTTLS, and implicitTlsChosen() is
    // false. An account without NoStartTLS therefore still shows the box unticked while implicit
    // TLS is chosen.
    startTlsCheck->setChecked(!a->hasFlag(AccountFlag::NoStartTLS) && !implicitTlsChosen());
    // Worked out from two signs, either of which is enough: a stored user name, or ForgetLogin.
    // With an empty name and ForgetLogin set the box is ticked; with neither it is not.
    needLoginCheck->setChecked(!a->user().isEmpty() || a->hasFlag(AccountFlag::ForgetLogin));
    userEdit->setText(a->user());
    passwordEdit->setText(a->password());
    // The confirmation starts equal to the password, so the two differ only once one of them is
    // edited.
    confirmEdit->setText(a->password());
    secureLoginCheck->setChecked(a->hasFlag(AccountFlag::SecureLogin));
    forgetLoginCheck->setChecked(a->hasFlag(AccountFlag::ForgetLogin));
    fileEdit->setText(a->fileName());
    autoTransferCheck->setChecked(a->autoTransferSeconds() > 0);
    // With automatic transfer off, the interval shows 300 rather than the stored 0, which gives a
    // usable value when the box is ticked.
    autoTransferSeconds->setValue(a->autoTransferSeconds() > 0 ? a->autoTransferSeconds() : 300);

    leaveOnServerCheck->setChecked(!a->hasFlag(AccountFlag::DeleteFromServer));
    headersOnlyCheck->setChecked(a->headersOnly());
    defaultSendCheck->setChecked(a->hasFlag(AccountFlag::Default));
    disabledCheck->setChecked(a->isDisabled());
    loggingCheck->setChecked(a->hasFlag(AccountFlag::Logging));
    // Unticked for an account that takes no incoming mail, even when NoJunkFiltering is not set.
    junkCheck->setChecked(a->isIncomingMail() && !a->hasFlag(AccountFlag::NoJunkFiltering));
    connectionLimit->setValue(a->connectionLimit());
    newGroupDays->setValue(a->newGroupDays());
    prefixEdit->setText(a->folderPrefixes());
    triggerEdit->setAccount(findAccount(a->triggerId()));
    groupEdit->setGroup(groupStore().byId(a->defaultGroupId()));
    groupEdit->updateDisplay();
    refetchCount->setValue(a->refetchCount());
}

QRadioButton *AccountEditor::typeButton(AccountType type) const
{
    return qobject_cast<QRadioButton *>(typeButtons->button(accountTypeNumber(type)));
}

// Rows are named by fixed keys, not by their visible texts, which are translated. An unknown key
// gives an empty list, so a misspelt one brings no error and simply affects no widget.
QList<QWidget *> AccountEditor::rowWidgets(const QString &row) const
{
    if (row == QLatin1String("connections"))
        return connectionsRow;
    if (row == QLatin1String("newgroups"))
        return newGroupsRow;
    if (row == QLatin1String("hierarchy"))
        return hierarchyRow;
    if (row == QLatin1String("group"))
        return groupRow;
    if (row == QLatin1String("refetch"))
        return refetchRow;
    return {};
}

void AccountEditor::watchTrigger(Account *account)
{
    if (watchedTrigger)
        disconnect(watchedTrigger, &Account::accountDeleted, this, nullptr);
    watchedTrigger = account;
    if (account)
        connect(account, &Account::accountDeleted, this, [this] {
            // Cleared first: if setAccount() reports the change, watchTrigger() runs again, and it
            // must not find the account that is going away.
            watchedTrigger = nullptr;
            triggerEdit->setAccount(nullptr);
        });
}
