/*
 * Prints the message being written, or shows it in a preview dialog. Both slots end in
 * printMessage, which lays out a header table and then the body in a temporary document and paints
 * that on the printer it is given.
 */
#include "compose/sendwindow.h"

#include "message/message.h"
#include "toolkit/settings/config.h"
#include "viewer/messageedit.h"
#include "viewer/texttohtml.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

void SendWindow::slotPrint()
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setFullPage(false);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printMessage(&printer);
}

void SendWindow::slotPrintPreview()
{
    QPrintPreviewDialog dialog(this);
    // The dialog can ask for its pages more than once, so printMessage builds the whole document
    // afresh on each request.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &SendWindow::printMessage);
    dialog.exec();
}

void SendWindow::printMessage(QPrinter *printer)
{
    const QString html = sendOptions.richText
        ? bodyEdit->toHtml()
        : textToHtml(bodyEdit->toPlainText(), Config::getBool(ConfigKey::PrintUseColouring),
                     Config::getBool(ConfigKey::SendWrapText), Config::getInt(ConfigKey::SendWrapWidth));
    QTextDocument document;
    document.setDefaultFont(Config::printerFont());
    // Must come before writeHeaders, so that the printed headers match what the fields hold now.
    saveHeaderFields();
    const Message headers(writeHeaders(isMail(), isNews()) + '\n');
    QTextCursor cursor(&document);
    insertHeaderTable(headers, cursor);
    cursor.insertHtml(html);
    document.print(printer);
}
