/*
 * Builds a row with a read-only path and three buttons that pick, clear or play a sound file. The
 * line edit itself holds the path, with no second copy, so text(), the dialog's starting point and
 * playback all read it there. Picking goes through the prompt service, so a replacement service
 * can answer it.
 */
#include "toolkit/sampleedit.h"

#include "toolkit/changebutton_p.h"
#include "toolkit/promptservice.h"
#include "toolkit/savefileprompt.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSoundEffect>
#include <QUrl>

namespace {

void playSoundFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // One effect for the whole run: a second Play restarts the sound instead of stacking.
    static QSoundEffect *effect = new QSoundEffect;
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(path));
    // play() returns before the sound has ended, so the effect has to outlive this call.
    effect->play();
}

} // namespace

SampleEdit::SampleEdit(const QString &path, QWidget *parent)
    : QWidget(parent), line(new QLineEdit(path, this)),
      changeButton(new ChangeButton(false, this)),
      clearButton(new QPushButton(tr("Clear"), this)),
      playButton(new QPushButton(tr("Play"), this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    line->setReadOnly(true);
    // Room for ten wide letters, measured in the field's own font so that the minimum follows the
    // font size.
    line->setMinimumWidth(line->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWWW")));
    layout->addWidget(line);
    layout->addWidget(changeButton);
    layout->addWidget(clearButton);
    layout->addWidget(playButton);
    // Focus given to the row as a whole lands on the Change button.
    setFocusProxy(changeButton);
    connect(changeButton, &QPushButton::clicked, this, &SampleEdit::slotChangeClicked);
    connect(clearButton, &QPushButton::clicked, this, &SampleEdit::slotClearClicked);
    connect(playButton, &QPushButton::clicked, this, &SampleEdit::slotPlayClicked);
}

// Emits no sampleChanged, so code can load a value without it looking like a user's pick.
void SampleEdit::setText(const QString &path)
{
    line->setText(path);
}

QString SampleEdit::text() const
{
    return line->text();
}

void SampleEdit::slotChangeClicked()
{
    // With a path already set, the dialog opens in that file's folder; the default directory is
    // looked up only for an empty field.
    const QString start = line->text().isEmpty() ? defaultDirectory() : line->text();
    const QString path = promptOpenFileName(this, tr("Select Sound File"), start,
                                            tr("Sound files (*.wav)"));
    if (path.isEmpty())
        return;
    line->setText(path);
    emit sampleChanged();
}

void SampleEdit::slotClearClicked()
{
    line->clear();
}

void SampleEdit::slotPlayClicked()
{
    playSoundFile(line->text());
}
