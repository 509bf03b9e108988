#pragma once

#include "toolkit/options/silencedconfirmation.h"

#include <QString>

class QWidget;

// The question a removal walk puts before each selected entry: "&Remove", "&All Selected",
// "&Don't Remove" (the default) and "Don't ask me this again". The walk stops asking once the
// silenced bit is set at its start, "&All Selected" is answered or the box comes back ticked;
// a tick also sets the prompt's bit in "DisabledConfirmations".
class RemovalConfirmation
{
public:
    explicit RemovalConfirmation(SilencedConfirmation confirmation);

    // Whether this entry goes.
    bool confirm(QWidget *parent, const QString &question);

private:
    SilencedConfirmation confirmation;
    bool ask;
};
