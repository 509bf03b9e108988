#include "toolkit/util/htmlnesting.h"

#include "toolkit/util/htmltagreader.h"

#include <QHash>
#include <QList>

namespace {

// The elements the rules below name. A tag's name is looked up once and its kind compared
// from then on: the rules ask about every tag several times.
enum class Tag : quint8 {
    Other, Img, Br, Hr, Meta, Blockquote, Body, Caption, Center, Dd, Div, Dl, Dt, H1, H2, H3,
    H4, H5, H6, Li, Ol, P, Pre, Qt, Td, Th, Ul, Tr, Thead, Tbody, Tfoot, Table, Head, Count
};

Tag tagOf(const QString &name)
{
    static const QHash<QString, Tag> tags = {
        {QStringLiteral("img"), Tag::Img},     {QStringLiteral("br"), Tag::Br},
        {QStringLiteral("hr"), Tag::Hr},       {QStringLiteral("meta"), Tag::Meta},
        {QStringLiteral("blockquote"), Tag::Blockquote},
        {QStringLiteral("body"), Tag::Body},   {QStringLiteral("caption"), Tag::Caption},
        {QStringLiteral("center"), Tag::Center}, {QStringLiteral("dd"), Tag::Dd},
        {QStringLiteral("div"), Tag::Div},     {QStringLiteral("dl"), Tag::Dl},
        {QStringLiteral("dt"), Tag::Dt},       {QStringLiteral("h1"), Tag::H1},
        {QStringLiteral("h2"), Tag::H2},       {QStringLiteral("h3"), Tag::H3},
        {QStringLiteral("h4"), Tag::H4},       {QStringLiteral("h5"), Tag::H5},
        {QStringLiteral("h6"), Tag::H6},       {QStringLiteral("li"), Tag::Li},
        {QStringLiteral("ol"), Tag::Ol},       {QStringLiteral("p"), Tag::P},
        {QStringLiteral("pre"), Tag::Pre},     {QStringLiteral("qt"), Tag::Qt},
        {QStringLiteral("td"), Tag::Td},       {QStringLiteral("th"), Tag::Th},
        {QStringLiteral("ul"), Tag::Ul},       {QStringLiteral("tr"), Tag::Tr},
        {QStringLiteral("thead"), Tag::Thead}, {QStringLiteral("tbody"), Tag::Tbody},
        {QStringLiteral("tfoot"), Tag::Tfoot}, {QStringLiteral("table"), Tag::Table},
        {QStringLiteral("head"), Tag::Head}};
    return tags.value(name, Tag::Other);
}

// Elements the rich-text reader never gives children.
bool readerVoidElement(Tag tag)
{
    return tag == Tag::Img || tag == Tag::Br || tag == Tag::Hr || tag == Tag::Meta;
}

// The reader's block elements (its own table, not HTML's): a new paragraph closes the
// inline elements up to the nearest of them, and that one too when it is a paragraph.
bool readerBlockElement(Tag tag)
{
    switch (tag) {
    case Tag::Blockquote: case Tag::Body: case Tag::Caption: case Tag::Center: case Tag::Dd:
    case Tag::Div: case Tag::Dl: case Tag::Dt: case Tag::H1: case Tag::H2: case Tag::H3:
    case Tag::H4: case Tag::H5: case Tag::H6: case Tag::Hr: case Tag::Li: case Tag::Ol:
    case Tag::P: case Tag::Pre: case Tag::Qt: case Tag::Td: case Tag::Th: case Tag::Ul:
        return true;
    default:
        return false;
    }
}

bool tableStructure(Tag tag)
{
    return tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th || tag == Tag::Thead
        || tag == Tag::Tbody || tag == Tag::Tfoot || tag == Tag::Caption;
}

bool tableGroup(Tag tag)
{
    return tag == Tag::Table || tag == Tag::Thead || tag == Tag::Tbody || tag == Tag::Tfoot;
}

// Where the reader accepts an element; anywhere else it closes elements until it can.
bool allowedInContext(Tag tag, Tag parent)
{
    switch (tag) {
    case Tag::Dd:
        return parent == Tag::Dt || parent == Tag::Dl;
    case Tag::Dt:
        return parent == Tag::Dl;
    case Tag::Tr:
        return tableGroup(parent);
    case Tag::Td:
    case Tag::Th:
        return parent == Tag::Tr;
    case Tag::Thead:
    case Tag::Tbody:
    case Tag::Tfoot:
    case Tag::Caption:
        return parent == Tag::Table;
    case Tag::Body:
        return parent != Tag::Head;
    default:
        return true;
    }
}

// What a dropped element leaves behind, so that words of two cells or blocks do not run
// together.
QLatin1String separatorFor(Tag tag)
{
    if (tag == Tag::Td || tag == Tag::Th)
        return QLatin1String(" ");
    if (tag == Tag::Tr || (readerBlockElement(tag) && tag != Tag::Hr))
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

bool listItem(Tag tag)
{
    return tag == Tag::Li || tag == Tag::Dt || tag == Tag::Dd;
}

bool listContainer(Tag tag)
{
    return tag == Tag::Ul || tag == Tag::Ol || tag == Tag::Dl;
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
    Tag kindAt(qsizetype i) const { return entries.at(i).kind; }
    bool has(Tag kind) const { return open[int(kind)] > 0; }
    qsizetype nearest(const QString &name) const
    {
        const auto found = positions.constFind(name);
        return found == positions.cend() || found->isEmpty() ? -1 : found->last();
    }
    // Tables among the first n elements.
    int tablesBelow(qsizetype n) const { return n == 0 ? 0 : entries.at(n - 1).tables; }
    // The innermost list among the first n elements, -1 when none.
    qsizetype listBelow(qsizetype n) const
    {
        for (qsizetype i = n - 1; i >= 0 && i >= n - maximumElementNesting; --i)
            if (listContainer(entries.at(i).kind))
                return i;
        return -1;
    }
    int &items(qsizetype i) { return entries[i].items; }
    const QString &tag(qsizetype i) const { return entries.at(i).tag; }

    void push(const QString &name, Tag kind, QString &out, QStringView tag)
    {
        positions[name].append(entries.size());
        ++open[int(kind)];
        const int tables = tablesBelow(entries.size()) + (kind == Tag::Table ? 1 : 0);
        entries.append({name, tag.toString(), tables, 0, kind});
        out += tag;
    }

    // Closes everything from position n up, innermost first.
    void closeFrom(qsizetype n, QString &out)
    {
        while (entries.size() > n) {
            const Entry entry = entries.takeLast();
            positions[entry.name].removeLast();
            --open[int(entry.kind)];
            out += QLatin1String("</") + entry.name + QLatin1Char('>');
        }
    }

private:
    struct Entry
    {
        QString name;
        QString tag;
        int tables = 0;
        int items = 0;
        Tag kind = Tag::Other;
    };
    QList<Entry> entries;
    QHash<QString, QList<qsizetype>> positions;
    // Open elements of each kind.
    int open[int(Tag::Count)] = {};
};

} // namespace

namespace {

// One pass of boundHtmlNesting over a text: what is written so far, the elements open in
// the reader and the elements dropped whose end tags must go too.
class NestingBound
{
public:
    explicit NestingBound(QStringView html) : html(html), reader(html)
    {
        out.reserve(html.size() + html.size() / 16);
    }

    QString run();

private:
    // Where the reader would put an element: the open elements it keeps (the rest it
    // closes first) and the table and row it invents around a stray cell or row.
    struct Placement
    {
        qsizetype stop = 0;
        QList<Tag> invented;
    };

    void makeText(qsizetype lt);
    void closeElement(const QString &name);
    Placement placementOf(Tag kind) const;
    bool insideDropped(Tag kind) const;
    void dropElement(const QString &name, Tag kind);
    void splitLongList();
    void openElement(const QString &name, Tag kind, QStringView tag, const Placement &placement,
                     int layoutCost);
    void readTag(qsizetype lt);

    QStringView html;
    QString out;
    OpenElements open;
    QHash<QString, int> dropped;
    HtmlTagReader reader;
    qsizetype copied = 0;
    qsizetype separatorEnd = -1; // where the last separator written ends
    int tableCost = 0;           // of the tables kept so far, as tableLayoutBudget counts it
};

QString NestingBound::run()
{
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
        readTag(lt);
    }
    out += html.mid(copied);
    return out;
}

// A construct the reader could take another way is made text: both then read the
// characters after the "<" alike.
void NestingBound::makeText(qsizetype lt)
{
    out += QLatin1String("&lt;");
    copied = reader.pos = lt + 1;
}

// The tag that starts at lt, up to the reader's position after it.
void NestingBound::readTag(qsizetype lt)
{
    if (reader.pos < reader.size && html[reader.pos] == u'!') {
        reader.skipDeclaration();
        if (reader.unsure) {
            makeText(lt);
            return;
        }
        out += html.mid(lt, reader.pos - lt);
        copied = reader.pos;
        return;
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
        makeText(lt);
        return;
    }
    const QStringView tag = html.mid(lt, reader.pos - lt);
    copied = reader.pos;

    if (closing) {
        closeElement(name);
        return;
    }

    const Tag kind = tagOf(name);
    if (name.isEmpty() || readerVoidElement(kind)) {
        out += tag;
        return;
    }

    const Placement placement = placementOf(kind);
    const bool inventsTable = !placement.invented.isEmpty();
    const int tables = open.tablesBelow(placement.stop) + (kind == Tag::Table || inventsTable ? 1 : 0);
    const qsizetype depth = placement.stop + placement.invented.size() + (reader.selfClosed ? 0 : 1);
    const int layoutCost = kind == Tag::Table || inventsTable ? 1 << (tables - 1) : 0;
    const bool overBudget = tables > 1 && tableCost + layoutCost > tableLayoutBudget;
    if (tables > maximumTableNesting || depth > maximumElementNesting || insideDropped(kind)
        || overBudget) {
        dropElement(name, kind);
        return;
    }
    openElement(name, kind, tag, placement, layoutCost);
}

void NestingBound::closeElement(const QString &name)
{
    if (const auto count = dropped.find(name); count != dropped.end() && *count > 0) {
        --*count;
        return;
    }
    // An end tag with nothing open to end is ignored by the reader; it goes.
    const qsizetype at = open.nearest(name);
    if (at >= 0)
        open.closeFrom(at, out);
}

NestingBound::Placement NestingBound::placementOf(Tag kind) const
{
    Placement placement;
    placement.stop = open.size();
    if ((kind == Tag::Td || kind == Tag::Th) && !open.has(Tag::Tr))
        placement.invented = {Tag::Table, Tag::Tr};
    else if (kind == Tag::Tr && !open.has(Tag::Table))
        placement.invented = {Tag::Table};
    if (!placement.invented.isEmpty())
        return placement;
    qsizetype &stop = placement.stop;
    if (kind == Tag::P) {
        qsizetype q = stop;
        while (q > 0 && !readerBlockElement(open.kindAt(q - 1)))
            --q;
        if (q > 0 && open.kindAt(q - 1) == Tag::P)
            stop = q - 1;
    }
    if ((kind == Tag::P || kind == Tag::Li) && stop > 0 && open.kindAt(stop - 1) == kind)
        --stop;
    while (stop > 0 && !allowedInContext(kind, open.kindAt(stop - 1)))
        --stop;
    return placement;
}

// The rows and cells of a dropped table, and the items of a dropped list, go with it.
bool NestingBound::insideDropped(Tag kind) const
{
    return (tableStructure(kind) && dropped.value(QStringLiteral("table")) > 0)
           || (listItem(kind)
               && dropped.value(QStringLiteral("ul")) + dropped.value(QStringLiteral("ol"))
                          + dropped.value(QStringLiteral("dl"))
                      > 0);
}

void NestingBound::dropElement(const QString &name, Tag kind)
{
    if (!reader.selfClosed)
        ++dropped[name];
    // Thousands of dropped blocks in a row leave one break, not thousands.
    const QLatin1String separator = separatorFor(kind);
    if (separator.size() > 0 && out.size() != separatorEnd) {
        out += separator;
        separatorEnd = out.size();
    }
}

// The reader adds each item to its list in time that grows with the list: a long list
// goes on as a new list of the same kind.
void NestingBound::splitLongList()
{
    const qsizetype list = open.listBelow(open.size());
    if (list >= 0 && ++open.items(list) > maximumListItems) {
        const QString listName = open.at(list);
        const Tag listKind = open.kindAt(list);
        const QString listTag = open.tag(list);
        open.closeFrom(list, out);
        open.push(listName, listKind, out, listTag);
        open.items(list) = 1;
    }
}

void NestingBound::openElement(const QString &name, Tag kind, QStringView tag,
                               const Placement &placement, int layoutCost)
{
    tableCost += layoutCost;
    open.closeFrom(placement.stop, out);
    if (listItem(kind))
        splitLongList();
    for (const Tag element : placement.invented) {
        const QString elementName = element == Tag::Table ? QStringLiteral("table")
                                                          : QStringLiteral("tr");
        open.push(elementName, element, out, QString(u'<' + elementName + u'>'));
    }
    if (reader.selfClosed)
        out += tag;
    else
        open.push(name, kind, out, tag);
}

} // namespace

QString boundHtmlNesting(QStringView html)
{
    return NestingBound(html).run();
}
