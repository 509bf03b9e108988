/*
 * Runs one filter over chosen groups from a modeless dialog. The filter and the groups can vanish
 * while it is open or during the run itself, so the filter pointer is cleared on notice of its
 * destruction and each group is looked up again before its turn.
 */
#include "filterwindows/filterapplydialog_p.h"

#include "filterwindows/modelwatch_p.h"

#include "filters/filter.h"
#include "folders/groupedit.h"
#include "store/group.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/util/showmessage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FilterApplyDialog::FilterApplyDialog(Filter *filter, QWidget *parent)
    : QDialog(parent), used(filter)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Use Filter"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    name = new QLineEdit(filter ? filter->name() : QString(), this);
    name->setReadOnly(true);
    auto *nameLabel = new QLabel(tr("Use &filter:"), this);
    nameLabel->setBuddy(name);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(name, 0, 1);
    groups = new GroupEdit(GroupPickerMode::PickGroups, QList<GroupType>(), this);
    auto *groupLabel = new QLabel(tr("On &groups:"), this);
    groupLabel->setBuddy(groups);
    grid->addWidget(groupLabel, 1, 0);
    grid->addWidget(groups, 1, 1);
    layout->addWidget(new hQWindowLine(this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &FilterApplyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The pointer is only compared, as the filter behind it is going away; clearing it also makes
    // a run in progress skip its remaining groups.
    connect(&ModelWatch::instance(), &ModelWatch::filterDestroyed, this, [this](Filter *gone) {
        if (gone == used) {
            used = nullptr;
            close();
        }
    });
}

void FilterApplyDialog::accept()
{
    if (!used)
        return;
    // A copy, so the chooser may drop groups while the loop runs over it.
    const QList<Group *> chosen = groups->groups();
    if (chosen.isEmpty()) {
        showMessageTo(this, MessageInformation, "%s",
                      tr("You have not specified any groups to use the filter on").toUtf8().constData());
        return;
    }
    for (Group *group : chosen) {
        // A run's actions may remove the filter (an expiry) or the later groups.
        if (!used || !groups->groups().contains(group))
            continue;
        // A false result ends the run and leaves the dialog open with the later groups untouched;
        // a filter that vanished only skips the rest and lets the dialog finish normally.
        if (!used->applyToGroup(group, 0, ListDisplayMode::GroupDefault))
            return;
    }
    QDialog::accept();
}
