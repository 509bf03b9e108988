#include "toolkit/util/htmlnesting.h"

#include "toolkit/util/htmltagreader.h"

#include <QHash>
#include <QList>

namespace {

// Elements the rich-text reader never gives children.
bool readerVoidElement(QStringView name)
{
    return name == u"img" || name == u"br" || name == u"hr" || name == u"meta";
}

// The reader's block elements (its own table, not HTML's): a new paragraph closes the
// inline elements up to the nearest of them, and that one too when it is a paragraph.
bool readerBlockElement(QStringView name)
{
    static const QList<QStringView> names = {
        u"blockquote", u"body", u"caption", u"center", u"dd", u"div", u"dl", u"dt", u"h1",
        u"h2",         u"h3",   u"h4",      u"h5",     u"h6", u"hr",  u"li", u"ol", u"p",
        u"pre",        u"qt",   u"td",      u"th",     u"ul"};
    return names.contains(name);
}

bool tableStructure(QStringView name)
{
    return name == u"tr" || name == u"td" || name == u"th" || name == u"thead"
        || name == u"tbody" || name == u"tfoot" || name == u"caption";
}

// Where the reader accepts an element; anywhere else it closes elements until it can.
bool allowedInContext(QStringView name, QStringView parent)
{
    if (name == u"dd")
        return parent == u"dt" || parent == u"dl";
    if (name == u"dt")
        return parent == u"dl";
    if (name == u"tr")
        return parent == u"table" || parent == u"thead" || parent == u"tbody" || parent == u"tfoot";
    if (name == u"td" || name == u"th")
        return parent == u"tr";
    if (name == u"thead" || name == u"tbody" || name == u"tfoot" || name == u"caption")
        return parent == u"table";
    if (name == u"body")
        return parent != u"head";
    return true;
}

// What a dropped element leaves behind, so that words of two cells or blocks do not run
// together.
QLatin1String separatorFor(QStringView name)
{
    if (name == u"td" || name == u"th")
        return QLatin1String(" ");
    if (name == u"tr" || (readerBlockElement(name) && name != u"hr"))
        return QLatin1String("<br>");
    return QLatin1String("");
}

// Letters, digits and "-_:.": a name that reads back the same in an end tag.
bool plainTagName(QStringView name)
{
    for (QChar c : name)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u':' && c != u'.')
            return false;
    return true;
}

bool listItem(QStringView name)
{
    return name == u"li" || name == u"dt" || name == u"dd";
}

bool listContainer(QStringView name)
{
    return name == u"ul" || name == u"ol" || name == u"dl";
}

// The elements open in the reader, as this reading follows them. Every element this
// reading closes gets its end tag written out, so the reader never keeps one open that is
// not counted here; tables and rows the reader would invent around a stray cell are
// written out too, and so counted.
class OpenElements
{
public:
    qsizetype size() const { return entries.size(); }
    const QString &at(qsizetype i) const { return entries.at(i).name; }
    bool has(const QString &name) const { return !positions.value(name).isEmpty(); }
    qsizetype nearest(const QString &name) const
    {
        const QList<qsizetype> found = positions.value(name);
        return found.isEmpty() ? -1 : found.last();
    }
    // Tables among the first n elements.
    int tablesBelow(qsizetype n) const { return n == 0 ? 0 : entries.at(n - 1).tables; }
    // The innermost list among the first n elements, -1 when none.
    qsizetype listBelow(qsizetype n) const
    {
        for (qsizetype i = n - 1; i >= 0 && i >= n - maximumElementNesting; --i)
            if (listContainer(entries.at(i).name))
                return i;
        return -1;
    }
    int &items(qsizetype i) { return entries[i].items; }
    const QString &tag(qsizetype i) const { return entries.at(i).tag; }

    void push(const QString &name, QString &out, QStringView tag)
    {
        positions[name].append(entries.size());
        entries.append({name, tag.toString(), tablesBelow(entries.size()) + (name == u"table" ? 1 : 0), 0});
        out += tag;
    }

    // Closes everything from position n up, innermost first.
    void closeFrom(qsizetype n, QString &out)
    {
        while (entries.size() > n) {
            const QString name = entries.takeLast().name;
            positions[name].removeLast();
            out += QLatin1String("</") + name + QLatin1Char('>');
        }
    }

private:
    struct Entry
    {
        QString name;
        QString tag;
        int tables = 0;
        int items = 0;
    };
    QList<Entry> entries;
    QHash<QString, QList<qsizetype>> positions;
};

} // namespace

QString boundHtmlNesting(QStringView html)
{
    QString out;
    out.reserve(html.size() + html.size() / 16);
    OpenElements open;
    QHash<QString, int> dropped;
    HtmlTagReader reader(html);
    qsizetype copied = 0;
    qsizetype separatorEnd = -1; // where the last separator written ends
    int tableCost = 0;           // of the tables kept so far, as tableLayoutBudget counts it

    while (reader.pos < reader.size) {
        const qsizetype lt = html.indexOf(u'<', reader.pos);
        if (lt < 0)
            break;
        out += html.mid(copied, lt - copied);
        copied = lt;
        reader.pos = lt + 1;
        reader.unsure = false;
        reader.selfClosed = false;
        reader.skipBlanks();

        // A construct the reader could take another way is made text: both then read the
        // characters after the "<" alike.
        const auto makeText = [&] {
            out += QLatin1String("&lt;");
            copied = reader.pos = lt + 1;
        };

        if (reader.pos < reader.size && html[reader.pos] == u'!') {
            reader.skipDeclaration();
            if (reader.unsure) {
                makeText();
                continue;
            }
            out += html.mid(lt, reader.pos - lt);
            copied = reader.pos;
            continue;
        }

        const bool closing = reader.pos < reader.size && html[reader.pos] == u'/';
        if (closing)
            ++reader.pos;
        QString name = reader.word().toLower();
        if (closing) {
            name = name.trimmed();
            reader.skipPastGreater();
        } else {
            reader.skipAttributes();
        }
        // The reader decodes entities inside a name ("t&#97;ble" is a table to it), and a
        // name like "span/" could be given no end tag that the reader reads back as it.
        if (reader.unsure || !plainTagName(name)) {
            makeText();
            continue;
        }
        const QStringView tag = html.mid(lt, reader.pos - lt);
        copied = reader.pos;

        if (closing) {
            if (int &count = dropped[name]; count > 0) {
                --count;
                continue;
            }
            // An end tag with nothing open to end is ignored by the reader; it goes.
            const qsizetype at = open.nearest(name);
            if (at >= 0)
                open.closeFrom(at, out);
            continue;
        }

        if (name.isEmpty() || readerVoidElement(name)) {
            out += tag;
            continue;
        }

        // Where the reader would put the element: what it closes first, what it invents.
        qsizetype stop = open.size();
        QList<QLatin1String> invented;
        if ((name == u"td" || name == u"th") && !open.has(QStringLiteral("tr")))
            invented = {QLatin1String("table"), QLatin1String("tr")};
        else if (name == u"tr" && !open.has(QStringLiteral("table")))
            invented = {QLatin1String("table")};
        if (invented.isEmpty()) {
            if (name == u"p") {
                qsizetype q = stop;
                while (q > 0 && !readerBlockElement(open.at(q - 1)))
                    --q;
                if (q > 0 && open.at(q - 1) == u"p")
                    stop = q - 1;
            }
            if ((name == u"p" || name == u"li") && stop > 0 && open.at(stop - 1) == name)
                --stop;
            while (stop > 0 && !allowedInContext(name, open.at(stop - 1)))
                --stop;
        }
        const bool inventsTable = !invented.isEmpty();
        const int tables = open.tablesBelow(stop) + (name == u"table" || inventsTable ? 1 : 0);
        const qsizetype depth = stop + invented.size() + (reader.selfClosed ? 0 : 1);
        // The rows and cells of a dropped table, and the items of a dropped list, go with it.
        const bool insideDropped =
            (tableStructure(name) && dropped.value(QStringLiteral("table")) > 0)
            || (listItem(name)
                && dropped.value(QStringLiteral("ul")) + dropped.value(QStringLiteral("ol"))
                        + dropped.value(QStringLiteral("dl"))
                    > 0);
        const int layoutCost = name == u"table" || inventsTable ? 1 << (tables - 1) : 0;
        const bool overBudget = tables > 1 && tableCost + layoutCost > tableLayoutBudget;
        if (tables > maximumTableNesting || depth > maximumElementNesting || insideDropped
            || overBudget) {
            if (!reader.selfClosed)
                ++dropped[name];
            // Thousands of dropped blocks in a row leave one break, not thousands.
            const QLatin1String separator = separatorFor(name);
            if (separator.size() > 0 && out.size() != separatorEnd) {
                out += separator;
                separatorEnd = out.size();
            }
            continue;
        }
        tableCost += layoutCost;
        open.closeFrom(stop, out);
        // The reader adds each item to its list in time that grows with the list: a long
        // list goes on as a new list of the same kind.
        if (listItem(name)) {
            const qsizetype list = open.listBelow(open.size());
            if (list >= 0 && ++open.items(list) > maximumListItems) {
                const QString listName = open.at(list);
                const QString listTag = open.tag(list);
                open.closeFrom(list, out);
                open.push(listName, out, listTag);
                open.items(list) = 1;
            }
        }
        for (const QLatin1String &element : std::as_const(invented)) {
            const QString elementName(element);
            open.push(elementName, out, QString(u'<' + elementName + u'>'));
        }
        if (reader.selfClosed)
            out += tag;
        else
            open.push(name, out, tag);
    }
    out += html.mid(copied);
    return out;
}
