#include "platform/Sound.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace platform {

SoundPlayer::SoundPlayer() = default;
SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::Load(const QString& wavPathOrResource) {
    loaded_ = false;
    if (!QFile::exists(wavPathOrResource)) return false;
    if (!effect_) effect_ = std::make_unique<QSoundEffect>();
    const QUrl url = wavPathOrResource.startsWith(QLatin1Char(':'))
                         ? QUrl(QStringLiteral("qrc") + wavPathOrResource)
                         : QUrl::fromLocalFile(wavPathOrResource);
    effect_->setSource(url);
    loaded_ = true;
    return true;
}

void SoundPlayer::Play() {
    // Without an audio device QSoundEffect just stays silent.
    if (loaded_ && effect_) effect_->play();
}

void SoundPlayer::Stop() {
    if (effect_) effect_->stop();
}

} // namespace platform
