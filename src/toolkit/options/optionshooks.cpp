/*
 * Holds one pointer to the hooks in force; while it is null, optionsHooks() returns a default set
 * made on first need.
 */
#include "toolkit/options/optionshooks.h"

#include "toolkit/options/groupnamefield.h"

namespace {

OptionsHooks *installed = nullptr;

} // namespace

QMenu *OptionsHooks::buildCharsetMenu(int, QWidget *)
{
    return nullptr;
}

GroupField *OptionsHooks::createGroupEdit(const QList<int> &, QWidget *parent)
{
    return new GroupNameField({}, parent);
}

OptionsHooks &optionsHooks()
{
    static OptionsHooks defaults;
    return installed ? *installed : defaults;
}

void setOptionsHooks(OptionsHooks *hooks)
{
    // Nothing is deleted here, so the object must stay alive until other hooks, or null, replace
    // it.
    installed = hooks;
}
