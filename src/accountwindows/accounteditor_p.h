#pragma once

#include "accounts/account.h"

#include <QDialog>
#include <QPointer>

class AccountEdit;
class GroupEdit;
class IdentityEdit;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

// "Account Properties": every setting of one account on three tabs, showing the controls of
// the type chosen in it. It reads the account once when built and writes it back on OK or
// Apply, after checking what was typed; any number may be open, two on one account too.
class AccountEditor : public QDialog
{
    Q_OBJECT

public:
    AccountEditor(Account *account, QWidget *parent);

    // Builds an editor on the account and shows it without blocking.
    static AccountEditor *open(Account *account, QWidget *parent);

    // What the apply step would write: the type of the checked button, 0 when none is.
    AccountType chosenType() const;
    Account *account() const { return edited; }
    // Whether the last OK or Apply was refused (nothing written, window open).
    bool applyRefused() const { return refused; }

    QTabWidget *tabs() const { return tabWidget; }
    QDialogButtonBox *buttonBox() const { return buttons; }
    QLineEdit *nameField() const { return nameEdit; }
    QLineEdit *hostField() const { return hostEdit; }
    QLineEdit *portField() const { return portEdit; }
    QLineEdit *userField() const { return userEdit; }
    QLineEdit *passwordField() const { return passwordEdit; }
    QLineEdit *confirmField() const { return confirmEdit; }
    QLineEdit *fileField() const { return fileEdit; }
    QLineEdit *prefixField() const { return prefixEdit; }
    QRadioButton *typeButton(AccountType type) const;
    QCheckBox *sslBox() const { return sslCheck; }
    QCheckBox *startTlsBox() const { return startTlsCheck; }
    QCheckBox *needLoginBox() const { return needLoginCheck; }
    QCheckBox *secureLoginBox() const { return secureLoginCheck; }
    QCheckBox *forgetLoginBox() const { return forgetLoginCheck; }
    QCheckBox *autoTransferBox() const { return autoTransferCheck; }
    QSpinBox *autoTransferSpin() const { return autoTransferSeconds; }
    QCheckBox *leaveOnServerBox() const { return leaveOnServerCheck; }
    QCheckBox *headersOnlyBox() const { return headersOnlyCheck; }
    QCheckBox *defaultSendBox() const { return defaultSendCheck; }
    QCheckBox *disabledBox() const { return disabledCheck; }
    QCheckBox *loggingBox() const { return loggingCheck; }
    QCheckBox *junkBox() const { return junkCheck; }
    QSpinBox *connectionsSpin() const { return connectionLimit; }
    QSpinBox *newGroupDaysSpin() const { return newGroupDays; }
    QSpinBox *refetchSpin() const { return refetchCount; }
    IdentityEdit *identityChooser() const { return identityEdit; }
    AccountEdit *triggerChooser() const { return triggerEdit; }
    GroupEdit *groupChooser() const { return groupEdit; }
    QGroupBox *serverGroup() const { return serverDetails; }
    QGroupBox *loginGroup() const { return loginDetails; }
    QGroupBox *fileGroup() const { return fileDetails; }
    QPushButton *fileChangeButton() const { return fileChange; }
    QPushButton *viewLogButton() const { return viewLog; }
    // The label and field of a row of the Advanced tab: "connections", "newgroups",
    // "hierarchy", "group", "refetch".
    QList<QWidget *> rowWidgets(const QString &row) const;

signals:
    // OK and Apply both emit it.
    void applyButtonPressed();

public slots:
    void slotApplyButtonPressed();
    void slotAutoTransferClicked();
    void slotUpdateOptions();
    void slotTypeChanged();
    void slotViewLog();
    void slotFileChangeClicked();
    void slotNeedLoginToggled(bool on);

private:
    QWidget *buildAccountTab();
    QWidget *buildServerTab();
    QWidget *buildAdvancedTab();
    void readAccount();
    // SSL/TLS with a port of TLS from the first byte for the chosen type (993, 995, 563, 465).
    bool implicitTlsChosen() const;
    void followTypedPort();
    bool checkInput();
    void askAboutTransferState(AccountType newType);
    void writeAccount(AccountType newType);
    void slotButtonClicked(QAbstractButton *button);
    void watchTrigger(Account *account);

    QPointer<Account> edited;
    QPointer<Account> watchedTrigger;
    bool refused = false;

    QTabWidget *tabWidget = nullptr;
    QDialogButtonBox *buttons = nullptr;
    QLineEdit *hostEdit = nullptr;
    QLineEdit *userEdit = nullptr;
    QSpinBox *connectionLimit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmEdit = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *portEdit = nullptr;
    QLineEdit *prefixEdit = nullptr;
    QLineEdit *fileEdit = nullptr;
    QSpinBox *autoTransferSeconds = nullptr;
    QSpinBox *newGroupDays = nullptr;
    QSpinBox *refetchCount = nullptr;
    QButtonGroup *typeButtons = nullptr;
    QCheckBox *leaveOnServerCheck = nullptr;
    QCheckBox *headersOnlyCheck = nullptr;
    QCheckBox *defaultSendCheck = nullptr;
    QCheckBox *disabledCheck = nullptr;
    QCheckBox *loggingCheck = nullptr;
    IdentityEdit *identityEdit = nullptr;
    AccountEdit *triggerEdit = nullptr;
    QCheckBox *forgetLoginCheck = nullptr;
    QCheckBox *autoTransferCheck = nullptr;
    QCheckBox *sslCheck = nullptr;
    QCheckBox *startTlsCheck = nullptr;
    QCheckBox *needLoginCheck = nullptr;
    QGroupBox *loginDetails = nullptr;
    QGroupBox *fileDetails = nullptr;
    QGroupBox *serverDetails = nullptr;
    GroupEdit *groupEdit = nullptr;
    QCheckBox *junkCheck = nullptr;
    QCheckBox *secureLoginCheck = nullptr;
    QPushButton *fileChange = nullptr;
    QPushButton *viewLog = nullptr;
    QList<QWidget *> connectionsRow, newGroupsRow, hierarchyRow, groupRow, refetchRow;
};
