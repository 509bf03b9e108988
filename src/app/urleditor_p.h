#pragma once

#include <QDialog>

class QLineEdit;
class URL;

// "URL Properties": edits a saved URL, or makes a new one when opened without an entry.
// Modeless, deleted when closed.
class URLEditor : public QDialog
{
    Q_OBJECT

public:
    URLEditor(QWidget *parent, URL *entry);

    URL *entry() const { return url; }
    QLineEdit *urlEdit() const { return urlField; }
    QLineEdit *descriptionEdit() const { return descriptionField; }

    // The entry was removed while the editor was open: the editor closes untouched.
    void entryRemoved(URL *removed);

public slots:
    void accept() override;

private:
    URL *url;
    QLineEdit *urlField;
    QLineEdit *descriptionField;
};
