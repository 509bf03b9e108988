// The account editor's behaviour: which controls the chosen type shows, the checks of OK and
// Apply, and the write-back into the account.
#include "accountwindows/accounteditor_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "app/mainwindow.h"
#include "compose/identity.h"
#include "folders/groupedit.h"
#include "store/grouptree.h"
#include "toolkit/accountedit.h"
#include "toolkit/identityedit.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <initializer_list>

namespace {

// Where "Change..." starts: the default directory at first, then the last file's directory.
QString &editorFileDirectory()
{
    // The static starts empty and outlives any one editor, so a directory picked in one editor is
    // where the next one begins. It is returned by reference because the caller assigns to it.
    static QString directory;
    return directory;
}

bool oneOf(AccountType type, std::initializer_list<AccountType> types)
{
    for (AccountType t : types)
        if (t == type)
            return true;
    return false;
}

// Label and field are shown or hidden together, so no label is left standing beside an empty
// space.
void showRow(const QList<QWidget *> &row, bool shown)
{
    for (QWidget *widget : row)
        widget->setVisible(shown);
}

} // namespace

// Each button sits in the group under its type's number, and the result of the lookup is used
// without a null test. A type added to this list therefore needs a button registered under
// accountTypeNumber of that type.
AccountType AccountEditor::chosenType() const
{
    for (AccountType type : {AccountType::SMTP, AccountType::OnlineIMAP, AccountType::OfflineIMAP,
                             AccountType::News, AccountType::POP3, AccountType::Batch}) {
        if (typeButtons->button(accountTypeNumber(type))->isChecked())
            return type;
    }
    return AccountType::None;
}

// The outcome of an apply comes back through the refused member, not through the signal. Whatever
// handles applyButtonPressed must have set it by the time emit returns, or OK would decide on the
// result of an earlier attempt.
void AccountEditor::slotButtonClicked(QAbstractButton *button)
{
    switch (buttons->standardButton(button)) {
    case QDialogButtonBox::Ok:
        emit applyButtonPressed();
        // A refused OK keeps the window and everything typed, as a refused Apply does.
        if (!refused)
            accept();
        break;
    case QDialogButtonBox::Apply:
        emit applyButtonPressed();
        break;
    case QDialogButtonBox::Cancel:
        reject();
        break;
    default:
        break;
    }
}

// Replaces whatever the port field held, typed ports included, with the default for the type and
// the state of the two TLS boxes. Batch, and a type whose default is 0, leave the field empty
// rather than showing a zero.
void AccountEditor::slotTypeChanged()
{
    const AccountType type = chosenType();
    const qint32 port = defaultPort(type, sslCheck->isChecked(), startTlsCheck->isChecked());
    portEdit->setText(type == AccountType::Batch || port == 0 ? QString() : QString::number(port));
    slotUpdateOptions();
}

// Text that is no number converts to 0 and is tested as port 0. The answer serves both the form,
// where followTypedPort unticks a box, and the stored flags in writeAccount.
bool AccountEditor::implicitTlsChosen() const
{
    return sslCheck->isChecked() && isImplicitTlsPort(chosenType(), portEdit->text().toInt());
}

// A port typed by hand that only speaks TLS from the first byte: negotiating would wait for
// a greeting that never comes, so the box says what the account will do.
void AccountEditor::followTypedPort()
{
    if (implicitTlsChosen())
        startTlsCheck->setChecked(false);
}

// Recomputes the whole layout from the current type, so it can be called at any time and in any
// order with other changes. Hiding a control neither clears nor resets it, and writeAccount still
// reads the hidden ones. With no type chosen, each control that depends on the type is hidden.
void AccountEditor::slotUpdateOptions()
{
    const AccountType t = chosenType();
    const bool server = oneOf(t, {AccountType::POP3, AccountType::OfflineIMAP, AccountType::OnlineIMAP,
                                  AccountType::News, AccountType::SMTP});
    serverDetails->setVisible(server);
    startTlsCheck->setVisible(oneOf(
        t, {AccountType::OfflineIMAP, AccountType::OnlineIMAP, AccountType::News, AccountType::SMTP}));
    // The box is greyed out without SSL but keeps its tick, so ticking SSL again restores the
    // earlier choice.
    startTlsCheck->setEnabled(sslCheck->isChecked());
    loginDetails->setVisible(server);
    secureLoginCheck->setVisible(t == AccountType::POP3);
    fileDetails->setVisible(t == AccountType::Batch);
    // An account that has gone while the window stayed open counts as lacking the flag. Where the
    // flag is set, the option to leave messages on the server is hidden even for POP3 and
    // OfflineIMAP.
    const bool noUidl = edited && edited->hasFlag(AccountFlag::NoUidl);
    leaveOnServerCheck->setVisible(oneOf(t, {AccountType::POP3, AccountType::OfflineIMAP}) && !noUidl);
    headersOnlyCheck->setVisible(oneOf(
        t, {AccountType::POP3, AccountType::OfflineIMAP, AccountType::OnlineIMAP, AccountType::News}));
    defaultSendCheck->setVisible(oneOf(t, {AccountType::News, AccountType::SMTP}));
    loggingCheck->setVisible(server);
    junkCheck->setVisible(oneOf(t, {AccountType::POP3, AccountType::OfflineIMAP, AccountType::Batch}));
    showRow(connectionsRow, t == AccountType::News);
    showRow(newGroupsRow, oneOf(t, {AccountType::OnlineIMAP, AccountType::News}));
    showRow(hierarchyRow, t == AccountType::OnlineIMAP);
    showRow(groupRow, oneOf(t, {AccountType::POP3, AccountType::OfflineIMAP}));
    showRow(refetchRow, t == AccountType::News);
}

// Unticking erases the login at once and ticking again does not bring it back. The empty fields
// are how the choice reaches the account, since writeAccount stores the texts and does not look at
// this box.
void AccountEditor::slotNeedLoginToggled(bool on)
{
    userEdit->setEnabled(on);
    passwordEdit->setEnabled(on);
    confirmEdit->setEnabled(on);
    forgetLoginCheck->setEnabled(on);
    if (!on) {
        userEdit->clear();
        passwordEdit->clear();
        confirmEdit->clear();
        forgetLoginCheck->setChecked(false);
    }
}

// The number of seconds survives unticking the box; writeAccount stores 0 in its place as long as
// the box is off.
void AccountEditor::slotAutoTransferClicked()
{
    autoTransferSeconds->setEnabled(autoTransferCheck->isChecked());
}

void AccountEditor::slotFileChangeClicked()
{
    QString &directory = editorFileDirectory();
    if (directory.isEmpty())
        directory = defaultDirectory();
    // "*" and not "*.*": batch files often have no dot in their names.
    const QString file = promptOpenFileName(this, tr("Select File"), directory,
                                            tr("Text Files (*.txt);;All Files (*)"));
    // An empty name means that nothing was picked, so both the field and the remembered directory
    // stay as they are.
    if (file.isEmpty())
        return;
    directory = dirName(file);
    fileEdit->setText(file);
}

void AccountEditor::slotViewLog()
{
    if (!edited)
        return;
    edited->viewLog(mainWindows().main());
}

// The first failed test decides the message, so a POP3 account with no host and differing
// passwords hears about the passwords first. Batch needs a file where the other types need a host.
// The port is not examined here: writeAccount turns unreadable text into 0.
bool AccountEditor::checkInput()
{
    const AccountType type = chosenType();
    const char *refusal = nullptr;
    if (type == AccountType::None)
        refusal = "You have not selected an account type";
    else if (passwordEdit->text() != confirmEdit->text())
        refusal = "The passwords you have entered do not match";
    else if (type != AccountType::Batch && hostEdit->text().isEmpty())
        refusal = "You have not entered a host name";
    else if (type == AccountType::Batch && fileEdit->text().isEmpty())
        refusal = "You have not entered a file name";
    if (!refusal)
        return true;
    showMessageTo(this, MessageInformation, "%s", refusal);
    return false;
}

void AccountEditor::slotApplyButtonPressed()
{
    // Set before anything can return, so each early exit counts as a refusal; it is cleared again
    // only once writeAccount has finished.
    refused = true;
    if (!edited || !checkInput())
        return;
    const AccountType newType = chosenType();
    // This has to come before the write, because it compares the form with the host and type still
    // stored in the account.
    askAboutTransferState(newType);
    writeAccount(newType);
    refused = false;
}

// What the account has recorded about fetched messages is tied to its server and type.
void AccountEditor::askAboutTransferState(AccountType newType)
{
    const AccountType oldType = edited->type();
    // A new host or a new type is enough. Moving a POP3 account to another host asks the question;
    // the same change on an SMTP account does not, as SMTP is not among the old types tested
    // below.
    const bool changed = hostEdit->text() != edited->hostName() || newType != oldType;
    if (!changed || !oneOf(oldType, {AccountType::POP3, AccountType::News, AccountType::OnlineIMAP}))
        return;
    const QString text =
        tr("You have changed the host name and/or account type.  The information\n"
           "%1 has stored regarding which messages have been fetched may now\n"
           "be inapplicable.  Would you like to remove this information?")
            .arg(appName());
    const bool remove = MsgBox::confirm(this, text, tr("&Yes"), tr("&No"), 1);
    // The question runs an event loop, in which the account may have been deleted.
    if (!edited)
        return;
    if (remove)
        edited->deleteFiles(false);
    // This does not depend on the answer above: leaving OnlineIMAP drops the account's groups even
    // after No. Changing just the host of an OnlineIMAP account keeps them.
    if (oldType == AccountType::OnlineIMAP && newType != AccountType::OnlineIMAP)
        deleteAccountGroups(edited);
}

void AccountEditor::writeAccount(AccountType newType)
{
    // Each setter tells the account's watchers at once, and a watcher may end the account;
    // every step looks again.
    auto write = [this](const auto &step) {
        if (edited)
            step(edited.data());
    };
    auto flag = [&write](quint32 bit, bool on) {
        write([bit, on](Account *a) { a->setFlag(bit, on); });
    };

    const bool batch = newType == AccountType::Batch;
    // A blank name falls back to the file for Batch and to the host otherwise. checkInput has
    // already refused an empty one of these, so the account does not end up nameless.
    QString name = nameEdit->text();
    if (name.isEmpty())
        name = batch ? fileEdit->text() : hostEdit->text();
    const QString user = userEdit->text();
    const QString password = passwordEdit->text();
    Identity *identity = identityEdit->identity();
    Account *trigger = triggerEdit->account();
    // The chosen trigger may have been deleted since it was picked. Looking the pointer up in the
    // list compares addresses without touching the object, and a pointer that is not found is
    // stored as no trigger.
    if (!accountStore().accounts().contains(trigger))
        trigger = nullptr;
    const QList<Group *> groups = groupEdit->groups();
    // An account has a single default group, so the first of the chosen ones is taken, or null
    // when the field is empty.
    Group *group = groups.isEmpty() ? nullptr : groups.first();
    // A Batch account keeps its file name in the host setting.
    const QString host = batch ? fileEdit->text() : hostEdit->text();
    bool portOk = false;
    // Base 10 is fixed, so "119" gives 119, while an empty field, "119a" or "0x77" fails to
    // convert and is stored as 0.
    qint32 port = portEdit->text().toInt(&portOk, 10);
    if (!portOk)
        port = 0;

    write([&](Account *a) { a->setName(name); });
    write([&](Account *a) { a->setType(newType); });
    // The test needs the old user and password, so this step must stay ahead of setPassword, and
    // setUser must follow the comparison.
    write([&](Account *a) {
        // Details the user has just typed here count as known: a transfer after a failed
        // login uses them without asking again.
        if (a->user() != user || a->password() != password)
            a->loggedIn = true;
        a->setUser(user);
    });
    write([&](Account *a) { a->setPassword(password); });
    flag(AccountFlag::ForgetLogin, forgetLoginCheck->isChecked());
    write([&](Account *a) { a->setDefaultIdentity(identity); });
    write([&](Account *a) { a->setTriggeredAccount(trigger); });
    write([&](Account *a) { a->setDefaultGroup(group); });
    write([&](Account *a) { a->setHost(host); });
    write([&](Account *a) { a->setPort(port); });
    // Zero stands for no automatic transfer, which is why the spin box value is ignored while the
    // box is unticked.
    write([&](Account *a) {
        a->setAutoTransferSeconds(autoTransferCheck->isChecked() ? autoTransferSeconds->value() : 0);
    });
    write([&](Account *a) { a->setConnectionLimit(connectionLimit->value()); });
    flag(AccountFlag::Default, defaultSendCheck->isChecked());
    // The box says leave and the flag says delete, hence the negation: a ticked box clears the
    // flag.
    flag(AccountFlag::DeleteFromServer, !leaveOnServerCheck->isChecked());
    flag(AccountFlag::HeadersOnly, headersOnlyCheck->isChecked());
    flag(AccountFlag::Disabled, disabledCheck->isChecked());
    flag(AccountFlag::Logging, loggingCheck->isChecked());
    write([&](Account *a) { a->setNewGroupDays(newGroupDays->value()); });
    write([&](Account *a) { a->setRefetchCount(refetchCount->value()); });
    write([&](Account *a) { a->setFolderPrefixes(prefixEdit->text()); });
    flag(AccountFlag::UseTLS, sslCheck->isChecked());
    // A port that speaks TLS from the first byte sets the flag even if the STARTTLS box is still
    // ticked. For OnlineIMAP with SSL and STARTTLS ticked, port 993 sets it and port 143 leaves it
    // clear.
    flag(AccountFlag::NoStartTLS, !startTlsCheck->isChecked() || implicitTlsChosen());
    flag(AccountFlag::NoJunkFiltering, !junkCheck->isChecked());
    flag(AccountFlag::SecureLogin, secureLoginCheck->isChecked());
}
