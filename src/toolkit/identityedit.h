#pragma once

#include <QComboBox>

class Identity;

// The identity chooser: an editable combo box of the identities' From texts that inserts
// nothing typed and falls back to the current choice when the text names no identity.
class IdentityEdit : public QComboBox
{
    Q_OBJECT

public:
    IdentityEdit(bool allowNone, QWidget *parent);

    void setIdentity(Identity *identity);
    Identity *identity() const { return chosen; }
    void updateText();

signals:
    void identityChanged(Identity *identity);

public slots:
    void identitySelected();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool allowNone;
    Identity *chosen = nullptr;
};
