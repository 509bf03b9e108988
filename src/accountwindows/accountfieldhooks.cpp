/*
 * Puts a forwarding object in front of the hooks in force when it is installed. Questions about
 * accounts are answered by the account functions and by the account itself, and the rest are
 * passed to the earlier object with their arguments unchanged. Installing it captures the earlier
 * hooks first and replaces them afterwards.
 */
#include "accountwindows/accountfieldhooks.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountlookups.h"
#include "toolkit/fieldhooks.h"


namespace {

class AccountFieldHooks : public FieldHooks
{
public:
    explicit AccountFieldHooks(FieldHooks &previous) : previous(previous) {}

    QStringList identityFromTexts() override { return previous.identityFromTexts(); }
    Identity *identityByFrom(const QString &from) override { return previous.identityByFrom(from); }
    QString identityFromHeader(const Identity *identity) override
    {
        return previous.identityFromHeader(identity);
    }
    QMenu *templatesMenu(QWidget *parent) override { return previous.templatesMenu(parent); }
    QMenu *buildAccountMenu(QWidget *parent, int accountType, bool allowNone) override
    {
        // "None" carries id 0, which names no account.
        return ::buildAccountMenu(nullptr, accountType, allowNone, parent, true);
    }
    // The leading :: reaches the free function; without it the method would call itself without
    // end.
    Account *findAccount(int id) override { return ::findAccount(id); }
    QPixmap accountPixmap(const Account *account) override
    {
        // A null account gives a null pixmap, and an empty name in the next method.
        return account ? account->pixmap(QSize(18, 18)) : QPixmap();
    }
    QString accountName(const Account *account) override
    {
        return account ? account->name() : QString();
    }
    QString expandAliases(const QString &addresses) override
    {
        return previous.expandAliases(addresses);
    }
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bareAddresses) override
    {
        return previous.createAddressPicker(parent, title, initial, bareAddresses);
    }
    QDate pickDate(QWidget *parent, const QPoint &pos, const QDate &initial) override
    {
        return previous.pickDate(parent, pos, initial);
    }

private:
    // Held by reference and not owned, so the earlier hooks must outlive this object.
    FieldHooks &previous;
};

} // namespace

void installAccountFieldHooks()
{
    static AccountFieldHooks *fields = nullptr;
    // A second call must do nothing, or the object would be wrapped in another of its kind. It is
    // not deleted, as it stays in use as the current hooks.
    if (!fields) {
        fields = new AccountFieldHooks(fieldHooks());
        setFieldHooks(fields);
    }
}
