#include "compose/templatemanager.h"

#include "compose/sendwindow.h"
#include "compose/templates.h"
#include "message/message.h"
#include "toolkit/images.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/settings/config.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

TemplateManager *templateManager = nullptr;

namespace {

constexpr int removeTemplatePrompt = 0x40000;

SendWindow *newTemplateWindow(int mode, const Message *source)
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

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    list = new OrvaneListView(this);
    top->addWidget(list);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    auto *add = new QPushButton(tr("&Add"), this);
    remove = new QPushButton(tr("&Remove"), this);
    edit = new QPushButton(tr("&Edit"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(edit);
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);

    list->setHeaderLabels({tr("Name")});
    list->setColumnWidth(0, 150);
    list->header()->setSortIndicatorShown(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumSize(list->sizeHint());
    list->setMinimumWidth(350);

    connect(add, &QPushButton::clicked, this, &TemplateManager::slotAddTemplate);
    connect(remove, &QPushButton::clicked, this, &TemplateManager::slotRemoveTemplate);
    connect(edit, &QPushButton::clicked, this, &TemplateManager::slotEditTemplate);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &TemplateManager::slotEditTemplate);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &TemplateManager::slotSelectionChanged);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *bottom = new QHBoxLayout;
    bottom->setDirection(QBoxLayout::RightToLeft);
    bottom->setSpacing(6);
    auto *close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(close);
    bottom->addStretch();
    layout->addLayout(bottom);

    refreshList();
}

TemplateManager::~TemplateManager()
{
    if (templateManager == this)
        templateManager = nullptr;
}

void TemplateManager::refreshList()
{
    list->clear();
    for (const QString &name : templateNames())
        addTemplateItem(name);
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
    newTemplateWindow(2, nullptr)->show();
}

void TemplateManager::slotEditTemplate()
{
    QTreeWidgetItem *row = list->selectedItem(false);
    if (!row)
        return;
    const QString name = row->text(0);
    // Parsed as it is written: the placeholders are what is being edited.
    const Message source(readTemplate(name));
    SendWindow *window = newTemplateWindow(3, &source);
    window->templatePath = name;
    window->show();
}

void TemplateManager::removeTemplate(const QString &name)
{
    // A removal rebuilds the list; a file that stays only loses its row.
    if (deleteTemplate(name))
        return;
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
    bool doNotAsk = Config::getInt(ConfigKey::DisabledConfirmations) & removeTemplatePrompt;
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
            Config::setInt(ConfigKey::DisabledConfirmations,
                           Config::getInt(ConfigKey::DisabledConfirmations) | removeTemplatePrompt);
            doNotAsk = true;
        }
        if (answer == 2)
            doNotAsk = true;
        if (answer == 1 || answer == 2)
            removeTemplate(name);
    }
}

void showTemplateManager(QWidget *parent)
{
    if (!templateManager)
        templateManager = new TemplateManager(parent);
    templateManager->show();
    templateManager->raise();
    templateManager->activateWindow();
}

void refreshTemplateManager()
{
    if (templateManager)
        templateManager->refreshList();
}
