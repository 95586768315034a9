#include "client/content/Commonresource.h"

#include <QCoreApplication>
#include <memory>

#include "platform/Sound.h"

namespace client {

namespace {

struct Players {
    platform::SoundPlayer correct;
    platform::SoundPlayer wrong;
};

// Made on first use: a sound object needs the application object, which does
// not exist yet while globals are initialised.
Players* GetPlayers(bool create) {
    static std::unique_ptr<Players> players;
    if (!players && create && QCoreApplication::instance()) {
        players = std::make_unique<Players>();
        players->correct.Load(QString::fromLatin1(CorrectSoundResource));
        players->wrong.Load(QString::fromLatin1(WrongSoundResource));
        // The players die with the application, not after it.
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed,
                         [] { players.reset(); });
    }
    return players.get();
}

}  // namespace

CCommonResource CommonResource;

CCommonResource::CCommonResource() { StopResultSound(); }

void StopResultSound() {
    if (Players* p = GetPlayers(false)) {
        p->correct.Stop();
        p->wrong.Stop();
    }
}

void PlayResultSound(bool correct) {
    Players* p = GetPlayers(true);
    if (!p) return;
    StopResultSound();
    (correct ? p->correct : p->wrong).Play();
}

}  // namespace client
