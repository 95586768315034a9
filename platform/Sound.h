#pragma once
// Short PCM WAV sounds; with no audio device it stays silent, never an error.
#include <QByteArray>
#include <QString>
#include <memory>

class QAudioSink;
class QBuffer;

namespace platform {

// The header fields of a PCM WAV file and its samples.
struct WavData {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    QByteArray samples;
};
// False for anything but uncompressed 8- or 16-bit PCM.
bool ParseWav(const QByteArray& file, WavData& out);

class SoundPlayer {
public:
    SoundPlayer();
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    bool Load(const QString& wavPathOrResource);  // false if missing or not PCM WAV
    void Play();
    void Stop();
    bool IsLoaded() const { return loaded_; }

private:
    // Played through an audio sink of our own: QSoundEffect's shared sample cache
    // can deadlock at process exit while a load is still under way.
    WavData wav_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QAudioSink> sink_;
    bool loaded_ = false;
};

}  // namespace platform
