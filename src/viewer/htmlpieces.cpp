#include "viewer/htmlpieces.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace {

// The reader skips this kind of blank between the parts of a tag.
bool tagBlank(QChar c)
{
    return c.isSpace() && c != QChar::ParagraphSeparator;
}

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

// Reads tags the way the rich-text reader does (any "<" opens one; words may be quoted;
// the tag ends at the first ">" after its attributes) and says when a construct could be
// read two ways.
class HtmlTagReader
{
public:
    explicit HtmlTagReader(QStringView text) : text(text), size(text.size()) {}

    QStringView text;
    qsizetype size;
    qsizetype pos = 0;
    bool unsure = false;

    void skipBlanks()
    {
        while (pos < size && tagBlank(text[pos]))
            ++pos;
    }

    void skipPastGreater()
    {
        while (pos < size && text[pos++] != u'>') {
        }
    }

    QString word()
    {
        QString result;
        if (pos < size && text[pos] == u'"') {
            ++pos;
            while (pos < size) {
                const QChar c = text[pos++];
                if (c == u'"')
                    break;
                result += c;
            }
        } else if (pos < size && text[pos] == u'\'') {
            ++pos;
            while (pos < size) {
                const QChar c = text[pos++];
                // Reader versions differ on a quote after a backslash.
                if (c == u'\\')
                    unsure = true;
                if (c == u'\'')
                    break;
                result += c;
            }
        } else {
            while (pos < size) {
                const QChar c = text[pos];
                if (c == u'>' || (c == u'/' && pos + 1 < size && text[pos + 1] == u'>')
                    || c == u'<' || c == u'=' || c.isSpace())
                    break;
                result += c;
                ++pos;
            }
        }
        return result;
    }

    // From after the tag name to after the tag's ">".
    void skipAttributes()
    {
        while (pos < size) {
            skipBlanks();
            if (pos >= size || text[pos] == u'>')
                break;
            if (text[pos] == u'/') {
                // Reader versions differ: one ends the attributes here, one reads on.
                const qsizetype greater = text.indexOf(u'>', pos);
                const QStringView rest =
                    text.mid(pos, (greater < 0 ? size : greater) - pos);
                if (rest.contains(u'"') || rest.contains(u'\''))
                    unsure = true;
                break;
            }
            if (word().isEmpty())
                break;
            skipBlanks();
            if (pos < size && text[pos] == u'=') {
                ++pos;
                skipBlanks();
                word();
            }
        }
        skipPastGreater();
    }

    // At the "!" of "<!": a comment or a declaration.
    void skipDeclaration()
    {
        const qsizetype bang = pos;
        if (bang + 1 < size && text[bang + 1] == u'-') {
            // Reader versions disagree on "<!-x" and on where the search for "-->" starts:
            // a comment both readings end at the same place is safe, any other is not.
            const bool bothComment = bang + 2 < size && text[bang + 2] == u'-';
            const qsizetype strictEnd = text.indexOf(u"-->", bang + 3);
            const qsizetype looseEnd = text.indexOf(u"-->", bang + 4);
            if (!bothComment || strictEnd != looseEnd) {
                unsure = true;
                return;
            }
            pos = strictEnd < 0 ? size : strictEnd + 3;
            return;
        }
        // HTML ends a CDATA section at "]]>", the reader at the first ">".
        if (text.mid(bang, 8) == u"![CDATA[") {
            unsure = true;
            return;
        }
        skipPastGreater();
    }
};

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
