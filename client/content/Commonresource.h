#pragma once
// The two built-in answer sounds.
namespace client {

class CCommonResource {
public:
    CCommonResource();  // stops any sound once, when the unit is initialised
};

extern CCommonResource CommonResource;

// Correct: the long chime; wrong: the short buzz. A new sound cuts off the
// one still playing; without an audio device nothing is heard.
void PlayResultSound(bool correct);
void StopResultSound();

// Where the sounds are stored (WAV, PCM mono 8000 Hz 16 bit).
constexpr const char* CorrectSoundResource = ":/client/sounds/correct.wav";
constexpr const char* WrongSoundResource = ":/client/sounds/wrong.wav";

}  // namespace client
