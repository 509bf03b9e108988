#pragma once

#include "toolkit/util/port.h"

class Account;
class QWidget;

// What the transfer windows ask of the subsystems above them. The program installs the one
// implementation at start-up (the account windows).

// The account editor, opened by a double-click on a row of "Transfer Errors".
class AccountEditors
{
public:
    virtual ~AccountEditors() = default;
    virtual void openEditor(Account *account, QWidget *parent) = 0;
};
Port<AccountEditors> &accountEditors();
