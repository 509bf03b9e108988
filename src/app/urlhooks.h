#pragma once

#include <QString>
#include <QStringList>

class MsgViewer;
class QUrl;
class QWidget;

// What the URL launcher reaches above the shell: the compose window, the message viewer and
// the message-file opener, the desktop's URL handler and the one-line question of a deferred
// URL. The windows install their hooks at start-up; until then the defaults do nothing
// (opening and asking use the desktop, message files open in a message window).
class UrlHooks
{
public:
    virtual ~UrlHooks() = default;

    // A compose window in mail-to mode on mailtoUrl ("mailto:" and the rest as written),
    // with the files attached and its modified state cleared, shown.
    virtual void composeMailTo(const QString &mailtoUrl, const QStringList &attachments,
                               QWidget *parent);
    // A message file (".eml" or ".nws") opened in a message window.
    virtual void openMessageFile(const QString &path, QWidget *parent);
    // The viewer shows the message, from the store or fetched by the accounts.
    virtual void viewMessageById(MsgViewer *viewer, const QString &messageId);
    // The desktop's default handler for the URL's scheme; false when none took it.
    virtual bool openExternal(const QUrl &url);
    // A one-line input box, empty at first; Cancel gives an empty text.
    virtual QString askText(QWidget *parent, const QString &caption, const QString &label);
    // The parent of prompts when the caller gives none: the main window once it exists.
    virtual QWidget *mainWidget();
};

// The hooks in charge: the ones installed last, else the defaults.
UrlHooks &urlHooks();
// Installs hooks (the caller keeps ownership) and returns the ones replaced (null for the
// defaults); pass that back to restore them.
UrlHooks *setUrlHooks(UrlHooks *hooks);
