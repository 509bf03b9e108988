#pragma once

#include <QString>
#include <QStringView>

// The reader skips this kind of blank between the parts of a tag.
inline bool tagBlank(QChar c)
{
    return c.isSpace() && c != QChar::ParagraphSeparator;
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
    // After skipAttributes: a "/" stood between the attributes and the ">" (the reader then
    // gives the element no children).
    bool selfClosed = false;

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
        const qsizetype attributesEnd = pos;
        skipPastGreater();
        selfClosed = text.mid(attributesEnd, pos - attributesEnd).contains(u'/');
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
