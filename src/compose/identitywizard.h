#pragma once

#include <QWizard>
#include <QWizardPage>

#include <functional>

class Identity;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// A page whose Next button follows a test of the wizard's fields.
class IdentityWizardPage : public QWizardPage
{
    Q_OBJECT
public:
    explicit IdentityWizardPage(const QString &title);
    void setCompleteTest(std::function<bool()> test) { completeTest = std::move(test); }
    bool isComplete() const override { return !completeTest || completeTest(); }
    void recheck() { emit completeChanged(); }

private:
    std::function<bool()> completeTest;
};

// Six pages that make a new identity: introduction, name, address, organization,
// signature and a summary.
class IdentityWizard : public QWizard
{
    Q_OBJECT
public:
    // QWizard's page ids; int-based, as the wizard also reports -1 for no page.
    enum PageId : int { IntroductionPage, NamePage, AddressPage, OrganizationPage, SignaturePage,
                        FinishPage };

    explicit IdentityWizard(QWidget *parent);

    // Runs the wizard modally; the new identity, or null when it was cancelled.
    static Identity *createIdentity(QWidget *parent);

    QString name() const;
    QString email() const;
    QString organization() const;
    // The signature text when the box is ticked, else empty.
    QString signature() const;

    QLineEdit *nameField() const { return nameEdit; }
    QLineEdit *emailField() const { return emailEdit; }
    QLineEdit *organizationField() const { return organizationEdit; }
    QPlainTextEdit *signatureEditor() const { return signatureEdit; }
    QCheckBox *signatureBox() const { return signatureCheck; }
    QLabel *summaryLabel(int row) const { return summary[row]; }

    // The address that stands in while only the name is checked.
    static QString placeholderAddress();

    // Replaces the modal run inside createIdentity: tests show the wizard, drive it and
    // return its result. Empty: the wizard runs modally.
    static void setExecHookForTesting(std::function<int(IdentityWizard *)> hook);

public slots:
    void nameChanged();
    void emailChanged();

private slots:
    void showPage(int id);

private:
    IdentityWizardPage *pages[6] = {};
    QLineEdit *nameEdit = nullptr;
    QLineEdit *emailEdit = nullptr;
    QLineEdit *organizationEdit = nullptr;
    QLabel *summary[4] = {};
    QPlainTextEdit *signatureEdit = nullptr;
    QCheckBox *signatureCheck = nullptr;
};
