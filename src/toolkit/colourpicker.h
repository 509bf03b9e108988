#pragma once

#include <QColor>
#include <QList>
#include <QPushButton>

class QMenu;

// A swatch button showing the current colour; pressing it offers the standard colours and
// "More..." (the colour dialog). A choice by the user emits colourChanged; setColour does not.
class ColourPicker : public QPushButton
{
    Q_OBJECT

public:
    explicit ColourPicker(QWidget *parent);

    QColor currentColour() const { return current; }
    void setColour(const QColor &colour);
    QString colourName() const;

    void insertStandardColours();
    void insertColour(const QColor &colour, const QString &name);

signals:
    void colourChanged(const QColor &colour);

public slots:
    void choose();

private:
    void updateSwatch();

    struct NamedColour
    {
        QColor colour;
        QString name;
    };
    QList<NamedColour> colours;
    QColor current = Qt::black;
};
