#pragma once

#include <QLineEdit>
#include <QWidget>

class ChangeButton;

// The line of an address field; its addresses are the text with aliases and distribution
// lists expanded.
class AddressLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit AddressLineEdit(QWidget *parent);

    // The expansion; with apply the line shows it and reports it through addressesChanged.
    QString expandAddresses(bool apply);

    bool expandOnFocusOut = true;

signals:
    void addressesChanged(const QString &addresses);

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

// An address field: the line and a button opening the address picker.
class AddressEdit : public QWidget
{
    Q_OBJECT

public:
    AddressEdit(bool expandOnFocusOut, bool compact, bool bareAddresses, const QString &title,
                const QString &text, QWidget *parent);
    AddressEdit(const QString &title, const QString &text, QWidget *parent);

    QString addresses(bool update);
    // From now on every keystroke is reported as addressesChanged too.
    void connectTextChanged();

    QString title() const { return pickerTitle; }
    bool bareAddresses() const { return bare; }
    AddressLineEdit *lineEdit() const { return line; }
    ChangeButton *changeButton() const { return button; }

    using QWidget::setFocus;

signals:
    void addressesChanged(const QString &addresses);

public slots:
    virtual void setFocus();
    void slotSelectAddresses();
    void slotAddressesChanged(const QString &text);

private:
    QString pickerTitle;
    bool bare;
    AddressLineEdit *line;
    ChangeButton *button;
};
