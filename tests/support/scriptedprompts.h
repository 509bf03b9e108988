#pragma once

#include "toolkit/promptservice.h"

#include <QList>
#include <QQueue>

// The test double of the prompt service: installed for as long as it lives, it answers every
// prompt from a queue scripted in advance, records every request, and fails the running test
// on a prompt nobody scripted (answering it as cancelled). One-button reports need no script:
// they are recorded in requests() and messages().
class ScriptedPrompts : public PromptService
{
public:
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // Button n (0 = closed) of the next MsgBox (or hQPromptBox with kind PromptBox).
    void button(int n, bool ticked = false, PromptKind kind = PromptKind::MsgBox);
    // The next file or directory dialog returns path (empty = cancelled) and filter.
    void file(PromptKind kind, const QString &path, const QString &selectedFilter = QString());
    // The next open-files dialog returns these paths (none = cancelled).
    void files(const QStringList &paths, const QString &selectedFilter = QString());
    void font(const QFont &chosen);
    // The next text dialog returns text as typed and confirmed.
    void text(const QString &typed);
    void colour(const QColor &chosen);
    void cancel(PromptKind kind);
    // The next popup menu chooses the action with this text ('&' ignored, submenus searched;
    // "Submenu > Item" looks in that submenu only); an empty text closes the menu without a
    // choice.
    void menu(const QString &actionText);
    void script(PromptKind kind, const PromptAnswer &answer);

    PromptAnswer answer(const PromptRequest &request) override;

    const QList<PromptRequest> &requests() const { return recorded; }
    QList<PromptRequest> requests(PromptKind kind) const;
    QStringList messages() const;
    PromptRequest last() const { return recorded.isEmpty() ? PromptRequest() : recorded.last(); }
    int pending() const { return int(queue.size()); }
    int unscripted() const { return unscriptedCount; }
    void clear() { recorded.clear(); }

private:
    struct Entry
    {
        PromptKind kind;
        PromptAnswer answer;
        QString actionText;
    };

    QQueue<Entry> queue;
    QList<PromptRequest> recorded;
    int unscriptedCount = 0;
    PromptService *previous = nullptr;
};

const char *promptKindName(PromptKind kind);

// Whether some entry of a file dialog's filter ("Text Files (*.txt);;All Files (*)") lets
// the dialog show a file of that name.
bool filterShowsFile(const QString &filter, const QString &name);
