#pragma once

#include <QWidget>

class QLineEdit;
class ChangeButton;

// A file-name field with "Change..." opening the open-file dialog, which starts at the
// field's text or, when that is empty, in the directory of the last file chosen. The owner
// reads text() when it applies its form.
class FileEdit : public QWidget
{
    Q_OBJECT

public:
    FileEdit(const QString &startDirectory, const QString &filter, const QString &text,
             bool readOnly, QWidget *parent);
    FileEdit(const QString &startDirectory, const QString &filter, const QString &text,
             QWidget *parent);

    void setText(const QString &text);
    QString text() const;
    QLineEdit *lineEdit() const { return line; }
    QString startDirectory() const { return startDir; }

public slots:
    virtual void slotChangeClicked();

protected:
    // The dialog's start: the text, else the remembered directory.
    QString dialogStart() const;
    void takeChoice(const QString &path);

private:
    QLineEdit *line;
    ChangeButton *button;
    QString fileFilter;
    QString startDir;
};

// The same field for a directory.
class DirEdit : public FileEdit
{
    Q_OBJECT

public:
    DirEdit(const QString &startDirectory, const QString &text, bool readOnly, QWidget *parent);
    DirEdit(const QString &startDirectory, const QString &text, QWidget *parent);

public slots:
    void slotChangeClicked() override;
};
