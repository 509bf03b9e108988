/*
 * Answers prompts from a first-in, first-out queue that the test fills beforehand. The scripting
 * methods append an answer together with its prompt kind; answer records each request and takes
 * the front entry only when the kinds agree. The constructor installs the object as the prompt
 * service and the destructor puts the previous one back, so nested instances have to go in reverse
 * order of creation. filterShowsFile stands apart from the queue and only examines a filter
 * string.
 */
#include "scriptedprompts.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

namespace {

// Lets "&Open" in a menu match "Open" in a script.
QString plainText(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Searches depth first in menu order and returns the first match, so an item in an earlier submenu
// wins over a later one at the top level. A submenu's own title is never a match, only what is
// inside it.
QAction *findAction(QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    // "Submenu > Item": the item inside that submenu only.
    const qsizetype step = text.indexOf(QLatin1String(" > "));
    // Splits at the first " > ", three characters long: "File > Recent > a.txt" finds File
    // directly in this menu, then looks for "Recent > a.txt" inside it. The first submenu with
    // that title decides; a miss there is not retried elsewhere.
    if (step >= 0) {
        const QString submenu = plainText(text.left(step));
        for (QAction *action : menu->actions())
            if (action->menu() && plainText(action->text()) == submenu)
                return findAction(action->menu(), text.mid(step + 3));
        return nullptr;
    }
    for (QAction *action : menu->actions()) {
        if (action->menu()) {
            if (QAction *found = findAction(action->menu(), text))
                return found;
        } else if (!action->isSeparator() && plainText(action->text()) == plainText(text)) {
            return action;
        }
    }
    return nullptr;
}

} // namespace

const char *promptKindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Message: return "message";
    case PromptKind::MsgBox: return "MsgBox";
    case PromptKind::PromptBox: return "hQPromptBox";
    case PromptKind::OpenFile: return "open-file dialog";
    case PromptKind::OpenFiles: return "open-files dialog";
    case PromptKind::SaveFile: return "save-file dialog";
    case PromptKind::Directory: return "directory dialog";
    case PromptKind::Font: return "font dialog";
    case PromptKind::Colour: return "colour dialog";
    case PromptKind::Menu: return "popup menu";
    case PromptKind::Password: return "password dialog";
    case PromptKind::Text: return "text dialog";
    }
    // Reached only by a value outside the cases; with no default in the switch, a compiler can
    // warn about a kind left out.
    return "prompt";
}

ScriptedPrompts::ScriptedPrompts()
{
    previous = setPromptService(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    setPromptService(previous);
}

void ScriptedPrompts::button(int n, bool ticked, PromptKind kind)
{
    PromptAnswer answer;
    answer.button = n;
    answer.ticked = ticked;
    script(kind, answer);
}

void ScriptedPrompts::file(PromptKind kind, const QString &path, const QString &selectedFilter)
{
    PromptAnswer answer;
    answer.path = path;
    answer.selectedFilter = selectedFilter;
    script(kind, answer);
}

void ScriptedPrompts::files(const QStringList &paths, const QString &selectedFilter)
{
    PromptAnswer answer;
    answer.paths = paths;
    answer.selectedFilter = selectedFilter;
    script(PromptKind::OpenFiles, answer);
}

void ScriptedPrompts::font(const QFont &chosen)
{
    PromptAnswer answer;
    answer.accepted = true;
    answer.font = chosen;
    script(PromptKind::Font, answer);
}

void ScriptedPrompts::colour(const QColor &chosen)
{
    PromptAnswer answer;
    answer.accepted = true;
    answer.colour = chosen;
    script(PromptKind::Colour, answer);
}

void ScriptedPrompts::text(const QString &typed)
{
    PromptAnswer answer;
    // Tells an empty text that was confirmed from a cancelled dialog.
    answer.accepted = true;
    answer.text = typed;
    script(PromptKind::Text, answer);
}

void ScriptedPrompts::cancel(PromptKind kind)
{
    script(kind, PromptAnswer());
}

void ScriptedPrompts::menu(const QString &actionText)
{
    // The QAction cannot be known before the menu exists, so the text is kept and answer looks it
    // up when the menu is requested.
    queue.enqueue({PromptKind::Menu, PromptAnswer(), actionText});
}

void ScriptedPrompts::script(PromptKind kind, const PromptAnswer &answer)
{
    queue.enqueue({kind, answer, QString()});
}

PromptAnswer ScriptedPrompts::answer(const PromptRequest &request)
{
    // Recorded before any check, so unscripted prompts show up in requests() too.
    recorded.append(request);
    // Returns before the queue is looked at, so a report between two scripted prompts uses up no
    // entry.
    if (request.kind == PromptKind::Message)
        return {};
    // An entry of another kind stays at the front: with a font scripted, a MsgBox fails the test
    // and the font is still pending.
    if (queue.isEmpty() || queue.head().kind != request.kind) {
        ++unscriptedCount;
        const QByteArray what = QByteArray("unscripted ") + promptKindName(request.kind) + ": "
            + request.text.toUtf8() + request.caption.toUtf8();
        // qFail marks the test as failed but does not leave the test function, so the caller still
        // needs an answer to carry on with.
        QTest::qFail(what.constData(), __FILE__, __LINE__);
        return {};
    }
    Entry entry = queue.dequeue();
    if (request.kind == PromptKind::Menu && !entry.actionText.isEmpty()) {
        entry.answer.action = findAction(request.menu, entry.actionText);
        if (!entry.answer.action) {
            const QByteArray what = "scripted menu item not in the menu: "
                + entry.actionText.toUtf8();
            QTest::qFail(what.constData(), __FILE__, __LINE__);
        }
    }
    return entry.answer;
}

QList<PromptRequest> ScriptedPrompts::requests(PromptKind kind) const
{
    QList<PromptRequest> list;
    for (const PromptRequest &request : recorded)
        if (request.kind == kind)
            list << request;
    return list;
}

QStringList ScriptedPrompts::messages() const
{
    QStringList list;
    for (const PromptRequest &request : recorded)
        if (request.kind == PromptKind::Message)
            list << request.text;
    return list;
}

bool filterShowsFile(const QString &filter, const QString &name)
{
    // The patterns of an entry stand in its last parentheses, as the file dialog reads them.
    static const QRegularExpression patternsOfEntry(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    // For "Text Files (*.txt);;All Files (*)" the first entry yields "*.txt" and the second "*".
    // An entry without closing parentheses at its end is skipped.
    for (const QString &entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = patternsOfEntry.match(entry);
        if (!match.hasMatch())
            continue;
        for (const QString &pattern : match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // The converted pattern is anchored at both ends, so "*.txt" accepts "A.TXT" but not
            // "a.txt.bak". Its "*" does not cross a slash, so name should be a bare file name.
            const QRegularExpression wildcard(QRegularExpression::wildcardToRegularExpression(pattern),
                                              QRegularExpression::CaseInsensitiveOption);
            if (wildcard.match(name).hasMatch())
                return true;
        }
    }
    return false;
}
