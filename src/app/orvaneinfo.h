#pragma once

#include <QDialog>

class QLabel;

// The about box: the program's picture, name, version, build date, modules and toolkit
// version, and a "Close" button.
class OrvaneInfo : public QDialog
{
    Q_OBJECT

public:
    explicit OrvaneInfo(QWidget *parent);

    void updateText();
    QLabel *textLabel() const { return label; }

    // The date this program was built, as "Oct 17 2009".
    static QString buildDate();

private:
    QLabel *label;
};

// Runs the about box modally over parent.
void showAbout(QWidget *parent);
