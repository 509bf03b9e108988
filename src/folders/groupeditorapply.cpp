/*
 * Copies what the window's controls hold into the edited groups, runs the maintenance commands on
 * them, and keeps dependent controls enabled or disabled to match. Commands ask editedGroups() for
 * the groups each time they run, because a group can be deleted while the window is open. Applying
 * goes group by group through applyToGroup(), which must not alter the controls, since the next
 * group is filled from the same ones. With several groups, a control left in its neutral state
 * keeps the group's own value; with one group, an empty field is stored as empty.
 */
#include "folders/groupeditor.h"

#include "folders/columnlist_p.h"
#include "folders/groupedit.h"
#include "folders/messagecolumns.h"

#include "accounts/accountgrouplists.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/identityedit.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/sampleedit.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/showmessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// The free functions here have no tr(), so the context is named by hand to find the strings under
// the class.
QString applyText(const char *text)
{
    return QCoreApplication::translate("GroupEditor", text);
}

// A box left in the "no change" state changes nothing.
void applyFlagBox(const QCheckBox *box, Group *group, quint32 flag)
{
    if (box->checkState() != Qt::PartiallyChecked)
        group->setFlag(flag, box->checkState() == Qt::Checked);
}

} // namespace

void GroupEditor::slotApplyButtonPressed()
{
    for (Group *g : editedGroups())
        applyToGroup(g);
}

void GroupEditor::applyToGroup(Group *g)
{
    // 1. The mailbox box switches only between mailbox and folder.
    if (mailbox->checkState() != Qt::PartiallyChecked) {
        if (g->type == GroupType::Mailbox && mailbox->checkState() == Qt::Unchecked)
            g->setType(GroupType::Folder);
        else if (g->type == GroupType::Folder && mailbox->checkState() == Qt::Checked)
            g->setType(GroupType::Mailbox);
    }
    applyFlagBox(showBoth, g, GroupFlag::ShowReadAndUnread);
    // 3. The grouping is written into every group.
    const int position = grouping->currentIndex();
    // Position 1 is threading, which is stored as a flag with an empty grouping string. Other
    // positions clear the flag and store a letter: position 2 gives Threads off and grouping =
    // letterForGrouping(2).
    g->setFlag(GroupFlag::Threads, position == 1);
    g->grouping = position == 1 ? QString() : letterForGrouping(position);
    // The grouping above and fields such as identityId and arrivalSound below are plain
    // assignments that notify nobody, so the store is marked as changed here.
    groupStore().setDirty(true);
    // 4. The identity.
    Identity *chosen = identity->identity();
    // No identity chosen means "leave as it is" for several groups, but stores 0 for a single one.
    if (!several || chosen)
        g->identityId = chosen ? storeIdentities()->identityId(chosen) : 0;
    applyFlagBox(notify, g, GroupFlag::Notify);
    // An empty sound clears the sound of a single group; with several it keeps each group's own.
    if (!several || !sound->text().isEmpty())
        g->arrivalSound = sound->text();
    applyFlagBox(listIfAllRead, g, GroupFlag::ListIfAllRead);
    applyFlagBox(hideIfEmpty, g, GroupFlag::HideIfEmpty);
    applyFlagBox(countChildren, g, GroupFlag::CountChildren);
    // The box says "archive" while the flag says the opposite, so a checked box clears NoArchive.
    // That inversion is why applyFlagBox() is not used here.
    if (archive->checkState() != Qt::PartiallyChecked)
        g->setFlag(GroupFlag::NoArchive, archive->checkState() == Qt::Unchecked);
    applyFlagBox(sign, g, GroupFlag::Sign);
    applyFlagBox(hideDeleted, g, GroupFlag::HideDeleted);
    // 13. The signature.
    if (!several || !defaultSignature->isChecked()) {
        // The two flags and the name are rewritten together, so nothing of an earlier choice
        // survives. Following a signature called "Work" clears both flags and stores "Work"; the
        // default choice clears all three.
        g->setFlag(GroupFlag::NoSignature, noSignature->isChecked());
        g->setFlag(GroupFlag::RandomSignature, randomSignature->isChecked());
        g->signatureName = followingSignature->isChecked() ? signatures->currentText() : QString();
    }
    applyFlagBox(tagline, g, GroupFlag::Tagline);
    // 15. A negative record counts back from the newest article at the next fetch.
    if (g->isNewsgroup() && resetNews->isChecked()) {
        // The extra 1 keeps the record negative even for zero articles: 0 gives -1 and 50 gives
        // -51.
        const qint32 record = -1 - articles->value();
        setLastArticleAllAccounts(g, record);
    }
    if (g->isImap() || g->isNewsgroup())
        applyFlagBox(headersOnly, g, GroupFlag::HeadersOnly);
    if (g->isNewsgroup())
        applyFlagBox(stopFetching, g, GroupFlag::StopFetching);
    // 18. Tidying; never for IMAP groups.
    if (!g->isImap() && allowTidy->checkState() != Qt::PartiallyChecked) {
        // Zero days is the stored form of tidying switched off; the number in the spin box is then
        // ignored, while the options below are still saved.
        g->tidyDays = allowTidy->checkState() == Qt::Checked ? tidyDays->value() : 0;
        g->setFlag(GroupFlag::TidyOnlyRead, tidyOnlyRead->isChecked());
        g->setFlag(GroupFlag::TidyFilters, tidyFilters->isChecked());
        const QList<Group *> target = tidyTarget->groups();
        // One target is kept, the first of the list; the empty test comes before first(), which
        // needs an entry.
        g->setTidyTarget(tidyDelete->isChecked() || target.isEmpty() ? nullptr : target.first());
    }
    // 19. Columns, with one group only. The stored string is compared in the chooser's own
    // form (widths kept, columns it does not offer left out), so an untouched chooser
    // rewrites nothing; an empty stored string is written out explicitly.
    if (!several) {
        const QString chosenColumns = columns->columnString();
        const QString chosenSort = columns->sortString();
        if (g->columnString.isEmpty()
            || ColumnList::normalisedColumnString(g->columns()) != chosenColumns
            || g->sortOrder() != chosenSort) {
            // Both strings are set before the signal, so that a directly connected slot reading
            // the group finds the new columns and sort order together.
            g->sortString = chosenSort;
            g->columnString = chosenColumns;
            emit g->groupColumnsChanged(g);
        }
    }
}

void GroupEditor::slotRepair()
{
    for (Group *g : editedGroups())
        g->repair(true, false);
    // The translated text goes through "%s" so that a percent sign in it is not read as a format.
    showMessageTo(this, MessageInformation, "%s",
                  applyText("Repair of selected groups completed").toUtf8().constData());
}

void GroupEditor::slotCompact()
{
    for (Group *g : editedGroups())
        g->compact();
}

void GroupEditor::slotTidy()
{
    for (Group *g : editedGroups())
        g->tidy();
}

void GroupEditor::slotOpenGroupDir()
{
    const QList<Group *> living = editedGroups();
    // Without this test first() below would run on an empty list once all the edited groups have
    // been deleted.
    if (living.isEmpty())
        return;
    showMessageTo(this, MessageInformation, "%s",
                  applyText("WARNING!  Making changes to these files could stop\n%1 from working or lead to loss "
                            "of data.  Do not\nmake any changes unless you know what you are doing.")
                      .arg(appName())
                      .toUtf8()
                      .constData());
    const QString directory = living.first()->directory();
    if (!QFileInfo(directory).isDir())
        return;
    shellOpen(QDir::toNativeSeparators(directory));
}

void GroupEditor::slotUpdateTidyGroup()
{
    // The move button can stay checked while it is disabled, so both states are asked.
    tidyTarget->setEnabled(tidyMove->isChecked() && tidyMove->isEnabled());
}

void GroupEditor::slotDoTidyClicked()
{
    // The "no change" state counts as off here, so with several groups these fields open up once
    // the box is definitely checked.
    const bool on = allowTidy->checkState() == Qt::Checked;
    for (QWidget *field : std::initializer_list<QWidget *>{tidyDays, tidyOnlyRead, tidyFilters, tidyDelete, tidyMove})
        field->setEnabled(on);
    tidyTarget->setEnabled(on && tidyMove->isChecked());
}

void GroupEditor::slotIdentityChanged()
{
    const bool chosen = identity->identity() != nullptr;
    // Random and following signatures need an identity. The choice moves to the default before the
    // two buttons are disabled, otherwise a disabled button would stay checked and be applied.
    if (!chosen && (randomSignature->isChecked() || followingSignature->isChecked()))
        defaultSignature->setChecked(true);
    randomSignature->setEnabled(chosen);
    followingSignature->setEnabled(chosen);
    fillSignatures();
}

void GroupEditor::slotSigChanged()
{
    signatures->setEnabled(followingSignature->isChecked());
}

void GroupEditor::slotResetNewsStatusToggled()
{
    articlesRow->setEnabled(resetNews->isChecked());
}
