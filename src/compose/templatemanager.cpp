/*
 * Runs the one templates window: a list of template names whose buttons open compose windows or
 * delete template files. The names come from templateNames() and are read afresh by refreshList(),
 * so no list of templates is kept apart from the rows. openTemplatesWindow is the shared state:
 * showTemplateManager() sets it, the destructor clears it, and refreshTemplateManager() reaches
 * the window through it after a file has gone. A removal therefore comes back into refreshList()
 * while slotRemoveTemplate() is still in its loop.
 */
#include "compose/templatemanager_p.h"

#include "compose/managerframe_p.h"
#include "compose/sendwindow.h"
#include "compose/templates.h"
#include "message/message.h"
#include "toolkit/images.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/settings/config.h"

#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

TemplateManager *openTemplatesWindow = nullptr;

SendWindow *newTemplateWindow(ComposeMode mode, const Message *source)
{
    return new SendWindow(mode, source, nullptr, 0, QString(), false, nullptr, QString(), QString());
}

} // namespace

TemplateManager::TemplateManager(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Templates"));

    // The order of the captions decides which button at(0), at(1) and at(2) return below, so both
    // must change together.
    const ManagerFrame frame = buildManagerFrame(this, {tr("&Add"), tr("&Remove"), tr("&Edit")},
                                                 {tr("Name")}, {150});
    list = frame.list;
    QPushButton *add = frame.buttons.at(0);
    remove = frame.buttons.at(1);
    edit = frame.buttons.at(2);

    connect(add, &QPushButton::clicked, this, &TemplateManager::slotAddTemplate);
    connect(remove, &QPushButton::clicked, this, &TemplateManager::slotRemoveTemplate);
    connect(edit, &QPushButton::clicked, this, &TemplateManager::slotEditTemplate);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &TemplateManager::slotEditTemplate);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TemplateManager::slotSelectionChanged);

    // Must come after the buttons are stored, because the refill ends in slotSelectionChanged(),
    // which uses remove and edit.
    refreshList();
}

TemplateManager::~TemplateManager()
{
    // Closing deletes the window, so the pointer is cleared here; otherwise the next
    // showTemplateManager() would use a deleted object.
    if (openTemplatesWindow == this)
        openTemplatesWindow = nullptr;
}

TemplateManager *TemplateManager::openWindow()
{
    return openTemplatesWindow;
}

void TemplateManager::refreshList()
{
    list->clear();
    for (const QString &name : templateNames())
        addTemplateItem(name);
    // Called directly so that the buttons match the new rows even when no selection signal comes.
    slotSelectionChanged();
}

void TemplateManager::addTemplateItem(const QString &name)
{
    auto *row = new QTreeWidgetItem(list, QStringList(name));
    if (QPixmap *picture = getPixmap(QStringLiteral("template"), QSize(18, 18)))
        row->setIcon(0, QIcon(*picture));
}

void TemplateManager::slotSelectionChanged()
{
    const int selected = list->selectedCount();
    remove->setEnabled(selected >= 1);
    edit->setEnabled(selected == 1);
}

void TemplateManager::slotAddTemplate()
{
    newTemplateWindow(ComposeMode::NewTemplate, nullptr)->show();
}

void TemplateManager::slotEditTemplate()
{
    QTreeWidgetItem *row = list->selectedItem(false);
    if (!row)
        return;
    const QString name = row->text(0);
    // Parsed as it is written: the placeholders are what is being edited.
    const Message source(readTemplate(name));
    // The window gets a pointer to a local message that ends with this method, so it may use it
    // only while it is being constructed.
    SendWindow *window = newTemplateWindow(ComposeMode::EditTemplate, &source);
    window->setTemplatePath(name);
    window->show();
}

void TemplateManager::removeTemplate(const QString &name)
{
    // A removal rebuilds the list; a file that stays only loses its row.
    if (deleteTemplate(name))
        return;
    // The name is matched against the row text, and the loop stops at the first hit because
    // deleting the row shifts the ones after it.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name) {
            delete list->topLevelItem(i);
            break;
        }
    }
    slotSelectionChanged();
}

void TemplateManager::slotRemoveTemplate()
{
    // Each removal rebuilds the rows, so the names are taken before the first one goes.
    QStringList chosen;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            chosen.append(list->topLevelItem(i)->text(0));
    bool doNotAsk = isConfirmationSilenced(SilencedConfirmation::DeleteTemplate);
    // Answer 1 removes this template, 2 this one and the rest, and anything else keeps it. With A,
    // B and C chosen, 1 for A and 2 for B remove all three, C without a question.
    for (const QString &name : std::as_const(chosen)) {
        if (doNotAsk) {
            removeTemplate(name);
            continue;
        }
        bool ticked = false;
        const int answer = MsgBox::choose(this,
                                          tr("Please confirm that you wish to remove the template '%1.").arg(name),
                                          tr("&Remove"), tr("&All Selected"), tr("&Don't Remove"),
                                          tr("Don't ask me this again"), &ticked, 3);
        if (ticked) {
            // The bit is joined to the stored value with OR, so the other silenced confirmations
            // stay as they are.
            Config::setInt(ConfigKey::DisabledConfirmations,
                           Config::getInt(ConfigKey::DisabledConfirmations)
                               | confirmationBit(SilencedConfirmation::DeleteTemplate));
            doNotAsk = true;
        }
        // This silences the questions for the rest of this loop only; nothing is stored.
        if (answer == 2)
            doNotAsk = true;
        if (answer == 1 || answer == 2)
            removeTemplate(name);
    }
}

void showTemplateManager(QWidget *parent)
{
    if (!openTemplatesWindow)
        openTemplatesWindow = new TemplateManager(parent);
    openTemplatesWindow->show();
    openTemplatesWindow->raise();
    openTemplatesWindow->activateWindow();
}

void refreshTemplateManager()
{
    if (openTemplatesWindow)
        openTemplatesWindow->refreshList();
}
