/*
 * Builds the compose window's header rows and keeps them in step with the chosen identity, the
 * target groups and the recipients. The basic rows are laid out once per header box, while the
 * advanced rows below them come and go with a toggle. Lasting values sit in recipientFields and
 * sendOptions; fieldWidgets only points at the widgets that exist at the moment, so the slots test
 * a pointer before using it. A new sender leads to a new signature, reply address and filing
 * folder, and new recipients can change receipt, encryption, signing and charset.
 */
#include "compose/sendwindow.h"

#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "compose/sendwindowgroupfields_p.h"
#include "message/addresses.h"
#include "message/charsets.h"
#include "message/pgp.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/addressedit.h"
#include "toolkit/fieldports.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>


namespace {

// The buddy gets the focus when the label's mnemonic is pressed, so callers pass the widget that
// takes the input.
QLabel *headerLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The row counter moves on only when a row is really added, so fields left out leave no gap. A
// window that is mail but not news gets From in row 0, To in 1, CC in 2 and Subject in 3.
void SendWindow::buildHeaderGrid()
{
    headerBox = new QWidget(headerArea);
    headerArea->layout()->addWidget(headerBox);
    auto *boxLayout = new QVBoxLayout(headerBox);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    headerGrid = new QGridLayout;
    headerGrid->setSpacing(5);
    headerGrid->setContentsMargins(8, 8, 8, 8);
    boxLayout->addLayout(headerGrid);

    fieldWidgets.fromCombo = new QComboBox(headerBox);
    fieldWidgets.fromCombo->setEditable(true);
    QStringList fromTexts = identityFromTexts(false);
    fromTexts.sort();
    fieldWidgets.fromCombo->addItems(fromTexts);
    fieldWidgets.fromCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textActivated reports a choice made by the user, so filling the combo or setting its text
    // from code does not run slotIdentityChanged.
    connect(fieldWidgets.fromCombo, &QComboBox::textActivated, this, &SendWindow::slotIdentityChanged);
    int row = 0;
    headerGrid->addWidget(headerLabel(tr("&From:"), fieldWidgets.fromCombo, headerBox), row, 0);
    headerGrid->addWidget(fieldWidgets.fromCombo, row++, 1);

    if (isMail()) {
        fieldWidgets.toEdit = new AddressEdit(QStringLiteral("To"), QString(), headerBox);
        connect(fieldWidgets.toEdit, &AddressEdit::addressesChanged, this, &SendWindow::slotRecipientsChanged);
        headerGrid->addWidget(headerLabel(tr("&To:"), fieldWidgets.toEdit, headerBox), row, 0);
        headerGrid->addWidget(fieldWidgets.toEdit, row++, 1);
    }
    if (isNews()) {
        fieldWidgets.newsgroupsEdit = makeGroupField(GroupFieldKind::Newsgroups, false, headerBox);
        if (fieldWidgets.newsgroupsEdit) {
            QWidget *field = groupFieldWidget(fieldWidgets.newsgroupsEdit);
            headerGrid->addWidget(headerLabel(tr("&Newsgroups:"), field, headerBox), row, 0);
            headerGrid->addWidget(field, row++, 1);
        }
    }
    fieldWidgets.ccEdit = new AddressEdit(QStringLiteral("CC"), QString(), headerBox);
    connect(fieldWidgets.ccEdit, &AddressEdit::addressesChanged, this, &SendWindow::slotRecipientsChanged);
    headerGrid->addWidget(headerLabel(isMail() ? tr("&CC:") : tr("Mail &copy to:"), fieldWidgets.ccEdit, headerBox),
                          row, 0);
    headerGrid->addWidget(fieldWidgets.ccEdit, row++, 1);
    fieldWidgets.subjectEdit = new QLineEdit(headerBox);
    headerGrid->addWidget(headerLabel(tr("&Subject:"), fieldWidgets.subjectEdit, headerBox), row, 0);
    headerGrid->addWidget(fieldWidgets.subjectEdit, row++, 1);

    // Passing false skips saving, showing and reloading, which are needed only when rows join a
    // grid already in use.
    if (advancedRowsShown)
        buildAdvancedRows(false);
    if (actionSet.showAdvanced) {
        // With signals blocked, bringing the action in line with advancedRowsShown cannot set off
        // a slot connected to its toggling.
        const QSignalBlocker blocker(actionSet.showAdvanced);
        actionSet.showAdvanced->setChecked(advancedRowsShown);
    }
}

// Appends the advanced rows and sets the matching fieldWidgets pointers; a field that does not fit
// the window kind stays null. With show true the rows join a live grid, so the current field
// contents are saved first and every field is loaded again at the end.
void SendWindow::buildAdvancedRows(bool show)
{
    if (show)
        saveHeaderFields();
    // QGridLayout does not lower rowCount when widgets leave it, so rows built again after a
    // removal land below the old positions, and still under the basic rows.
    int row = headerGrid->rowCount();
    if (isMail()) {
        fieldWidgets.bccEdit = new AddressEdit(QStringLiteral("BCC"), recipientFields.bcc, headerBox);
        connect(fieldWidgets.bccEdit, &AddressEdit::addressesChanged, this, &SendWindow::slotRecipientsChanged);
        fieldWidgets.bccLabel = headerLabel(tr("&BCC:"), fieldWidgets.bccEdit, headerBox);
        headerGrid->addWidget(fieldWidgets.bccLabel, row, 0);
        headerGrid->addWidget(fieldWidgets.bccEdit, row++, 1);
    }
    fieldWidgets.fileInEdit = makeGroupField(GroupFieldKind::FileIn, isMail(), headerBox);
    if (fieldWidgets.fileInEdit) {
        QWidget *field = groupFieldWidget(fieldWidgets.fileInEdit);
        setGroupFieldGroup(fieldWidgets.fileInEdit, recipientFields.fileInGroup);
        fieldWidgets.fileInLabel = headerLabel(tr("F&ile in:"), field, headerBox);
        headerGrid->addWidget(fieldWidgets.fileInLabel, row, 0);
        headerGrid->addWidget(field, row++, 1);
    }
    if (isNews()) {
        fieldWidgets.followupToEdit = makeGroupField(GroupFieldKind::Newsgroups, false, headerBox);
        if (fieldWidgets.followupToEdit) {
            QWidget *field = groupFieldWidget(fieldWidgets.followupToEdit);
            fieldWidgets.followupToLabel = headerLabel(tr("Follo&wup To:"), field, headerBox);
            headerGrid->addWidget(fieldWidgets.followupToLabel, row, 0);
            headerGrid->addWidget(field, row++, 1);
        }
    }
    fieldWidgets.replyToBox = new QWidget(headerBox);
    auto *replyLayout = new QHBoxLayout(fieldWidgets.replyToBox);
    replyLayout->setContentsMargins(0, 0, 0, 0);
    replyLayout->setSpacing(6);
    fieldWidgets.replyToCombo = new QComboBox(fieldWidgets.replyToBox);
    fieldWidgets.replyToCombo->setEditable(true);
    fieldWidgets.replyToCombo->addItems(identityFromTexts(true));
    fieldWidgets.replyToCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fieldWidgets.replyToButton = new QPushButton(tr("Change..."), fieldWidgets.replyToBox);
    fieldWidgets.replyToButton->setFixedSize(fieldWidgets.replyToButton->sizeHint());
    connect(fieldWidgets.replyToButton, &QPushButton::clicked, this, &SendWindow::slotSelectReplyToAddresses);
    replyLayout->addWidget(fieldWidgets.replyToCombo);
    replyLayout->addWidget(fieldWidgets.replyToButton);
    // The buddy is the combo and not the box around it, since the combo is what takes typing.
    fieldWidgets.replyToLabel = headerLabel(tr("Re&ply To:"), fieldWidgets.replyToCombo, headerBox);
    headerGrid->addWidget(fieldWidgets.replyToLabel, row, 0);
    headerGrid->addWidget(fieldWidgets.replyToBox, row++, 1);

    if (show) {
        // Qt keeps a child hidden when it is added to a parent that is already visible, so each
        // new widget needs its own show. The list may hold nulls: BCC is missing outside mail and
        // Followup To outside news.
        for (QWidget *made : {static_cast<QWidget *>(fieldWidgets.bccLabel), static_cast<QWidget *>(fieldWidgets.bccEdit),
                              static_cast<QWidget *>(fieldWidgets.fileInLabel), static_cast<QWidget *>(fieldWidgets.followupToLabel),
                              static_cast<QWidget *>(fieldWidgets.replyToLabel), fieldWidgets.replyToBox})
            if (made)
                made->show();
        if (fieldWidgets.fileInEdit)
            groupFieldWidget(fieldWidgets.fileInEdit)->show();
        if (fieldWidgets.followupToEdit)
            groupFieldWidget(fieldWidgets.followupToEdit)->show();
        QWidget::show();
        loadHeaderFields();
    }
}

void SendWindow::slotToggleAdvanced(bool on)
{
    // Without a grid there is nowhere to put the rows, so the request is dropped and
    // advancedRowsShown keeps its value. A toggle to the state already in force also ends here,
    // which prevents a second set of rows.
    if (on == advancedRowsShown || !headerGrid)
        return;
    advancedRowsShown = on;
    if (on)
        buildAdvancedRows(true);
    else
        removeAdvancedRows();
}

// Applies the identity behind the From text. An address that belongs to no identity leaves
// signature, Reply-To and filing folder as they were, so a free-form sender can be used.
void SendWindow::slotIdentityChanged(const QString &fromLine)
{
    Identity *chosen = identityByAddress(extractAddress(fromLine));
    if (!chosen)
        return;
    chosenIdentity = chosen;
    bool addTagline = chosen->appendTagline();
    const QList<Group *> targets = targetGroupList();
    // An empty target list is passed as null, because chooseSignature falls back to the source
    // group only when it gets no list at all.
    const QString signature = chooseSignature(chosen, origin.group,
                                              targets.isEmpty() ? nullptr : &targets, &addTagline);
    setSignature(chosen, signature, addTagline);
    recipientFields.replyTo = chosen->replyTo;
    // The filing folder survives a change of identity only if one is set and FileInSameFolder is
    // on. The stored value is updated even while the advanced rows are hidden, and
    // buildAdvancedRows picks it up from there.
    if (!recipientFields.fileInGroup || !Config::getBool(ConfigKey::FileInSameFolder))
        recipientFields.fileInGroup = defaultSentGroup(chosen);
    if (fieldWidgets.replyToCombo)
        fieldWidgets.replyToCombo->setEditText(recipientFields.replyTo);
    if (fieldWidgets.fileInEdit)
        setGroupFieldGroup(fieldWidgets.fileInEdit, recipientFields.fileInGroup);
}

// The identity's own sent folder comes first, then the store's general one if the matching keep
// setting is on. Null means neither applies, and the File in field is then cleared.
Group *SendWindow::defaultSentGroup(Identity *forIdentity) const
{
    Group *sent = nullptr;
    if (forIdentity)
        sent = isMail() ? forIdentity->sentMailGroup() : forIdentity->sentNewsGroup();
    if (sent)
        return sent;
    if (isMail() && Config::getBool(ConfigKey::KeepSentMail))
        return groupStore().sentMail();
    if (isNews() && Config::getBool(ConfigKey::KeepSentNews))
        return groupStore().sentNews();
    return nullptr;
}

// Picks the signature text for an identity from the groups written to. Groups come from the
// recipient fields, else from targets, else from source. No signature beats a random one, which
// beats a group's named one, which beats the identity's default. addTagline may be null and is
// only ever switched on here, so the caller's starting value stands unless a group asks for a
// tagline.
QString SendWindow::chooseSignature(Identity *identity, Group *source,
                                    const QList<Group *> *targets, bool *addTagline)
{
    if (!identity)
        return QString();
    QList<Group *> groups = recipientFields.targetGroups(isMail(), isNews());
    if (groups.isEmpty()) {
        if (targets)
            groups = *targets;
        else if (source)
            groups.append(source);
    }
    // Groups tied to a different identity have no say; groups without an identity stay in. The
    // filter runs after the fallbacks, so it covers them too.
    groups.erase(std::remove_if(groups.begin(), groups.end(),
                                [identity](Group *group) {
                                    return group->identity() && group->identity() != identity;
                                }),
                 groups.end());
    bool noSignature = false;
    bool random = false;
    QString name;
    for (Group *group : std::as_const(groups)) {
        if (group->hasFlag(GroupFlag::Tagline) && addTagline)
            *addTagline = true;
        // The flags are gathered over all groups before any decision, so one NoSignature group
        // wins wherever it stands in the list. For names, the first group that offers one wins,
        // and it must have an identity.
        if (group->hasFlag(GroupFlag::NoSignature))
            noSignature = true;
        else if (group->hasFlag(GroupFlag::RandomSignature))
            random = true;
        else if (name.isEmpty() && group->identity() && !group->signatureName.isEmpty())
            name = group->signatureName;
    }
    if (noSignature)
        return QString();
    if (random)
        return identity->randomSignature();
    if (name.isEmpty())
        name = identity->signature;
    return identity->readSignature(name);
}

// Rebuilds the signature submenu each time, since its entries depend on the sender currently in
// the From field.
void SendWindow::slotAboutToShowMessageMenu()
{
    // Deleting the submenu also takes its entry out of the parent menu, so repeated openings do
    // not pile up copies.
    delete signatureMenu;
    signatureMenu = nullptr;
    Identity *chosen = fieldWidgets.fromCombo ? identityByAddress(extractAddress(fieldWidgets.fromCombo->currentText())) : nullptr;
    auto *menu = qobject_cast<QMenu *>(sender());
    if (!menu)
        menu = messageMenu;
    if (!menu)
        return;
    signatureMenu = new QMenu(tr("&Choose Signature"), menu);
    signatureMenu->setIcon(getIcon(QStringLiteral("selectsig")));
    if (chosen) {
        const QStringList names = chosen->signatureNames();
        for (int i = 0; i < names.size(); ++i) {
            QAction *entry = signatureMenu->addAction(names.at(i));
            // The entry carries its index in signatureNames, not its name, so slotSigSelected has
            // to count in that same order.
            connect(entry, &QAction::triggered, this, [this, i] { slotSigSelected(i); });
        }
    } else {
        // An unknown sender still gets the submenu, greyed out, so the menu keeps its shape.
        signatureMenu->setEnabled(false);
    }
    menu->addMenu(signatureMenu);
}

void SendWindow::slotChooseSig()
{
    Identity *chosen = fieldWidgets.fromCombo ? identityByAddress(extractAddress(fieldWidgets.fromCombo->currentText())) : nullptr;
    if (!chosen)
        return;
    QMenu menu(this);
    for (const QString &name : chosen->signatureNames())
        menu.addAction(name);
    // The menu lives on the stack, and the answer points at one of its actions, so the answer must
    // be used before this function returns.
    PromptRequest request;
    request.kind = PromptKind::Menu;
    request.parent = this;
    request.menu = &menu;
    request.position = QCursor::pos();
    for (QAction *entry : menu.actions())
        request.menuTexts.append(entry->text());
    const PromptAnswer answer = promptService().answer(request);
    if (answer.action)
        setSignature(chosen, chosen->readSignature(answer.action->text()), chosen->appendTagline());
}

void SendWindow::slotRecipientsChanged()
{
    // A missing field contributes an empty string but keeps its comma: with only To filled by "a"
    // the result is "a,,".
    const QString joined = (fieldWidgets.toEdit ? fieldWidgets.toEdit->addresses(false) : QString()) + QLatin1Char(',')
                           + (fieldWidgets.ccEdit ? fieldWidgets.ccEdit->addresses(false) : QString()) + QLatin1Char(',')
                           + (fieldWidgets.bccEdit ? fieldWidgets.bccEdit->addresses(false) : QString());
    const RecipientPreferences wanted = recipientPreferences(joined);
    if (!wanted.found)
        return;
    const bool pgpReady = pgp() && pgp()->isAvailable();
    // An option the user has set is left alone. After the preference is applied the flag is put
    // back to false, so the change does not count as the user's own and later recipients can still
    // alter it.
    if (!sendOptions.receiptSetByUser && actionSet.requestReceipt) {
        actionSet.requestReceipt->setChecked(wanted.receipt);
        sendOptions.receiptSetByUser = false;
    }
    if (!sendOptions.encryptSetByUser && pgpReady && actionSet.encrypt) {
        actionSet.encrypt->setChecked(wanted.encrypt);
        sendOptions.encryptSetByUser = false;
    }
    if (!sendOptions.signSetByUser && pgpReady && actionSet.sign) {
        actionSet.sign->setChecked(wanted.sign);
        sendOptions.signSetByUser = false;
    }
    // Zero stands for no charset preference and leaves the current charset in place.
    if (wanted.charsetMib != 0) {
        sendOptions.charsetMib = wanted.charsetMib;
        updateCaption();
    }
    if (wanted.differing)
        showMessage(1, "%s",
                    tr("Your recipients have differing send option preferences.\n"
                       "Only one set of preferences has been respected.").toLocal8Bit().constData());
}

void SendWindow::initialiseSecurityOptions(const QList<Group *> *targets)
{
    // Signing is cleared before the PGP check, so the early return leaves both options off.
    sendOptions.sign = false;
    if (!pgp() || !pgp()->isAvailable()) {
        sendOptions.encrypt = false;
        return;
    }
    sendOptions.encrypt = isMail() && Config::getBool(ConfigKey::EncryptByDefault);
    sendOptions.sign = Config::getBool(isMail() ? ConfigKey::SignPrivateByDefault : ConfigKey::SignPublicByDefault);
    // Same fallback order as chooseSignature: recipient fields, then targets, then the group the
    // window was opened from. A Sign flag on one group is enough to turn signing on, and no group
    // can turn it off.
    QList<Group *> groups = recipientFields.targetGroups(isMail(), isNews());
    if (groups.isEmpty()) {
        if (targets)
            groups = *targets;
        else if (origin.group)
            groups.append(origin.group);
    }
    for (Group *group : std::as_const(groups))
        if (group->hasFlag(GroupFlag::Sign))
            sendOptions.sign = true;
}

bool SendWindow::hasNoArchiveTarget(const QString &addresses, const QString &newsgroups)
{
    return anyNoArchiveGroup(addresses, newsgroups);
}

void SendWindow::slotSelectReplyToAddresses()
{
    if (!fieldWidgets.replyToCombo)
        return;
    QWidget *picker = addressChoices()->createAddressPicker(
        this, tr("Reply To"), fieldWidgets.replyToCombo->currentText(), false);
    if (!picker)
        return;
    // The picker lives on as a window of its own and hands its choice back once, on OK.
    connect(picker, SIGNAL(selectionChanged(QString)), this, SLOT(slotReplyToAddressesChanged(QString)));
    picker->show();
}

void SendWindow::slotReplyToAddressesChanged(const QString &text)
{
    // The picker is a separate window, so the advanced rows may have been removed before its
    // choice arrives.
    if (fieldWidgets.replyToCombo)
        fieldWidgets.replyToCombo->setEditText(text);
}

