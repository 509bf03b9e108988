#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class ChangeButton;

// The template chooser: a pixmap, the template's name (or "None") and a button popping up
// the templates menu.
class TemplateEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TemplateEdit(QWidget *parent);

    void setTemplateName(const QString &name);
    QString templateName() const { return name; }
    void updateText();

    QLineEdit *lineEdit() const { return line; }
    QLabel *pixmapLabel() const { return label; }

signals:
    void templateChanged(const QString &name);

public slots:
    void slotButtonPressed();

private:
    QString name;
    QLabel *label;
    QLineEdit *line;
    ChangeButton *button;
};
