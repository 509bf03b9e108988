/*
 * Shows the chosen account as icon and name and lets the user pick another from a popup menu.
 * Names, icons and the menu come from accountChoices(), and both ways of changing the account end
 * in updateText().
 */
#include "toolkit/accountedit.h"

#include "toolkit/changebutton_p.h"
#include "toolkit/fieldports.h"
#include "toolkit/fieldpixmap.h"
#include "toolkit/promptservice.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <memory>

AccountEdit::AccountEdit(bool allowNone, QWidget *parent)
    : AccountEdit(AccountType::None, allowNone, parent)
{
}

AccountEdit::AccountEdit(AccountType accountType, bool allowNone, QWidget *parent)
    : QWidget(parent), type(accountType), allowNone(allowNone), label(new QLabel(this)),
      line(new QLineEdit(this)), button(new ChangeButton(false, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    label->setPixmap(fieldPixmap(QStringLiteral("blankgroup")));
    line->setReadOnly(true);
    layout->addWidget(label);
    layout->addWidget(line);
    layout->addWidget(button);
    // The line is read-only, so focus given to the field goes to the button, the part that can be
    // operated.
    setFocusProxy(button);
    connect(button, &QPushButton::clicked, this, &AccountEdit::slotButtonPressed);
    updateText();
}

// Emits no accountChanged; only a pick from the menu does.
void AccountEdit::setAccount(Account *account)
{
    chosen = account;
    updateText();
}

void AccountEdit::updateText()
{
    QString name;
    QPixmap pixmap;
    if (chosen) {
        name = accountChoices()->accountName(chosen);
        pixmap = accountChoices()->accountPixmap(chosen);
    }
    label->setPixmap(pixmap.isNull() ? fieldPixmap(QStringLiteral("blankgroup")) : pixmap);
    line->setText(name.isEmpty() ? tr("None") : name);
}

void AccountEdit::slotButtonPressed()
{
    // The menu must outlive the reading of action->data(), as the action may belong to it.
    // Dismissing the menu leaves the account as it was and emits nothing, while picking the
    // current account again still emits.
    std::unique_ptr<QMenu> menu(accountChoices()->accountMenu(this, type, allowNone));
    QAction *action = execPopupMenu(menu.get(), QCursor::pos());
    if (!action)
        return;
    // The "None" item carries no account id.
    chosen = action->data().isValid() ? accountChoices()->findAccount(action->data().toInt()) : nullptr;
    updateText();
    emit accountChanged(chosen);
}
