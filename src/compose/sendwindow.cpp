#include "compose/sendwindow.h"

#include "viewer/messagehighlighter.h"
#include "toolkit/settings/config.h"

#include <QSplitter>
#include <QVBoxLayout>

QList<SendWindow *> sendWindowList;
QMap<QString, QKeySequence> SendWindow::sendShortcuts;

SendWindow::SendWindow(int mode, const Message *source, Group *group, int number,
                       const QString &mailto, bool sendAtOnce, const QList<Group *> *groups,
                       const QString &quoted, const QString &to)
    : hQMainWindow(nullptr), mode(mode), sourceNumber(number), sendAtOnce(sendAtOnce)
{
    Q_UNUSED(source)
    Q_UNUSED(mailto)
    Q_UNUSED(quoted)
    Q_UNUSED(to)
    sourceGroup = group;
    if (groups)
        for (Group *target : *groups)
            Q_UNUSED(target)
    createEditors(false);
    sendWindowList.append(this);
}

SendWindow::~SendWindow()
{
    sendWindowList.removeAll(this);
}

void SendWindow::createEditors(bool show)
{
    centralBox = new QWidget;
    auto *layout = new QVBoxLayout(centralBox);
    layout->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(centralBox);
    splitter = new QSplitter(Qt::Vertical, centralBox);
    splitter->setOpaqueResize(true);
    layout->addWidget(splitter);
    headerArea = new QWidget(splitter);
    new QVBoxLayout(headerArea);
    bodyEdit = new SendWindowTextEdit(this, splitter);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 2147483647);
    bodyHighlighter = new MessageHighlighter(bodyEdit);
    bodyEdit->setPlainText(initialBody);
    if (show)
        centralBox->show();
}

SendWindowTextEdit::SendWindowTextEdit(SendWindow *window, QWidget *parent)
    : MessageEdit(parent), window(window)
{
    setAcceptDrops(true);
}
