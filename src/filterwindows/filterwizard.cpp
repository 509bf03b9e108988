/*
 * Collects a new filter's occasions, criteria and actions on wizard pages and makes the filter
 * when the user finishes. The constructor adds the pages in the order they are shown and then
 * ticks the starting box. boxRows ties each check box to its flag by index, both when the page is
 * built and when accept gathers the flags. accept then passes the new filter to an editor window
 * that outlives the wizard.
 */
#include "filterwindows/filterwizard_p.h"

#include "filterwindows/filteractionlist_p.h"
#include "filterwindows/filtercriterialist_p.h"
#include "filterwindows/filtereditor_p.h"
#include "filterwindows/wizardtextpage_p.h"

#include "filters/filter.h"
#include "toolkit/util/appinfo.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

struct BoxRow
{
    const char *label;
    quint32 flag;
};

// The rows must stand in the order of the Box enum, since the same index picks the label, the
// check box and the flag. The macro only marks a label for translation; addWhenPage translates it
// with tr.
const BoxRow boxRows[FilterWizard::BoxCount] = {
    {QT_TRANSLATE_NOOP("FilterWizard", "To &mail, as it is downloaded"), FilterFlag::ReceivingMail},
    {QT_TRANSLATE_NOOP("FilterWizard", "To n&ews, as it is downloaded"), FilterFlag::ReceivingNews},
    {QT_TRANSLATE_NOOP("FilterWizard", "To mail you &send"), FilterFlag::SendingMail},
    {QT_TRANSLATE_NOOP("FilterWizard", "To ne&ws you send"), FilterFlag::SendingNews},
    {QT_TRANSLATE_NOOP("FilterWizard", "When &opening groups"), FilterFlag::Open},
    {QT_TRANSLATE_NOOP("FilterWizard", "When &tidying groups"), FilterFlag::Tidy},
};

// The kinds are not numbered like the boxes, so subtracting one would not do: kind 2, sending
// mail, is box 2, and kind 3, receiving news, is box 1. Kind 1 takes the default branch.
int boxForKind(int kind)
{
    switch (kind) {
    case 2: return FilterWizard::SendingMailBox;
    case 3: return FilterWizard::ReceivingNewsBox;
    case 4: return FilterWizard::SendingNewsBox;
    case 5: return FilterWizard::OpeningBox;
    case 6: return FilterWizard::TidyingBox;
    default: return FilterWizard::ReceivingMailBox;
    }
}

} // namespace

FilterWizard::FilterWizard(int kind, QWidget *parent) : QWizard(parent), editorParent(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setOption(QWizard::HaveHelpButton, false);
    addIntroductionPage();
    addWhenPage();
    addCriteriaPage();
    addActionsPage();
    addFinishPage();
    // This has to follow addWhenPage, as the box pointers are null until that page is built.
    boxes[boxForKind(kind)]->setChecked(true);
    setWindowTitle(tr("New Filter Wizard"));
}

void FilterWizard::addIntroductionPage()
{
    addPage(new WizardTextPage(
        tr("Introduction"),
        tr("This wizard will take you through the steps of creating a filter.\n\n"
           "A filter looks at messages as they arrive, as you send them, or when a group is "
           "opened or tidied. Each message that meets the filter's criteria has the filter's "
           "actions carried out on it: it may be moved, copied, marked, coloured or deleted, "
           "among other things.\n\nClick Next to begin.")));
}

void FilterWizard::addWhenPage()
{
    auto *page = new WizardTextPage(tr("When To Apply Filter"),
                                    tr("When do you want to use this filter?"));
    auto *box = new QGroupBox(tr("Apply Filter"), page);
    auto *column = new QVBoxLayout(box);
    for (int i = 0; i < BoxCount; ++i) {
        boxes[i] = new QCheckBox(tr(boxRows[i].label), box);
        column->addWidget(boxes[i]);
    }
    page->contents()->addWidget(box);
    page->contents()->addStretch();
    addPage(page);
}

void FilterWizard::addCriteriaPage()
{
    auto *page = new WizardTextPage(tr("Which Messages To Apply Filter To"),
                                    tr("Which messages should this filter apply to? Add the "
                                       "criteria a message must meet; a filter without "
                                       "criteria applies to every message."));
    criteria = new FilterCriteriaList(FilterClauseList(), page);
    // The stretch of 1 gives the list the page's spare height.
    page->contents()->addWidget(criteria, 1);
    addPage(page);
}

void FilterWizard::addActionsPage()
{
    auto *page = new WizardTextPage(tr("What To Do With Matched Messages"),
                                    tr("What do you want to do with messages which match this "
                                       "filter? The actions are carried out in the order listed."));
    actions = new FilterActionList(FilterActions(), page);
    page->contents()->addWidget(actions, 1);
    addPage(page);
}

void FilterWizard::addFinishPage()
{
    addPage(new WizardTextPage(
        tr("Finish"),
        tr("You have now finished setting up this filter.\n\nWhen you click Finish, %1 creates "
           "the filter and then shows it in the filter editor, where you can give it a name "
           "and make any last changes. Click Back to return to the earlier pages.")
            .arg(appName())));
}

// The ticked boxes are combined into one value, so mail receiving and tidying together set both
// flags; with no box ticked the flags stay 0.
void FilterWizard::accept()
{
    quint32 flags = 0;
    for (int i = 0; i < BoxCount; ++i) {
        if (boxes[i]->isChecked())
            flags |= boxRows[i].flag;
    }
    auto *filter = new Filter(0, QString(), FilterExpiry::Never, 0, 0, 0, 0, 0, criteria->criteria(),
                              actions->actions(), {}, flags, QString());
    // The editor gets the wizard's own parent. As a child of the wizard it would be destroyed
    // along with it, since the wizard deletes itself on closing.
    auto *editor = new FilterEditor(editorParent, filter);
    // The criteria and actions must be read before this call, because it closes the wizard and so
    // leads to the deletion of the lists that hold them.
    QWizard::accept();
    editor->show();
}
