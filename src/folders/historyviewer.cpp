/*
 * Keeps one list of viewed messages for the whole program and shows it in a dialog. The list and
 * the pointer to the open dialog are function-local statics, so the list outlives any dialog and
 * grows whether or not one is open. A new message goes into the list first and then, if a dialog
 * is open, into its view; a dialog opened later fills itself from the list.
 */
#include "folders/historyviewer.h"

#include "folders/messagelist.h"

#include "app/mainwindow.h"
#include "store/group.h"
#include "store/overview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QList<HistoryViewer::Entry> &history()
{
    static QList<HistoryViewer::Entry> entries;
    return entries;
}

QPointer<HistoryViewer> &openDialog()
{
    static QPointer<HistoryViewer> dialog;
    return dialog;
}

void dropDeadEntries()
{
    QList<HistoryViewer::Entry> &all = history();
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const HistoryViewer::Entry &entry) { return !entry.group; }),
              all.end());
}

} // namespace

void HistoryViewer::addMessage(Group *group, int number)
{
    // Entries of deleted groups go first, so that they do not take up any of the 100 places.
    dropDeadEntries();
    QList<Entry> &all = history();
    // A message viewed again keeps its old place; it does not move to the end as the newest.
    for (const Entry &entry : std::as_const(all))
        if (entry.group == group && entry.number == number)
            return;
    Entry entry{group, group ? group->id : 0, number};
    all.append(entry);
    if (all.size() > capacity)
        all.removeFirst();
    if (HistoryViewer *dialog = openDialog())
        dialog->addToList(entry);
}

QList<HistoryViewer::Entry> HistoryViewer::entries()
{
    dropDeadEntries();
    return history();
}

HistoryViewer *HistoryViewer::current()
{
    return openDialog();
}

void HistoryViewer::showHistory(MainWindow *window)
{
    if (!openDialog())
        openDialog() = new HistoryViewer(window);
    openDialog()->show();
}

HistoryViewer::HistoryViewer(QWidget *parent) : QDialog(parent)
{
    // The Close button calls accept, which with this attribute deletes the dialog as well; the
    // next showHistory then makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setModal(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    viewer = new MessageList(this, {.contents = MessageListContents::History});
    viewer->setMinimumSize(400, 200);
    layout->addWidget(viewer);
    auto *line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto *clear = new QPushButton(tr("C&lear History"), this);
    auto *close = new QPushButton(tr("Close"), this);
    buttons->addWidget(clear);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, &HistoryViewer::slotClear);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    setWindowTitle(tr("Viewed Message History"));

    const QList<Entry> all = entries();
    for (const Entry &entry : all)
        addToList(entry);
}

HistoryViewer::~HistoryViewer()
{
    // Cleared at the start of the teardown, so that current() does not hand out a dialog that is
    // half destroyed.
    if (openDialog() == this)
        openDialog() = nullptr;
}

void HistoryViewer::addToList(const Entry &entry)
{
    if (!entry.group || entry.number == 0)
        return;
    if (Overview *summary = entry.group->overview(entry.number, true)) {
        // Set before the summary is handed over, since MessageList::addMessage reads this mark to
        // tell a summary it may delete.
        summary->standalone = true;
        viewer->addMessage(summary, false);
    }
}

void HistoryViewer::slotClear()
{
    viewer->clear();
    history().clear();
}
