/*
 * Supplies answers for a program without the subsystems behind the hooks, and holds the pointer to
 * the installed set. Callers go through fieldHooks(), which falls back to a plain FieldHooks
 * object while none is installed.
 */
#include "toolkit/fieldhooks.h"

#include <QCoreApplication>
#include <QMenu>

QStringList FieldHooks::identityFromTexts() { return {}; }
Identity *FieldHooks::identityByFrom(const QString &) { return nullptr; }
QString FieldHooks::identityFromHeader(const Identity *) { return {}; }

QMenu *FieldHooks::templatesMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QCoreApplication::translate("TemplateEdit", "No templates defined"));
    return menu;
}

QMenu *FieldHooks::buildAccountMenu(QWidget *parent, AccountType, bool allowNone)
{
    auto *menu = new QMenu(parent);
    if (allowNone)
        menu->addAction(QCoreApplication::translate("AccountEdit", "None"));
    return menu;
}

Account *FieldHooks::findAccount(int) { return nullptr; }
QPixmap FieldHooks::accountPixmap(const Account *) { return {}; }
QString FieldHooks::accountName(const Account *) { return {}; }
// Returned unchanged, so typed addresses survive when nothing can expand them.
QString FieldHooks::expandAliases(const QString &addresses) { return addresses; }

QWidget *FieldHooks::createAddressPicker(QWidget *, const QString &, const QString &, bool)
{
    return nullptr;
}

QDate FieldHooks::pickDate(QWidget *, const QPoint &, const QDate &) { return {}; }

namespace {

FieldHooks *&installedHooks()
{
    // A static inside the function is ready at its first use, even from another static's
    // constructor.
    static FieldHooks *hooks = nullptr;
    return hooks;
}

} // namespace

FieldHooks &fieldHooks()
{
    static FieldHooks none;
    FieldHooks *hooks = installedHooks();
    // The choice is made at each call, so a later setFieldHooks takes effect for callers that do
    // not keep the reference.
    return hooks ? *hooks : none;
}

void setFieldHooks(FieldHooks *hooks)
{
    installedHooks() = hooks;
}
