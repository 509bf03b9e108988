#pragma once

#include <QString>
#include <QStringList>

class MsgViewer;
class QMouseEvent;
class QWidget;

// Acts on a clicked or given URL; true when it was handled. "file:" opens ".eml" and ".nws"
// message files and leaves other files alone; "mailto:" and a plain click on "orvane:" write
// mail; "news:", "nntp:" and a Shift-click on "orvane:" offer the message by its Message-ID;
// any other URL is saved for later on Shift, else opened by the desktop: http, https and ftp
// at once, any other scheme only after the user agrees.
bool launchURLWithAttachments(const QString &url, const QStringList &attachments,
                              QWidget *parent, MsgViewer *viewer, QMouseEvent *event);
bool launchURL(const QString &url, QWidget *parent = nullptr, MsgViewer *viewer = nullptr,
               QMouseEvent *event = nullptr);
bool launchGoogleMessageURL(const QString &messageId, QWidget *parent = nullptr,
                            MsgViewer *viewer = nullptr, QMouseEvent *event = nullptr);

// Asks for a description and saves the URL with it; Cancel saves it without one. Always true.
bool deferURL(const QString &url, QWidget *parent);
