#pragma once

#include "toolkit/promptservice.h"

#include <QString>
#include <QStringList>

// Prompts answered from a file of answers, for tests that drive the whole program from
// outside. Each line of the answers file answers the next button prompt (MsgBox or
// hQPromptBox) in turn:
//   a button's text as the prompt shows it ("&No"), matched exactly, else without the "&";
//   "#n" for button n; "close" for a box closed without a button (its Escape answer).
// One-button reports take no answer: they are logged and closed at once. Once the answers
// are used up, or for a prompt of another kind, the real dialog comes up.
//
// Every prompt shown is appended to the log file as one line: the kind, the caption, the
// text, the buttons joined by "|" and the answer, separated by TABs, with TAB, LF, CR and
// backslash escaped as in the data files.
class PromptScript : public PromptService
{
public:
    PromptScript(const QStringList &answers, const QString &logPath);

    PromptAnswer answer(const PromptRequest &request) override;

    // The button number a script line chooses among buttons: 0 for "close", -1 when the
    // line names no button of this prompt.
    static int buttonForLine(const QString &line, const QStringList &buttons);

private:
    void log(const PromptRequest &request, const QString &answerText) const;

    QStringList answers;
    QString logPath;
};

// Installs a PromptScript when $SORVELLE_PROMPT_ANSWERS or $SORVELLE_PROMPT_LOG names a file
// (either may be missing: no answers means every prompt is real but logged). Call once, from
// the application object; the script lives for the run.
void installPromptScriptFromEnvironment();
