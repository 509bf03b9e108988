/*
 * Opens a new-mail window addressed to the given text and returns it already shown.
 */
#include "contacts/contactcompose_p.h"

#include "compose/sendwindow.h"

SendWindow *openComposeWindow(const QString &to)
{
    auto *window = new SendWindow(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr,
                                  QString(), to);
    window->show();
    return window;
}
