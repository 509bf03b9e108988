#pragma once

#include <QDialog>

class QRadioButton;

// Asks which batch form an export is written in. The codes are those the batch export and
// the batch import share: 1 mbox, 2 rmail, 3 rnews, 4 Ctrl-A separated.
class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExportDialog(QWidget *parent);

    int format() const { return chosenFormat; }

    // The chosen code, or 0 when the dialog was cancelled or closed: the caller writes nothing.
    static int getFormat(QWidget *parent);

public slots:
    void accept() override;

private:
    QRadioButton *mboxButton;
    QRadioButton *rmailButton;
    QRadioButton *rnewsButton;
    QRadioButton *ctrlAButton;
    int chosenFormat = 0;
};
