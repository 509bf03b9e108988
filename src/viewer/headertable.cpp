/*
 * Lays out a message's display headers as a two-column table, bold names beside plain values, in
 * the font named by the printer header setting. The table goes in at the caller's cursor, which is
 * taken by reference and ends in the block after it. With no headers, document and cursor stay as
 * they were.
 */
#include "viewer/messageedit.h"

#include "message/message.h"
#include "toolkit/settings/config.h"

#include <QTextCursor>
#include <QTextTable>

namespace {

QFont headerTableFont()
{
    const QString description = Config::getString(ConfigKey::PrinterHeaderFont);
    // The last comma parts family from size: "Times,12" gives family "Times" and 12 points.
    // Without a comma the whole text is the family.
    const qsizetype comma = description.lastIndexOf(u',');
    QFont font;
    if (comma > 0) {
        font.setFamily(description.left(comma));
        const int size = description.mid(comma + 1).toInt();
        // toInt() gives 0 for text that is no number, and a point size must be positive, so the
        // default size then stays.
        if (size > 0)
            font.setPointSize(size);
    } else if (!description.isEmpty()) {
        font.setFamily(description);
    }
    return font;
}

} // namespace

void insertHeaderTable(const Message &message, QTextCursor &cursor)
{
    const QList<QPair<QString, QString>> headers = message.displayHeaders();
    if (headers.isEmpty())
        return;
    QTextTableFormat format;
    format.setBorder(0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setBackground(QColor(239, 239, 239));
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    format.setBottomMargin(18);
    format.setCellSpacing(1);
    format.setCellPadding(1);
    // Zero against 100 percent squeezes the names to their smallest width and leaves the rest to
    // the values.
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 0),
                                      QTextLength(QTextLength::PercentageLength, 100)});
    QTextTable *table = cursor.insertTable(int(headers.size()), 2, format);

    QTextCharFormat valueFormat;
    valueFormat.setFont(headerTableFont());
    QTextCharFormat nameFormat = valueFormat;
    nameFormat.setFontWeight(QFont::Bold);
    // The name column is as narrow as it can be: without this its names would break after
    // every letter.
    QTextBlockFormat unbroken;
    unbroken.setNonBreakableLines(true);
    for (int row = 0; row < headers.size(); ++row) {
        QTextCursor name = table->cellAt(row, 0).firstCursorPosition();
        name.setBlockFormat(unbroken);
        name.insertText(headers.at(row).first + QStringLiteral(": "), nameFormat);
        QTextCursor value = table->cellAt(row, 1).firstCursorPosition();
        value.insertText(headers.at(row).second, valueFormat);
    }
    // This is still inside the last cell; the step to the next block is what leaves the table.
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}
