#include "transfer/transferports.h"

// Made as the transfer library loads, so the program's start-up check finds it.
namespace {
Port<AccountEditors> accountEditorsPort("AccountEditors");
} // namespace

Port<AccountEditors> &accountEditors() { return accountEditorsPort; }
