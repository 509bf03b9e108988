/*
 * Keeps one transfer status window and the rows in it. A FetcherStatus builds its cells as
 * children of the window and hands them to rowAdded, which places them in the grid; its destructor
 * deletes them and reports to rowRemoved. The row count, the wish to be visible and the mark of an
 * automatic opening together decide when the window shows or hides itself. createInstance has to
 * run before a row can be added, since instance() is null until then.
 */
#include "transfer/fetchercontrol.h"

#include "accounts/account.h"
#include "toolkit/settings/config.h"
#include "transfer/fetcher.h"
#include "transfer/fetchererrorlist.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

FetcherControl *controlInstance = nullptr;

QFrame *sunkenLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

void FetcherControl::createInstance(QWidget *parent)
{
    // A second call keeps the first window and ignores the new parent.
    if (!controlInstance)
        controlInstance = new FetcherControl(parent);
}

FetcherControl *FetcherControl::instance()
{
    return controlInstance;
}

void FetcherControl::destroyInstance()
{
    delete controlInstance;
    controlInstance = nullptr;
}

FetcherControl::FetcherControl(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , grid(new QGridLayout)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    grid->setSpacing(6);
    const struct
    {
        const char *text;
        int width;
    } headers[] = {{"Account", 150}, {"Type", 100}, {"Status", 300}, {"Stop", 0}};
    // A width of 0 leaves the column at its natural size. The 100 and 300 have to match the fixed
    // label widths in FetcherStatus, or headers and cells drift apart.
    for (int column = 0; column < 4; ++column) {
        auto *label = new QLabel(tr(headers[column].text), this);
        if (headers[column].width > 0)
            label->setFixedWidth(headers[column].width);
        grid->addWidget(label, 0, column);
        grid->addWidget(sunkenLine(this), 1, column);
    }
    layout->addLayout(grid);
    layout->addWidget(sunkenLine(this));
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    auto *showErrors = new QPushButton(tr("Show &Errors"), this);
    connect(close, &QPushButton::clicked, this, &FetcherControl::accept);
    connect(showErrors, &QPushButton::clicked, this, &FetcherControl::slotShowErrors);
    buttons->addWidget(close);
    buttons->addWidget(showErrors);
    buttons->addStretch();
    layout->addLayout(buttons);
    setWindowTitle(tr("Transfer Status"));
    // Measured after the header and the buttons are in the layout, so their widths count.
    setFixedWidth(sizeHint().width());
}

// A hide request is honoured only when no row is left.
void FetcherControl::showWindow(bool show, bool automatic)
{
    FetcherControl *control = controlInstance;
    if (!control)
        return;
    if (show) {
        control->show();
        // An automatic request does not take over a window the user opened: with visibleFlag true
        // and openedAutomatically false, showWindow(true, true) leaves the mark false, and
        // rowRemoved will not hide it. An explicit request sets the mark to false in every case.
        if (!control->visibleFlag || !automatic)
            control->openedAutomatically = automatic;
        control->visibleFlag = true;
    } else if (control->rowCount == 0) {
        control->hide();
        control->visibleFlag = false;
    }
}

// The row gets no QObject parent, so whoever receives the pointer has to delete it.
FetcherStatus *FetcherControl::addStatus(Fetcher *fetcher)
{
    return new FetcherStatus(this, fetcher, fetcher->account(), QString());
}

FetcherStatus *FetcherControl::addStatus(Account *account, const QString &text)
{
    return new FetcherStatus(this, nullptr, account, text);
}

void FetcherControl::rowAdded(QList<QWidget *> widgets)
{
    ++rowCount;
    if (Config::getBool(ConfigKey::OpenStatusOnFetch)) {
        show();
        if (!visibleFlag)
            openedAutomatically = true;
        visibleFlag = true;
    }
    // Grid row numbers are not reused: after rows 2 and 3 have been added and removed, the next
    // one goes to row 4.
    for (int column = 0; column < widgets.size(); ++column)
        grid->addWidget(widgets.at(column), nextGridRow, column);
    ++nextGridRow;
    // Children made after their parent was shown start hidden.
    if (visibleFlag)
        for (QWidget *widget : widgets)
            widget->show();
}

void FetcherControl::rowRemoved()
{
    rowCount = qMax(0, rowCount - 1);
    if (rowCount == 0 && openedAutomatically) {
        hide();
        visibleFlag = false;
    }
}

// Clearing the flag records that the window was dismissed, so a later opening by rowAdded counts
// as automatic again.
void FetcherControl::accept()
{
    visibleFlag = false;
    QDialog::accept();
}

// Escape and the title bar's close button arrive here, not in accept.
void FetcherControl::reject()
{
    visibleFlag = false;
    QDialog::reject();
}

void FetcherControl::slotShowErrors()
{
    FetcherErrorList::open(this);
}

FetcherStatus::FetcherStatus(FetcherControl *control, Fetcher *fetcher, Account *account,
                             const QString &text)
    : control(control)
    , client(fetcher)
    , owner(account)
    , accountCell(new QWidget(control))
    , typeLabel(new QLabel(account ? account->typeName() : QString(), control))
    , statusLabel(new QLabel(text, control))
    , stop(new QPushButton(FetcherControl::tr("Stop"), control))
{
    auto *cell = new QHBoxLayout(accountCell);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(3);
    auto *icon = new QLabel(accountCell);
    if (account)
        icon->setPixmap(account->pixmap(QSize(18, 18)));
    auto *name = new QLabel(account ? account->name() : QString(), accountCell);
    name->setFixedWidth(150);
    cell->addWidget(icon);
    cell->addWidget(name);
    typeLabel->setFixedWidth(100);
    statusLabel->setFixedWidth(300);
    stop->setFixedSize(stop->sizeHint());
    if (fetcher)
        connect(stop, &QPushButton::clicked, this, &FetcherStatus::slotStop);
    else
        stop->setEnabled(false);
    // The order of the list is the column order of the header.
    control->rowAdded({accountCell, typeLabel, statusLabel, stop});
}

FetcherStatus::~FetcherStatus()
{
    // The window's widgets went with it.
    if (!control)
        return;
    // Takes the icon and the name label along, as they are its children.
    delete accountCell;
    delete typeLabel;
    delete stop;
    delete statusLabel;
    control->rowRemoved();
}

void FetcherStatus::setStatusText(const QString &text)
{
    statusLabel->setText(text);
}

QString FetcherStatus::statusText() const
{
    return statusLabel->text();
}

void FetcherStatus::slotStop()
{
    if (client)
        client->abortFetch();
}
