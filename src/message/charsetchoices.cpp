/*
 * Adapts the program's charset menu and name table to the CharsetChoices interface, through one
 * object that is made on first use and shared by all callers.
 */
#include "message/charsetmenu.h"

#include "message/charsets.h"
#include "toolkit/options/optionsports.h"

namespace {

class OptionCharsets final : public CharsetChoices
{
public:
    QMenu *charsetMenu(int checkedMib, QWidget *parent) override
    {
        return ::buildCharsetMenu(nullptr, checkedMib, parent);
    }
    QString charsetName(int mib) override { return ::charsetName(mib); }
};

} // namespace

CharsetChoices &charsetsForOptions()
{
    static OptionCharsets charsets;
    return charsets;
}
