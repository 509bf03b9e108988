#pragma once

#include <QDialog>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

// A dialog of tabbed pages with "OK", optionally "Apply", and "Cancel". OK and Apply both
// send applyButtonPressed; OK then closes the dialog unless the apply was refused, Apply
// leaves it open.
class ApplyTabDialog : public QDialog
{
    Q_OBJECT

public:
    ApplyTabDialog(QWidget *parent, bool withApply);

    void addTab(QWidget *page, const QString &label);
    QTabWidget *tabWidget() const { return tabs; }
    QPushButton *okButton() const { return ok; }
    QPushButton *applyButton() const { return apply; }
    QPushButton *cancelButton() const { return cancel; }

signals:
    void applyButtonPressed();

protected:
    // Called from a receiver of applyButtonPressed: "OK" then leaves the dialog open.
    void refuseApply() { refused = true; }

private:
    QTabWidget *tabs;
    QDialogButtonBox *buttons;
    QPushButton *ok;
    QPushButton *apply = nullptr;
    QPushButton *cancel;
    bool refused = false;
};
