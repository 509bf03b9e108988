/*
 * Loads the two log files once into a read-only text view and then grows that text one paragraph
 * at a time through append. Closing can arrive through accept, reject or the window's close event,
 * and each of them calls reportClosed before the window goes. The closedReported flag they share
 * keeps the signal to a single emission.
 */
#include "toolkit/logviewer.h"

#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/util/textfiles.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

LogViewer::LogViewer(const QString &logPath, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      view(new QPlainTextEdit(this))
{
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    view->setReadOnly(true);
    view->setMinimumSize(400, 200);
    layout->addWidget(view);
    layout->addWidget(new hQWindowLine(this));

    addCloseButtonRow(this, layout);

    QString text = readTextFile(logPath + QStringLiteral(".old"), nullptr)
        + readTextFile(logPath, nullptr);
    // The view's last paragraph is the log's last line; live lines become paragraphs after
    // it, so the final line end would otherwise show as an empty line before them.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    view->setPlainText(text);
    view->moveCursor(QTextCursor::End);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
}

void LogViewer::append(const QString &line)
{
    QString paragraph = line;
    // appendPlainText starts a new paragraph by itself, so "abc\r\n" is cut to "abc"; a line end
    // left in would show as an empty line.
    while (paragraph.endsWith(QLatin1Char('\n')) || paragraph.endsWith(QLatin1Char('\r')))
        paragraph.chop(1);
    view->appendPlainText(paragraph);
}

void LogViewer::reportClosed()
{
    if (closedReported)
        return;
    // Set before the signal goes out, so a slot that closes the window again causes no second one.
    closedReported = true;
    emit logViewerClosed();
}

void LogViewer::accept()
{
    reportClosed();
    QDialog::accept();
}

void LogViewer::reject()
{
    reportClosed();
    QDialog::reject();
}

void LogViewer::closeEvent(QCloseEvent *event)
{
    reportClosed();
    event->accept();
}
