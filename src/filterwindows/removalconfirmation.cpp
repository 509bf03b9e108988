/*
 * Asks before each removal of a walk and remembers whether to go on asking. The flag can only turn
 * from true to false, and from then on confirm() agrees without a question.
 */
#include "filterwindows/removalconfirmation_p.h"

#include "accounts/disableconfirmation.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/config.h"

#include <QCoreApplication>

namespace {

QString confirmationText(const char *source)
{
    return QCoreApplication::translate("RemovalConfirmation", source);
}

} // namespace

RemovalConfirmation::RemovalConfirmation(SilencedConfirmation confirmation)
    : confirmation(confirmation), ask(!isConfirmationSilenced(confirmation))
{
}

bool RemovalConfirmation::confirm(QWidget *parent, const QString &question)
{
    if (!ask)
        return true;
    bool ticked = false;
    const int answer = MsgBox::choose(parent, question, confirmationText("&Remove"), confirmationText("&All Selected"),
                                      confirmationText("&Don't Remove"), confirmationText("Don't ask me this again"),
                                      &ticked, 3);
    // The tick counts with whichever button was pressed; the answer still decides about this
    // entry.
    if (ticked) {
        disableConfirmation(confirmation);
        ask = false;
    }
    if (answer == 2)
        ask = false;
    return answer == 1 || answer == 2;
}
