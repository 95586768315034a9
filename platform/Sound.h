#pragma once
// Short WAV sounds; with no audio device it stays silent, never an error.
#include <QString>
#include <memory>

class QSoundEffect;

namespace platform {

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    bool Load(const QString& wavPathOrResource); // false if the file is missing
    void Play();
    void Stop();
    bool IsLoaded() const { return loaded_; }

private:
    std::unique_ptr<QSoundEffect> effect_;
    bool loaded_ = false;
};

} // namespace platform
