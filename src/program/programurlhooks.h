#pragma once

#include "app/urlhooks.h"

// What the URL launcher reaches above the shell: "View Message" shows a Message-ID in the
// viewer that was clicked, from the store or fetched by the news accounts.
class ProgramUrlHooks : public UrlHooks
{
public:
    void viewMessageById(MsgViewer *viewer, const QString &messageId) override;
};
