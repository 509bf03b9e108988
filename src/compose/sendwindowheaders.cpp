#include "compose/sendwindow.h"
#include "toolkit/util/hookmembers.h"

#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "compose/sendwindowgroupfields.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "message/charsets.h"
#include "message/pgp.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/addressedit.h"
#include "toolkit/fieldhooks.h"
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

ComposeHooks &composeHooks()
{
    static ComposeHooks hooks;
    return hooks;
}

namespace {

QStringList commaEntries(const QString &text)
{
    QStringList entries;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            entries.append(trimmed);
    }
    return entries;
}

void addListGroups(const QStringList &entries, QList<Group *> &groups)
{
    for (const QString &entry : entries)
        if (MailingList *list = findMailingListByAddress(extractAddress(entry)))
            if (Group *group = findGroupById(list->groupId()))
                groups.append(group);
}

void addNewsgroups(const QString &names, QList<Group *> &groups)
{
    for (const QString &name : commaEntries(names))
        if (Group *group = findOrCreateGroup(name, GroupType::Newsgroup, nullptr, false))
            groups.append(group);
}

QLabel *headerLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The groups the message goes to, from the stored header texts.
QList<Group *> SendWindow::headerTargetGroups() const
{
    QList<Group *> groups;
    if (isMail()) {
        addListGroups(commaEntries(to + QLatin1Char(',') + cc + QLatin1Char(',') + bcc), groups);
    } else if (isNews()) {
        addNewsgroups(newsgroups, groups);
        addListGroups(commaEntries(cc), groups);
    }
    return groups;
}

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

    fromCombo = new QComboBox(headerBox);
    fromCombo->setEditable(true);
    QStringList fromTexts = identityFromTexts(false);
    fromTexts.sort();
    fromCombo->addItems(fromTexts);
    fromCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(fromCombo, &QComboBox::textActivated, this, &SendWindow::slotIdentityChanged);
    int row = 0;
    headerGrid->addWidget(headerLabel(tr("&From:"), fromCombo, headerBox), row, 0);
    headerGrid->addWidget(fromCombo, row++, 1);

    if (isMail()) {
        toEdit = new AddressEdit(QStringLiteral("To"), QString(), headerBox);
        connect(toEdit, &AddressEdit::addressesChanged, this, &SendWindow::slotRecipientsChanged);
        headerGrid->addWidget(headerLabel(tr("&To:"), toEdit, headerBox), row, 0);
        headerGrid->addWidget(toEdit, row++, 1);
    }
    if (isNews()) {
        newsgroupsEdit = makeGroupField(GroupFieldKind::Newsgroups, false, headerBox);
        if (newsgroupsEdit) {
            QWidget *field = groupFieldWidget(newsgroupsEdit);
            headerGrid->addWidget(headerLabel(tr("&Newsgroups:"), field, headerBox), row, 0);
            headerGrid->addWidget(field, row++, 1);
        }
    }
    ccEdit = new AddressEdit(QStringLiteral("CC"), QString(), headerBox);
    connect(ccEdit, &AddressEdit::addressesChanged, this, &SendWindow::slotRecipientsChanged);
    headerGrid->addWidget(headerLabel(isMail() ? tr("&CC:") : tr("Mail &copy to:"), ccEdit, headerBox),
                          row, 0);
    headerGrid->addWidget(ccEdit, row++, 1);
    subjectEdit = new QLineEdit(headerBox);
    headerGrid->addWidget(headerLabel(tr("&Subject:"), subjectEdit, headerBox), row, 0);
    headerGrid->addWidget(subjectEdit, row++, 1);

    if (advancedShown)
        buildAdvancedRows(false);
    if (showAdvancedAction) {
        const QSignalBlocker blocker(showAdvancedAction);
        showAdvancedAction->setChecked(advancedShown);
    }
}

void SendWindow::buildAdvancedRows(bool show)
{
    if (show)
        saveHeaderFields();
    int row = headerGrid->rowCount();
    if (isMail()) {
        bccEdit = new AddressEdit(QStringLiteral("BCC"), bcc, headerBox);
        connect(bccEdit, &AddressEdit::addressesChanged, this, &SendWindow::slotRecipientsChanged);
        bccLabel = headerLabel(tr("&BCC:"), bccEdit, headerBox);
        headerGrid->addWidget(bccLabel, row, 0);
        headerGrid->addWidget(bccEdit, row++, 1);
    }
    fileInEdit = makeGroupField(GroupFieldKind::FileIn, isMail(), headerBox);
    if (fileInEdit) {
        QWidget *field = groupFieldWidget(fileInEdit);
        setGroupFieldGroup(fileInEdit, fileInGroup);
        fileInLabel = headerLabel(tr("F&ile in:"), field, headerBox);
        headerGrid->addWidget(fileInLabel, row, 0);
        headerGrid->addWidget(field, row++, 1);
    }
    if (isNews()) {
        followupToEdit = makeGroupField(GroupFieldKind::Newsgroups, false, headerBox);
        if (followupToEdit) {
            QWidget *field = groupFieldWidget(followupToEdit);
            followupToLabel = headerLabel(tr("Follo&wup To:"), field, headerBox);
            headerGrid->addWidget(followupToLabel, row, 0);
            headerGrid->addWidget(field, row++, 1);
        }
    }
    replyToBox = new QWidget(headerBox);
    auto *replyLayout = new QHBoxLayout(replyToBox);
    replyLayout->setContentsMargins(0, 0, 0, 0);
    replyLayout->setSpacing(6);
    replyToCombo = new QComboBox(replyToBox);
    replyToCombo->setEditable(true);
    replyToCombo->addItems(identityFromTexts(true));
    replyToCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    replyToButton = new QPushButton(tr("Change..."), replyToBox);
    replyToButton->setFixedSize(replyToButton->sizeHint());
    connect(replyToButton, &QPushButton::clicked, this, &SendWindow::slotSelectReplyToAddresses);
    replyLayout->addWidget(replyToCombo);
    replyLayout->addWidget(replyToButton);
    replyToLabel = headerLabel(tr("Re&ply To:"), replyToCombo, headerBox);
    headerGrid->addWidget(replyToLabel, row, 0);
    headerGrid->addWidget(replyToBox, row++, 1);

    if (show) {
        for (QWidget *made : {static_cast<QWidget *>(bccLabel), static_cast<QWidget *>(bccEdit),
                              static_cast<QWidget *>(fileInLabel), static_cast<QWidget *>(followupToLabel),
                              static_cast<QWidget *>(replyToLabel), replyToBox})
            if (made)
                made->show();
        if (fileInEdit)
            groupFieldWidget(fileInEdit)->show();
        if (followupToEdit)
            groupFieldWidget(followupToEdit)->show();
        QWidget::show();
        loadHeaderFields();
    }
}

void SendWindow::slotToggleAdvanced(bool on)
{
    if (on == advancedShown || !headerGrid)
        return;
    advancedShown = on;
    if (on)
        buildAdvancedRows(true);
    else
        removeAdvancedRows();
}

void SendWindow::slotIdentityChanged(const QString &fromLine)
{
    Identity *chosen = identityByAddress(extractAddress(fromLine));
    if (!chosen)
        return;
    identity = chosen;
    bool addTagline = chosen->appendTagline();
    const QList<Group *> targets = targetGroupList();
    const QString signature = chooseSignature(chosen, sourceGroup,
                                              targets.isEmpty() ? nullptr : &targets, &addTagline);
    setSignature(chosen, signature, addTagline);
    replyTo = chosen->replyTo;
    if (!fileInGroup || !Config::getBool(ConfigKey::FileInSameFolder))
        fileInGroup = defaultSentGroup(chosen);
    if (replyToCombo)
        replyToCombo->setEditText(replyTo);
    if (fileInEdit)
        setGroupFieldGroup(fileInEdit, fileInGroup);
}

Group *SendWindow::defaultSentGroup(Identity *forIdentity) const
{
    Group *sent = nullptr;
    if (forIdentity)
        sent = isMail() ? forIdentity->sentMailGroup() : forIdentity->sentNewsGroup();
    if (sent)
        return sent;
    if (isMail() && Config::getBool(ConfigKey::KeepSentMail))
        return sentMailGroup;
    if (isNews() && Config::getBool(ConfigKey::KeepSentNews))
        return sentNewsGroup;
    return nullptr;
}

QString SendWindow::chooseSignature(Identity *identity, Group *source,
                                    const QList<Group *> *targets, bool *addTagline)
{
    if (!identity)
        return QString();
    QList<Group *> groups = headerTargetGroups();
    if (groups.isEmpty()) {
        if (targets)
            groups = *targets;
        else if (source)
            groups.append(source);
    }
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

void SendWindow::slotAboutToShowMessageMenu()
{
    delete signatureMenu;
    signatureMenu = nullptr;
    Identity *chosen = fromCombo ? identityByAddress(extractAddress(fromCombo->currentText())) : nullptr;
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
            connect(entry, &QAction::triggered, this, [this, i] { slotSigSelected(i); });
        }
    } else {
        signatureMenu->setEnabled(false);
    }
    menu->addMenu(signatureMenu);
}

void SendWindow::slotChooseSig()
{
    Identity *chosen = fromCombo ? identityByAddress(extractAddress(fromCombo->currentText())) : nullptr;
    if (!chosen)
        return;
    QMenu menu(this);
    for (const QString &name : chosen->signatureNames())
        menu.addAction(name);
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
    if (!composeHooks().contactSendOptions)
        return;
    const QString joined = (toEdit ? toEdit->addresses(false) : QString()) + QLatin1Char(',')
                           + (ccEdit ? ccEdit->addresses(false) : QString()) + QLatin1Char(',')
                           + (bccEdit ? bccEdit->addresses(false) : QString());
    bool found = false;
    bool differing = false;
    bool wantSign = false;
    bool wantEncrypt = false;
    bool wantReceipt = false;
    int mib = 0;
    for (const QString &entry : splitAddressList(joined)) {
        const ContactSendOptions options = composeHooks().contactSendOptions(extractAddress(entry));
        if (!options.overrides)
            continue;
        if (found && (options.sign != wantSign || options.encrypt != wantEncrypt
                      || options.receipt != wantReceipt))
            differing = true;
        wantSign = options.sign;
        wantEncrypt = options.encrypt;
        wantReceipt = options.receipt;
        found = true;
        const int c = ::charsetMib(options.charset);
        if (c != 0) {
            if (mib != 0 && mib != c)
                differing = true;
            else
                mib = c;
        }
    }
    if (!found)
        return;
    const bool pgpReady = pgp() && pgp()->isAvailable();
    if (!receiptSetByUser && requestReceiptAction) {
        requestReceiptAction->setChecked(wantReceipt);
        receiptSetByUser = false;
    }
    if (!encryptSetByUser && pgpReady && encryptAction) {
        encryptAction->setChecked(wantEncrypt);
        encryptSetByUser = false;
    }
    if (!signSetByUser && pgpReady && signAction) {
        signAction->setChecked(wantSign);
        signSetByUser = false;
    }
    if (mib != 0) {
        charsetMib = mib;
        updateCaption();
    }
    if (differing)
        showMessage(1, "%s",
                    tr("Your recipients have differing send option preferences.\n"
                       "Only one set of preferences has been respected.").toLocal8Bit().constData());
}

void SendWindow::initialiseSecurityOptions(const QList<Group *> *targets)
{
    sign = false;
    if (!pgp() || !pgp()->isAvailable()) {
        encrypt = false;
        return;
    }
    encrypt = isMail() && Config::getBool(ConfigKey::EncryptByDefault);
    sign = Config::getBool(isMail() ? ConfigKey::SignPrivateByDefault : ConfigKey::SignPublicByDefault);
    QList<Group *> groups = headerTargetGroups();
    if (groups.isEmpty()) {
        if (targets)
            groups = *targets;
        else if (sourceGroup)
            groups.append(sourceGroup);
    }
    for (Group *group : std::as_const(groups))
        if (group->hasFlag(GroupFlag::Sign))
            sign = true;
}

bool SendWindow::hasNoArchiveTarget(const QString &addresses, const QString &newsgroups)
{
    QList<Group *> groups;
    addListGroups(splitAddressList(addresses), groups);
    addNewsgroups(newsgroups, groups);
    for (Group *group : std::as_const(groups))
        if (group->hasFlag(GroupFlag::NoArchive))
            return true;
    return false;
}

void SendWindow::slotSelectReplyToAddresses()
{
    if (!replyToCombo)
        return;
    QWidget *picker = fieldHooks().createAddressPicker(this, tr("Reply To"), replyToCombo->currentText(),
                                                       false);
    if (!picker)
        return;
    // The picker lives on as a window of its own and hands its choice back once, on OK.
    connect(picker, SIGNAL(selectionChanged(QString)), this, SLOT(slotReplyToAddressesChanged(QString)));
    picker->show();
}

void SendWindow::slotReplyToAddressesChanged(const QString &text)
{
    if (replyToCombo)
        replyToCombo->setEditText(text);
}

void ComposeHooks::listMembers(HookMembers &members) const
{
    members.add("contactSendOptions", contactSendOptions);
    members.add("addAutomaticContact", addAutomaticContact);
}
