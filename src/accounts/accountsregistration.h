#pragma once

class Lifecycle;

// The accounts' start-up loader, their saves on the fifth tick and at quit.
void registerAccountsLifecycle(Lifecycle &hooks);
// The news accounts fetch what a thread menu knows only by its Message-ID.
void registerThreadMenuFetches();

class AccountKinds;
// The accounts' kinds as a message tells mail from news, for the program to install in the
// messages' port.
AccountKinds &accountKindsForMessages();

class AccountChoices;
// The account field's menu and look-ups, for the program to install in the toolkit's port.
AccountChoices &accountsForFields();
