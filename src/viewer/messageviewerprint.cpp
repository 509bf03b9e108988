/*
 * Prints the message being viewed, either through a print dialog or into a preview. Both ways end
 * in printMessage(), which prints a copy of the document on screen for the whole message or an
 * HTML part, and otherwise builds a new document from the source or part text.
 */
#include "viewer/messageviewer.h"

#include "toolkit/settings/config.h"
#include "viewer/texttohtml.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

void MessageViewer::printMessage(QPrinter *printer)
{
    browser->finishImport();
    QString html;
    if (sourceView) {
        html = Qt::convertFromPlainText(browser->toPlainText(), Qt::WhiteSpacePre);
    } else if (shownPart == 0 || message.isHtmlPart(shownPart)) {
        // The header table goes into a clone, so the document on screen stays as it is. A new
        // cursor stands at the start, which puts the table above the body.
        QTextDocument *clone = browser->document()->clone();
        QTextCursor cursor(clone);
        insertHeaderTable(message, cursor);
        clone->print(printer);
        delete clone;
        return;
    } else {
        html = textToHtml(message.partText(shownPart, true, false),
                          Config::getBool(ConfigKey::PrintUseColouring),
                          Config::getBool(ConfigKey::ReadWrapText),
                          Config::getInt(ConfigKey::ReadWrapWidth));
    }
    QTextDocument document;
    document.setDefaultFont(Config::printerFont());
    QTextCursor cursor(&document);
    insertHeaderTable(message, cursor);
    cursor.insertHtml(html);
    document.print(printer);
}

void MessageViewer::printPreview()
{
    QPrintPreviewDialog dialog(this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, &MessageViewer::printMessage);
    dialog.exec();
}

void MessageViewer::print()
{
    QPrinter printer;
    printer.setFullPage(false);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printMessage(&printer);
}
