#pragma once

#include "app/urlhooks.h"

// What the URL launcher reaches above the shell: "mailto:" links and command lines open a
// compose window; "View Message" shows a Message-ID in the viewer that was clicked, from the
// store or fetched by the news accounts.
class ProgramUrlHooks : public UrlHooks
{
public:
    void composeMailTo(const QString &mailtoUrl, const QStringList &attachments,
                       QWidget *parent) override;
    void viewMessageById(MsgViewer *viewer, const QString &messageId) override;
};
