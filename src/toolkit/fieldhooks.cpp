#include "toolkit/fieldhooks.h"

#include <QCoreApplication>
#include <QMenu>

namespace {

class NoFieldHooks : public FieldHooks
{
public:
    QStringList identityFromTexts() override { return {}; }
    Identity *identityByFrom(const QString &) override { return nullptr; }
    QString identityFromHeader(const Identity *) override { return {}; }
    QMenu *templatesMenu(QWidget *parent) override
    {
        auto *menu = new QMenu(parent);
        menu->addAction(QCoreApplication::translate("TemplateEdit", "No templates defined"));
        return menu;
    }
    QMenu *buildAccountMenu(QWidget *parent, int, bool allowNone) override
    {
        auto *menu = new QMenu(parent);
        if (allowNone)
            menu->addAction(QCoreApplication::translate("AccountEdit", "None"));
        return menu;
    }
    Account *findAccount(int) override { return nullptr; }
    QPixmap accountPixmap(const Account *) override { return {}; }
    QString accountName(const Account *) override { return {}; }
    QString expandAliases(const QString &addresses) override { return addresses; }
    QWidget *createAddressPicker(QWidget *, const QString &, const QString &, bool) override
    {
        return nullptr;
    }
    QDate pickDate(QWidget *, const QPoint &, const QDate &) override { return {}; }
};

FieldHooks *&installedHooks()
{
    static FieldHooks *hooks = nullptr;
    return hooks;
}

} // namespace

FieldHooks &fieldHooks()
{
    static NoFieldHooks none;
    FieldHooks *hooks = installedHooks();
    return hooks ? *hooks : none;
}

void setFieldHooks(FieldHooks *hooks)
{
    installedHooks() = hooks;
}
