/*
 * Edits one Identity in a tabbed dialog and hands out its widgets, so that other code can read or
 * drive them. Signatures and taglines are stored by their own slots and the remaining fields by
 * slotApplyButtonPressed, which first runs those slots for text not yet stored.
 */
#pragma once

#include <QDialog>

class Identity;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class GroupEdit;


// The property editor of one identity: details and folders, signatures, taglines and the
// advanced fields. It closes itself when its identity is removed.
class IdentityEditor : public QDialog
{
    Q_OBJECT
public:
    // The identity must not be null, since the tabs read it while they are built.
    IdentityEditor(QWidget *parent, Identity *identity);

    // Where the last signature import came from, shared by all editors; empty until then.
    static const QString &lastImportDir();

    // Null once the identity is removed, while the dialog may still await its deletion.
    Identity *identity() const { return edited; }
    // Reads the signature names anew; the typed name and the signature text stay.
    void refreshSignatureLists();

    // The widgets belong to the dialog, so pointers to them end with it.
    QTabWidget *tabs() const { return tabWidget; }
    QDialogButtonBox *buttons() const { return buttonBox; }
    QLineEdit *nameField() const { return nameEdit; }
    QLineEdit *emailField() const { return emailEdit; }
    QLineEdit *organizationField() const { return organizationEdit; }
    QLineEdit *replyToField() const { return replyToEdit; }
    QLineEdit *hostNameField() const { return hostNameEdit; }
    QLineEdit *pgpUserIdField() const { return pgpUserIdEdit; }
    QCheckBox *primaryBox() const { return primaryCheck; }
    QCheckBox *separatorBox() const { return separatorCheck; }
    QCheckBox *taglineBox() const { return taglineCheck; }
    QComboBox *signatureNameList() const { return signatureNameCombo; }
    QComboBox *defaultSignatureList() const { return defaultSignatureCombo; }
    QPlainTextEdit *signatureEditor() const { return signatureEdit; }
    QPlainTextEdit *taglinesEditor() const { return taglinesEdit; }
    GroupEdit *sentMailField() const { return sentMailFolder; }
    GroupEdit *sentNewsField() const { return sentNewsFolder; }

public slots:
    // Success shows only in the text's modified mark, which is then cleared.
    void slotSaveSig();
    void slotImportSig();
    void slotSaveTags();
    void slotDeleteSig();
    void slotSigSelected(const QString &name);
    void slotApplyButtonPressed();

private:
    void identityGone(Identity *identity);
    QWidget *buildDetailsTab();
    QWidget *buildSignaturesTab();
    QWidget *buildTaglinesTab();
    QWidget *buildAdvancedTab();

    // Not owned; cleared by identityGone.
    Identity *edited;
    QWidget *parentWindow;
    // This and the other widget pointers are set while the constructor builds the dialog.
    QLineEdit *nameEdit = nullptr;
    QLineEdit *emailEdit = nullptr;
    QLineEdit *organizationEdit = nullptr;
    QCheckBox *primaryCheck = nullptr;
    QCheckBox *separatorCheck = nullptr;
    QCheckBox *taglineCheck = nullptr;
    QComboBox *signatureNameCombo = nullptr;
    QComboBox *defaultSignatureCombo = nullptr;
    QPlainTextEdit *signatureEdit = nullptr;
    QPlainTextEdit *taglinesEdit = nullptr;
    QLineEdit *replyToEdit = nullptr;
    QLineEdit *hostNameEdit = nullptr;
    QLineEdit *pgpUserIdEdit = nullptr;
    GroupEdit *sentMailFolder = nullptr;
    GroupEdit *sentNewsFolder = nullptr;
    QTabWidget *tabWidget = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
