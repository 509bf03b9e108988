/*
 * Answers button prompts from a queue of scripted lines and writes a record of prompts to a log.
 * Installation reads both paths from the environment, loads the lines and makes the script the
 * current service. From then on answer() takes one line per button prompt, turns it into a button
 * number and logs the outcome. What the queue cannot settle goes on to the default dialog service,
 * and that result is logged after the dialog closes.
 */
#include "toolkit/promptscript.h"

#include "toolkit/util/escaping.h"

#include <QFile>

namespace {

const char *kindName(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Message: return "message";
    case PromptKind::MsgBox: return "msgbox";
    case PromptKind::PromptBox: return "promptbox";
    case PromptKind::OpenFile: return "openfile";
    case PromptKind::OpenFiles: return "openfiles";
    case PromptKind::SaveFile: return "savefile";
    case PromptKind::Directory: return "directory";
    case PromptKind::Font: return "font";
    case PromptKind::Colour: return "colour";
    case PromptKind::Menu: return "menu";
    case PromptKind::Password: return "password";
    case PromptKind::Text: return "text";
    }
    return "unknown";
}

QString withoutAmpersands(QString text)
{
    return text.remove(QLatin1Char('&'));
}

} // namespace

PromptScript::PromptScript(const QStringList &scriptedAnswers, const QString &path)
    : answers(scriptedAnswers), logPath(path)
{
}

// Tries "close", then "#n", then the exact text, then the text without ampersands, so a button
// whose text starts with "#" can be reached by number only. With "&Yes" and "&No", "#2" gives 2,
// while "#0", "#3" and "#x" give -1.
int PromptScript::buttonForLine(const QString &line, const QStringList &buttons)
{
    if (line == QLatin1String("close"))
        return 0;
    if (line.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const int n = line.mid(1).toInt(&ok);
        return ok && n >= 1 && n <= buttons.size() && !buttons.at(n - 1).isEmpty() ? n : -1;
    }
    for (int i = 0; i < buttons.size(); ++i) {
        if (!buttons.at(i).isEmpty() && buttons.at(i) == line)
            return i + 1;
    }
    // Must come after the exact pass: with the buttons "&No" and "No", the line "No" means button
    // 2, but this loop alone would give 1.
    for (int i = 0; i < buttons.size(); ++i) {
        if (!buttons.at(i).isEmpty() && withoutAmpersands(buttons.at(i)) == withoutAmpersands(line))
            return i + 1;
    }
    return -1;
}

PromptAnswer PromptScript::answer(const PromptRequest &request)
{
    PromptAnswer result;
    if (request.kind == PromptKind::Message) {
        log(request, QStringLiteral("shown"));
        return result;
    }
    if ((request.kind == PromptKind::MsgBox || request.kind == PromptKind::PromptBox) && !answers.isEmpty()) {
        // The line is used up even when it fits no button, so the next prompt still gets the next
        // line.
        const QString line = answers.takeFirst();
        const int button = buttonForLine(line, request.buttons);
        if (button >= 0) {
            result.button = button;
            log(request, button == 0 ? QStringLiteral("close") : request.buttons.at(button - 1));
            return result;
        }
        // A line that fits no button is a broken script: the box comes up for real, so the
        // mistake shows instead of being answered by a guess.
        log(request, QStringLiteral("unmatched ") + line);
    }
    // Asks the default service directly: promptService() would return this script while it is
    // installed, and the call would recurse without end.
    result = defaultPromptService().answer(request);
    // For kinds other than the two boxes the answer field says just "real"; a typed password or a
    // chosen path is not written.
    QString answered = QStringLiteral("real");
    if (request.kind == PromptKind::MsgBox || request.kind == PromptKind::PromptBox)
        answered = result.button >= 1 && result.button <= request.buttons.size() ? request.buttons.at(result.button - 1)
                                                                               : QStringLiteral("close");
    log(request, answered);
    return result;
}

void PromptScript::log(const PromptRequest &request, const QString &answerText) const
{
    if (logPath.isEmpty())
        return;
    // Opened and closed again for each entry, so earlier entries are already in the file if the
    // program dies later.
    QFile file(logPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QStringList fields{QString::fromLatin1(kindName(request.kind)), escapeText(request.caption),
                             escapeText(request.text), escapeText(request.buttons.join(QLatin1Char('|'))),
                             escapeText(answerText)};
    file.write(fields.join(QLatin1Char('\t')).toUtf8() + '\n');
}

void installPromptScriptFromEnvironment()
{
    const QString answersPath = qEnvironmentVariable("SORVELLE_PROMPT_ANSWERS");
    const QString logPath = qEnvironmentVariable("SORVELLE_PROMPT_LOG");
    if (answersPath.isEmpty() && logPath.isEmpty())
        return;
    QStringList answers;
    QFile file(answersPath);
    if (!answersPath.isEmpty() && file.open(QIODevice::ReadOnly)) {
        for (QString line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            // A blank line, such as the piece after the final newline, must not use up a prompt's
            // turn.
            if (!line.isEmpty())
                answers << line;
        }
    }
    static PromptScript *script = nullptr;
    if (script)
        return;
    script = new PromptScript(answers, logPath);
    setPromptService(script);
}
