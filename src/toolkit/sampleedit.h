/*
 * Declares a widget row that shows a sound file's path and lets the user change, clear or play it;
 * the child widgets belong to the row through Qt's parent ownership.
 */
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;
class ChangeButton;

// A sound-file field: the path read-only, with "Change...", "Clear" and "Play".
class SampleEdit : public QWidget
{
    Q_OBJECT

public:
    SampleEdit(const QString &path, QWidget *parent);

    void setText(const QString &path);
    QString text() const;
    QLineEdit *lineEdit() const { return line; }

signals:
    // Emitted after a file was picked in the dialog.
    void sampleChanged();

public slots:
    void slotChangeClicked();
    void slotClearClicked();
    void slotPlayClicked();

private:
    QLineEdit *line;
    ChangeButton *changeButton;
    QPushButton *clearButton;
    QPushButton *playButton;
};
