#pragma once

#include <QFont>
#include <QWidget>

class QLineEdit;
class ChangeButton;

// A font field: "Family size" drawn in the font itself, and "Change..." for the font dialog.
class FontEdit : public QWidget
{
    Q_OBJECT

public:
    explicit FontEdit(QWidget *parent);

    void setSelectedFont(const QFont &font);
    QFont selectedFont() const { return chosen; }
    void updateText();

    QLineEdit *lineEdit() const { return line; }

signals:
    void fontChanged();

public slots:
    void slotChangeClicked();

private:
    QFont chosen;
    QLineEdit *line;
    ChangeButton *button;
};
