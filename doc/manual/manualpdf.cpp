// Prints the user manual into one PDF: its chapters are Markdown files, read as UTF-8 in
// the order given, each starting on a new page at its first-level heading.
//
//   sorvelle_manualpdf <output.pdf> <chapter.md>...
//
// Run at build time on the offscreen platform; Qt's own text layout and PDF writer do the
// work, so the manual needs nothing the program does not already use.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>

namespace {

bool readChapter(const QString &path, QString &markdown)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "manualpdf: cannot read %s\n", qPrintable(path));
        return false;
    }
    markdown += QString::fromUtf8(file.readAll());
    markdown += QStringLiteral("\n\n");
    return true;
}

// Every chapter but the first starts a page; the text runs on within a chapter.
void breakBeforeChapters(QTextDocument &document)
{
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1)
            continue;
        if (first) {
            first = false;
            continue;
        }
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: manualpdf <output.pdf> <chapter.md>...\n");
        return 2;
    }
    QString markdown;
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        if (!readChapter(arguments.at(i), markdown))
            return 1;
    }

    QTextDocument document;
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(10);
    // No ligatures: "fi" drawn as one glyph comes out of a PDF text extraction as one
    // character, and a search for "first" no longer finds it.
    body.setStyleStrategy(QFont::PreferNoShaping);
    document.setDefaultFont(body);
    document.setMarkdown(markdown);
    breakBeforeChapters(document);

    const QString output = arguments.at(1);
    QPdfWriter writer(output);
    writer.setTitle(QStringLiteral("Sorvelle User Manual"));
    writer.setCreator(QStringLiteral("Sorvelle"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    document.print(&writer);
    if (!QFile::exists(output)) {
        std::fprintf(stderr, "manualpdf: nothing written to %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
