/*
 * Turns a layout text into toolbar entries in one pass, holding each separator back until a
 * placeable code follows it.
 */
#include "app/toolbarplan_p.h"

QList<ToolbarLayoutEntry> toolbarPlan(const QString &layoutText,
                                      const std::function<bool(char code)> &canPlace)
{
    QList<ToolbarLayoutEntry> plan;
    bool separatorPending = false;
    for (QChar ch : layoutText) {
        if (ch == QLatin1Char(' ')) {
            separatorPending = true;
            continue;
        }
        // Codes are Latin-1 characters other than 0.
        if (ch.unicode() == 0 || ch.unicode() > 0xFF)
            continue;
        const char code = char(uchar(ch.unicode()));
        if (!canPlace(code))
            continue;
        // With "?" refused, "a ?b" gives a, separator, b: the refused code skips the reset below,
        // so the pending separator survives it.
        if (separatorPending && !plan.isEmpty())
            plan.append({true, 0});
        plan.append({false, code});
        separatorPending = false;
    }
    return plan;
}
