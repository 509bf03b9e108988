/*
 * Translates between four three-state boxes and a short text of flag letters. The index ties
 * letter, caption and box together, so the captions must keep the order of letters. Flags are
 * written in that order whatever order they were set in: "tR" comes back as "Rt".
 */
#include "filterwindows/flagedit_p.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {

const char letters[] = "RAFT";

} // namespace

FlagEdit::FlagEdit(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const char *const texts[4] = {QT_TR_NOOP("Read"), QT_TR_NOOP("Replied"), QT_TR_NOOP("Flagged"),
                                  QT_TR_NOOP("Attachments")};
    for (int i = 0; i < 4; ++i) {
        boxes[i] = new QCheckBox(tr(texts[i]), this);
        boxes[i]->setTristate(true);
        boxes[i]->setCheckState(Qt::PartiallyChecked);
        layout->addWidget(boxes[i]);
    }
}

// "Ra" ticks Read, clears Replied and puts the other two in the middle state. If both cases of a
// letter occur, the upper case wins.
void FlagEdit::setFlags(const QString &text)
{
    for (int i = 0; i < 4; ++i) {
        const QChar upper = QLatin1Char(letters[i]);
        if (text.contains(upper))
            boxes[i]->setCheckState(Qt::Checked);
        else if (text.contains(upper.toLower()))
            boxes[i]->setCheckState(Qt::Unchecked);
        else
            boxes[i]->setCheckState(Qt::PartiallyChecked);
    }
}

// A box in the middle state adds no letter, so four such boxes give an empty text.
QString FlagEdit::flags() const
{
    QString text;
    for (int i = 0; i < 4; ++i) {
        const QChar upper = QLatin1Char(letters[i]);
        if (boxes[i]->checkState() == Qt::Checked)
            text += upper;
        else if (boxes[i]->checkState() == Qt::Unchecked)
            text += upper.toLower();
    }
    return text;
}
