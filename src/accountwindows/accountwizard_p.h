#pragma once

#include "toolkit/accounttype.h"

#include <QWizard>
#include <QWizardPage>

#include <functional>

class Account;
class IdentityEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A page whose Next (or Finish) follows a test of the wizard's fields.
class AccountWizardPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit AccountWizardPage(const QString &title);
    void setCompleteTest(std::function<bool()> test) { completeTest = std::move(test); }
    bool isComplete() const override { return !completeTest || completeTest(); }
    void recheck() { emit completeChanged(); }

private:
    std::function<bool()> completeTest;
};

// "New Account Wizard": the few questions that make a working account of any of the six
// types. What it does not ask takes fixed defaults; the editor changes the rest later.
class AccountWizard : public QWizard
{
    Q_OBJECT

public:
    enum PageId {
        IntroductionPage,
        AccountTypePage,
        IncomingTypePage,
        ServerNamePage,
        FileNamePage,
        LoginDetailsPage,
        FolderLocationPage,
        DefaultIdentityPage,
        FinishPage,
        PageCount
    };

    AccountWizard(AccountType startType, QWidget *parent);

    // Runs the wizard modally and makes the account; null when it was cancelled.
    static Account *createAccount(AccountType startType, QWidget *parent);

    // The account type the answers give now.
    AccountType accountType() const;
    // Whether the page is visited for the answers given now.
    bool appropriate(int page) const;
    int nextId() const override;
    // The port and host (or file) the Finish page shows.
    int chosenPort() const { return port; }
    QString chosenHost() const { return finishHost; }

    AccountWizardPage *wizardPage(int id) const { return pages[id]; }
    QRadioButton *receivingButton() const { return receivingRadio; }
    QRadioButton *sendingButton() const { return smtpRadio; }
    QRadioButton *newsButton() const { return newsRadio; }
    // The incoming kind's button by account type (POP3, online or offline IMAP, batch).
    QRadioButton *incomingButton(AccountType type) const;
    QLineEdit *hostField() const { return hostEdit; }
    QCheckBox *sslBox() const { return sslCheck; }
    QLineEdit *fileField() const { return fileEdit; }
    QPushButton *fileChangeButton() const { return fileChange; }
    QCheckBox *needLoginBox() const { return needLoginCheck; }
    QLineEdit *userField() const { return userEdit; }
    QLineEdit *passwordField() const { return passwordEdit; }
    QLineEdit *confirmField() const { return confirmEdit; }
    QCheckBox *askLoginBox() const { return askLoginCheck; }
    QLineEdit *prefixField() const { return prefixEdit; }
    IdentityEdit *identityChooser() const { return identityEdit; }
    QPushButton *createIdentityButton() const { return createIdentity; }
    // The Finish page's values: 0 type, 1 host or file, 2 user name, 3 identity; and the
    // caption of the host row.
    QLabel *summaryLabel(int row) const { return summary[row]; }
    QLabel *hostCaptionLabel() const { return hostCaption; }

public slots:
    void slotPasswordChanged();
    void slotHostNameChanged();
    void slotFileNameChanged();
    void slotCreateIdentity();
    void slotFileChangeClicked();
    void slotNeedLoginToggled(bool on);

protected:
    void initializePage(int id) override;

private:
    void buildPages();
    void buildIntroductionPage();
    void buildAccountTypePage();
    void buildIncomingTypePage();
    void buildServerNamePage();
    void buildFileNamePage();
    void buildLoginDetailsPage();
    void buildFolderLocationPage();
    void buildDefaultIdentityPage();
    void buildFinishPage();
    void showPage(int id);
    void pageShown(int id);
    Account *makeAccount();

    AccountWizardPage *pages[PageCount] = {};
    QLineEdit *hostEdit = nullptr;
    QLineEdit *userEdit = nullptr;
    QLineEdit *fileEdit = nullptr;
    QLineEdit *passwordEdit = nullptr;
    QLineEdit *confirmEdit = nullptr;
    QLineEdit *prefixEdit = nullptr;
    QRadioButton *offlineImapRadio = nullptr;
    QRadioButton *onlineImapRadio = nullptr;
    QRadioButton *pop3Radio = nullptr;
    QRadioButton *newsRadio = nullptr;
    QRadioButton *smtpRadio = nullptr;
    QRadioButton *batchRadio = nullptr;
    QRadioButton *receivingRadio = nullptr;
    QCheckBox *askLoginCheck = nullptr;
    QCheckBox *sslCheck = nullptr;
    QCheckBox *needLoginCheck = nullptr;
    QPushButton *fileChange = nullptr;
    QPushButton *createIdentity = nullptr;
    QLabel *exampleHost = nullptr;
    int port = 0;
    // The type last worked out; it stays while the answers name no type.
    mutable AccountType type = AccountType::None;
    QString finishHost;
    IdentityEdit *identityEdit = nullptr;
    QLabel *summary[4] = {};
    QLabel *hostCaption = nullptr;
};
