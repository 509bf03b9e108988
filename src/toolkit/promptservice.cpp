/*
 * Turns each modal question into a request, hands it to the service in charge and unpacks the
 * answer into plain return values. The prompt functions fill in a PromptRequest and call answer()
 * on promptService(), so a replacement service can stand in without touching their callers. With
 * nothing installed, a built-in service runs the Qt dialogs or the program's own boxes and blocks
 * until they close. The installed pointer is state shared by all prompts and is looked up afresh
 * for each one.
 */
#include "toolkit/promptservice.h"

#include "toolkit/hqpromptbox.h"
#include "toolkit/msgbox.h"
#include "toolkit/util/showmessage.h"

#include <QAction>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>

namespace {

// Fills in the answer fields that belong to the request's kind and leaves the others at their
// defaults, which read as closed or cancelled: button 0, not accepted, empty path, null action.
class DialogPromptService : public PromptService
{
public:
    PromptAnswer answer(const PromptRequest &request) override
    {
        PromptAnswer result;
        switch (request.kind) {
        case PromptKind::Message:
            showMessageBox(request);
            break;
        case PromptKind::MsgBox:
        case PromptKind::PromptBox:
            result = runBox(request);
            break;
        case PromptKind::OpenFile:
            // The first entry of the ";;" list is both the dialog's initial filter and the answer
            // if the dialog leaves it unchanged: "Sound (*.wav);;All (*)" gives "Sound (*.wav)".
            result.selectedFilter = request.filter.section(QStringLiteral(";;"), 0, 0);
            result.path = QFileDialog::getOpenFileName(request.parent, request.caption,
                                                       request.startPath, request.filter,
                                                       &result.selectedFilter,
                                                       request.fileOptions);
            break;
        case PromptKind::OpenFiles:
            result.selectedFilter = request.filter.section(QStringLiteral(";;"), 0, 0);
            result.paths = QFileDialog::getOpenFileNames(request.parent, request.caption,
                                                         request.startPath, request.filter,
                                                         &result.selectedFilter,
                                                         request.fileOptions);
            break;
        case PromptKind::SaveFile:
            result.selectedFilter = request.filter.section(QStringLiteral(";;"), 0, 0);
            result.path = QFileDialog::getSaveFileName(request.parent, request.caption,
                                                       request.startPath, request.filter,
                                                       &result.selectedFilter,
                                                       request.fileOptions);
            break;
        case PromptKind::Directory:
            result.path = QFileDialog::getExistingDirectory(request.parent, request.caption,
                                                            request.startPath,
                                                            request.fileOptions);
            break;
        case PromptKind::Font:
            // getFont() returns a font even when cancelled, so the flag it sets is what tells a
            // choice from a cancel.
            result.font = QFontDialog::getFont(&result.accepted, request.font, request.parent,
                                               request.caption);
            break;
        case PromptKind::Colour:
            result.colour = QColorDialog::getColor(request.colour, request.parent,
                                                   request.caption, request.colourOptions);
            // getColor() has no OK flag; it returns an invalid colour on cancel, and acceptance is
            // derived from that.
            result.accepted = result.colour.isValid();
            break;
        case PromptKind::Menu:
            // exec() blocks until the menu closes. A null menu leaves the action null, the same
            // answer as a menu closed without a choice.
            if (request.menu)
                result.action = request.menu->exec(request.position);
            break;
        case PromptKind::Password:
            result.text = QInputDialog::getText(request.parent, request.caption, request.text,
                                                QLineEdit::Password, QString(), &result.accepted);
            break;
        case PromptKind::Text:
            result.text = QInputDialog::getText(request.parent, request.caption, request.text,
                                                QLineEdit::Normal, request.initialText,
                                                &result.accepted);
            break;
        }
        return result;
    }

private:
    // A level outside the three known ones shows nothing and returns at once.
    static void showMessageBox(const PromptRequest &request)
    {
        switch (request.level) {
        case MessageInformation:
            QMessageBox::information(request.parent, request.caption, request.text);
            break;
        case MessageWarning:
            QMessageBox::warning(request.parent, request.caption, request.text);
            break;
        case MessageCritical:
            QMessageBox::critical(request.parent, request.caption, request.text);
            break;
        default:
            break;
        }
    }

    static PromptAnswer runBox(const PromptRequest &request)
    {
        // value() gives an empty string past the end of the list, so requests with one or two
        // buttons need no size check here.
        const QString button2 = request.buttons.value(1);
        const QString button3 = request.buttons.value(2);
        PromptAnswer result;
        if (request.kind == PromptKind::MsgBox) {
            MsgBox box(request.parent, request.icon, request.text, request.buttons.value(0),
                       button2, button3, request.checkText, request.defaultButton);
            result.button = box.exec();
            result.ticked = box.isTicked();
        } else {
            hQPromptBox box(request.parent, request.icon, request.text, request.buttons.value(0),
                            button2, button3, request.checkText, request.defaultButton);
            result.button = box.exec();
            result.ticked = box.isTicked();
        }
        return result;
    }
};

// Hands out the pointer by reference so that setPromptService() can assign through it. Null stands
// for the default service.
PromptService *&installedService()
{
    static PromptService *service = nullptr;
    return service;
}

PromptRequest newRequest(PromptKind kind, QWidget *parent, const QString &caption)
{
    PromptRequest request;
    request.kind = kind;
    request.parent = parent;
    request.caption = caption;
    return request;
}

// The common path of the three file prompts. They differ in kind and in which answer fields they
// read; the directory prompt has no filter and builds its own request.
PromptAnswer askFile(PromptKind kind, QWidget *parent, const QString &caption,
                     const QString &start, const QString &filter, QFileDialog::Options options)
{
    PromptRequest request = newRequest(kind, parent, caption);
    request.startPath = start;
    request.filter = filter;
    request.fileOptions = options;
    return promptService().answer(request);
}

} // namespace

PromptService &defaultPromptService()
{
    // Created on first use and kept until the program exits, so the returned reference stays good
    // between prompts.
    static DialogPromptService service;
    return service;
}

PromptService &promptService()
{
    PromptService *service = installedService();
    return service ? *service : defaultPromptService();
}

// The service must stay alive as long as it is installed, because later prompts call through the
// bare pointer. Nested replacements have to be undone in reverse order, each passing back the
// pointer it received.
PromptService *setPromptService(PromptService *service)
{
    PromptService *previous = installedService();
    // The default is stored as null, so installing it explicitly and passing back a returned null
    // lead to the same state.
    installedService() = service == &defaultPromptService() ? nullptr : service;
    return previous;
}

int runButtonPrompt(PromptKind kind, QWidget *parent, QMessageBox::Icon icon,
                    const QString &text, const QString &button1, const QString &button2,
                    const QString &button3, const QString &checkText, bool *ticked,
                    int defaultButton)
{
    if (ticked)
        *ticked = false;
    // The caption is there for services that read it from the request; runBox() builds its boxes
    // without it.
    PromptRequest request = newRequest(kind, parent, QGuiApplication::applicationDisplayName());
    request.icon = icon;
    request.text = text;
    request.buttons << button1 << button2 << button3;
    // Cuts empty texts from the tail only, since a button's place in the list is its number.
    // "Yes", "", "Cancel" keeps three entries so that Cancel stays 3, while "OK", "", "" shrinks
    // to one. The first entry stays even when it is empty.
    while (request.buttons.size() > 1 && request.buttons.last().isEmpty())
        request.buttons.removeLast();
    request.checkText = checkText;
    request.defaultButton = defaultButton;
    const PromptAnswer answer = promptService().answer(request);
    // A tick counts only if the prompt had a check text, whatever the service returned.
    if (ticked)
        *ticked = !checkText.isEmpty() && answer.ticked;
    // A number outside 0 to 3 is treated as a closed box, so callers need to handle just those
    // four values. The limit is the fixed 3, not the number of buttons in this request.
    if (answer.button < 0 || answer.button > 3)
        return 0;
    return answer.button;
}

QString promptOpenFileName(QWidget *parent, const QString &caption, const QString &start,
                           const QString &filter, QString *selectedFilter,
                           QFileDialog::Options options)
{
    const PromptAnswer answer =
        askFile(PromptKind::OpenFile, parent, caption, start, filter, options);
    // On cancel the caller's filter keeps its old value.
    if (selectedFilter && !answer.path.isEmpty())
        *selectedFilter = answer.selectedFilter;
    return answer.path;
}

QStringList promptOpenFileNames(QWidget *parent, const QString &caption, const QString &start,
                                const QString &filter, QString *selectedFilter,
                                QFileDialog::Options options)
{
    const PromptAnswer answer =
        askFile(PromptKind::OpenFiles, parent, caption, start, filter, options);
    if (selectedFilter && !answer.paths.isEmpty())
        *selectedFilter = answer.selectedFilter;
    return answer.paths;
}

QString promptSaveFileName(QWidget *parent, const QString &caption, const QString &start,
                           const QString &filter, QString *selectedFilter,
                           QFileDialog::Options options)
{
    const PromptAnswer answer =
        askFile(PromptKind::SaveFile, parent, caption, start, filter, options);
    // Unlike the open prompts, this passes the filter back even when the path is empty, so a
    // cancel can change the caller's value too.
    if (selectedFilter)
        *selectedFilter = answer.selectedFilter;
    return answer.path;
}

QString promptExistingDirectory(QWidget *parent, const QString &caption, const QString &start,
                                QFileDialog::Options options)
{
    PromptRequest request = newRequest(PromptKind::Directory, parent, caption);
    request.startPath = start;
    request.fileOptions = options;
    return promptService().answer(request).path;
}

// font is both the starting point and the result; a cancel leaves it untouched.
bool promptFont(QFont &font, QWidget *parent, const QString &caption)
{
    PromptRequest request = newRequest(PromptKind::Font, parent, caption);
    request.font = font;
    const PromptAnswer answer = promptService().answer(request);
    if (answer.accepted)
        font = answer.font;
    return answer.accepted;
}

QColor promptColour(const QColor &initial, QWidget *parent, const QString &caption,
                    QColorDialog::ColorDialogOptions options)
{
    PromptRequest request = newRequest(PromptKind::Colour, parent, caption);
    request.colour = initial;
    request.colourOptions = options;
    const PromptAnswer answer = promptService().answer(request);
    // Checks the flag rather than the colour, so a service that fills in a colour without
    // accepting it still counts as cancelled.
    return answer.accepted ? answer.colour : QColor();
}

// A null menu is allowed: the request then has no parent, an empty caption and no texts, and is
// still passed to the service.
QAction *execPopupMenu(QMenu *menu, const QPoint &pos)
{
    PromptRequest request = newRequest(PromptKind::Menu, menu ? menu->parentWidget() : nullptr,
                                       menu ? menu->title() : QString());
    request.menu = menu;
    request.position = pos;
    if (menu) {
        // Separators are skipped, so a position in menuTexts is not one in menu->actions(): with
        // Cut, a separator and Paste, Paste is at 1 here and at 2 there.
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                request.menuTexts << action->text();
    }
    return promptService().answer(request).action;
}

QString promptPassword(QWidget *parent, const QString &caption, const QString &label)
{
    PromptRequest request = newRequest(PromptKind::Password, parent, caption);
    request.text = label;
    const PromptAnswer answer = promptService().answer(request);
    // An accepted blank line is empty as well, so a caller testing isEmpty() cannot tell it from a
    // cancel.
    return answer.accepted ? answer.text : QString();
}

QString promptText(QWidget *parent, const QString &caption, const QString &label,
                   const QString &initial)
{
    PromptRequest request = newRequest(PromptKind::Text, parent, caption);
    request.text = label;
    request.initialText = initial;
    const PromptAnswer answer = promptService().answer(request);
    // A cancel does not give back the initial text. A caller that wants to keep the old value must
    // hold on to it and check for an empty result.
    return answer.accepted ? answer.text : QString();
}
