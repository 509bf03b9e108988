#pragma once

#include <QPixmap>
#include <QString>

// The 18 x 18 pixmaps the field widgets show beside their values ("blankgroup", "identity",
// "template").
QPixmap fieldPixmap(const QString &name);
