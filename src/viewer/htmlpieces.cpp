#include "viewer/htmlpieces_p.h"

#include "toolkit/util/htmltagreader.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace {

// Elements the rich-text reader never gives children.
bool readerVoidElement(QStringView name)
{
    return name == u"img" || name == u"br" || name == u"hr" || name == u"meta";
}

// Elements HTML calls empty that the reader may keep open: no cut while one could be.
bool unsureVoidElement(QStringView name)
{
    static const QSet<QString> names = {
        QStringLiteral("area"),  QStringLiteral("base"),   QStringLiteral("basefont"),
        QStringLiteral("col"),   QStringLiteral("embed"),  QStringLiteral("frame"),
        QStringLiteral("input"), QStringLiteral("isindex"), QStringLiteral("keygen"),
        QStringLiteral("link"),  QStringLiteral("param"),  QStringLiteral("source"),
        QStringLiteral("track"), QStringLiteral("wbr")};
    return names.contains(name.toString());
}

// Elements whose effect reaches every later piece (style sheets, rich-text mode, the body
// itself): after one of them in the body nothing more is cut.
bool documentWideElement(QStringView name)
{
    return name == u"html" || name == u"head" || name == u"body" || name == u"style"
           || name == u"script" || name == u"link" || name == u"meta" || name == u"base"
           || name == u"title" || name == u"frameset" || name == u"xxxx";
}

// What may stand before the body without adding text to the document.
bool headElement(QStringView name)
{
    return name == u"html" || name == u"head" || name == u"title" || name == u"style"
           || name == u"meta" || name == u"link" || name == u"base" || name == u"xxxx";
}

bool tableGroup(QStringView name)
{
    return name == u"table" || name == u"thead" || name == u"tbody" || name == u"tfoot";
}

// True when the reader would move, close or invent elements around this start tag, so
// that its idea of what is open could differ from the plain stack kept here.
bool restructures(QStringView name, const QStringList &open)
{
    const qsizetype n = open.size();
    const auto at = [&](qsizetype back) {
        return n > back ? QStringView(open.at(n - 1 - back)) : QStringView();
    };
    if (name == u"td" || name == u"th")
        return !(at(0) == u"tr" || ((at(0) == u"td" || at(0) == u"th") && at(1) == u"tr"));
    if (name == u"tr")
        return !(tableGroup(at(0)) || (at(0) == u"tr" && tableGroup(at(1)))
                 || ((at(0) == u"td" || at(0) == u"th") && at(1) == u"tr"
                     && tableGroup(at(2))));
    if (name == u"thead" || name == u"tbody" || name == u"tfoot" || name == u"caption")
        return at(0) != u"table";
    if (name == u"dd")
        return !(at(0) == u"dt" || at(0) == u"dl");
    if (name == u"dt")
        return at(0) != u"dl";
    if (name == u"p")
        return open.contains(QStringLiteral("p"));
    if (name == u"li")
        return at(0) == u"li";
    return false;
}

} // namespace

HtmlPieces findHtmlPieces(QStringView html, qsizetype minimumPiece)
{
    HtmlPieces pieces;
    // The reader imports only the part between these markers when it finds them.
    if (html.contains(u"<!--StartFragment-->"))
        return pieces;
    HtmlTagReader reader(html);
    bool inBody = false;
    int inHeadText = 0;
    QSet<QString> headNames;
    QStringList open;
    qsizetype lastCut = 0;
    while (reader.pos < reader.size) {
        const QChar c = html[reader.pos];
        if (c != u'<') {
            // Text before the body would be repeated with every piece.
            if (!inBody && inHeadText == 0 && !c.isSpace())
                return HtmlPieces();
            ++reader.pos;
            continue;
        }
        const qsizetype tagStart = reader.pos++;
        reader.skipBlanks();
        if (reader.pos < reader.size && html[reader.pos] == u'!') {
            reader.skipDeclaration();
        } else if (reader.pos < reader.size && html[reader.pos] == u'/') {
            ++reader.pos;
            const QString name = reader.word().toLower().trimmed();
            reader.skipPastGreater();
            if (!inBody) {
                if ((name == u"title" || name == u"style") && inHeadText > 0)
                    --inHeadText;
            } else if (const qsizetype at = open.lastIndexOf(name); at >= 0) {
                open.resize(at);
            } else if (headNames.contains(name) || documentWideElement(name)) {
                // It may close what the head opened (the body itself, for one).
                break;
            }
        } else {
            const QString name = reader.word().toLower();
            reader.skipAttributes();
            if (reader.unsure)
                break;
            if (!inBody) {
                if (name == u"body") {
                    inBody = true;
                    pieces.bodyStart = reader.pos;
                } else if (!headElement(name)) {
                    return HtmlPieces();
                } else {
                    headNames.insert(name);
                    if (name == u"title" || name == u"style")
                        ++inHeadText;
                }
                continue;
            }
            if (documentWideElement(name) || restructures(name, open))
                break;
            if (unsureVoidElement(name)) {
                if (open.isEmpty())
                    break;
                continue;
            }
            if (readerVoidElement(name))
                continue;
            if (name == u"table" && open.isEmpty() && tagStart - lastCut >= minimumPiece) {
                pieces.cuts.append(tagStart);
                lastCut = tagStart;
            }
            open.append(name);
        }
        if (reader.unsure)
            break;
    }
    if (!inBody)
        return HtmlPieces();
    return pieces;
}
