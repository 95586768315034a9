#include "platform/Sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <cstring>

#include "platform/FileLayer.h"

namespace platform {

namespace {

uint32_t Le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}
uint16_t Le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}

}  // namespace

bool ParseWav(const QByteArray& file, WavData& out) {
    out = WavData{};
    if (file.size() < 12 || std::memcmp(file.constData(), "RIFF", 4) != 0 ||
        std::memcmp(file.constData() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    qsizetype pos = 12;
    while (pos + 8 <= file.size()) {
        const char* chunk = file.constData() + pos;
        const qsizetype size = Le32(chunk + 4);
        const qsizetype body = pos + 8;
        if (size > file.size() - body) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || Le16(chunk + 8) != 1) return false;  // PCM only
            out.channels = Le16(chunk + 10);
            out.sampleRate = static_cast<int>(Le32(chunk + 12));
            out.bitsPerSample = Le16(chunk + 22);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            out.samples = file.mid(body, size);
            return out.channels >= 1 && out.channels <= 2 && out.sampleRate > 0 &&
                   (out.bitsPerSample == 8 || out.bitsPerSample == 16);
        }
        pos = body + size + (size & 1);
    }
    return false;
}

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
    if (sink_) sink_->stop();
}

bool SoundPlayer::Load(const QString& wavPathOrResource) {
    Stop();
    loaded_ = false;
    QByteArray bytes;
    if (wavPathOrResource.startsWith(QLatin1Char(':'))) {
        // Built into the program: Qt's resources, not the file system.
        QFile f(wavPathOrResource);
        if (!f.open(QIODevice::ReadOnly)) return false;
        bytes = f.readAll();
    } else {
        std::string read;
        if (!ReadWholeFile(QFile::encodeName(wavPathOrResource).toStdString(), FileKind::Content,
                           read))
            return false;
        bytes = QByteArray(read.data(), static_cast<qsizetype>(read.size()));
    }
    if (!ParseWav(bytes, wav_)) return false;
    sink_.reset();
    loaded_ = true;
    return true;
}

void SoundPlayer::Play() {
    if (!loaded_) return;
    if (!sink_) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;  // no audio device: silence
        QAudioFormat format;
        format.setSampleRate(wav_.sampleRate);
        format.setChannelCount(wav_.channels);
        format.setSampleFormat(wav_.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) return;
        sink_ = std::make_unique<QAudioSink>(device, format);
        buffer_ = std::make_unique<QBuffer>();
        buffer_->setData(wav_.samples);
    }
    sink_->stop();
    buffer_->close();
    buffer_->open(QIODevice::ReadOnly);
    sink_->start(buffer_.get());
}

void SoundPlayer::Stop() {
    if (sink_) sink_->stop();
}

}  // namespace platform
