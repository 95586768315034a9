#pragma once
// Plays questions of the word-from-letters screens through their widgets:
// the letter buttons in the word's order, "パス", or the kana keyboard.
#include <QTest>

#include "client/components/Labelbutton.h"
#include "client/components/_frameinputaiueo.h"
#include "exercises/pages/MojiNarabikaepages.h"
#include "tests/exercises/PersonPress.h"

namespace mojitest {

using exercises::CMojiNarabikaeGame;
using exercises::CMojiNarabikaeRun;
using exercises::TMojiNarabikaePages;

// Clicks the first `letters` letters of the word (all of them by default).
inline void ClickWord(TMojiNarabikaePages* p, const CMojiNarabikaeRun& run, int letters = 99) {
    const CMojiNarabikaeGame& g = run.Game();
    for (int i = 0; i < g.Count && i < letters; ++i)
        for (int s = g.First; s < g.First + g.Count; ++s)
            if (!run.SlotTaken(s) && g.ShuffledLetter(s) == g.Word[i]) {
                exercisetest::Click(p->LabelButtonMoji[s]);
                break;
            }
}

// Types a text on the kana keyboard, key by key.
inline void TypeKana(client::TFrameInputAiueo* keyboard, const QString& text) {
    for (QChar c : text)
        for (client::TLabelButton* key : keyboard->KanaKeys)
            if (key->Caption() == QString(c)) {
                exercisetest::Click(key);
                break;
            }
}

// The timer until the run waits for an answer (the advanced form's letters).
inline void UntilAnswer(TMojiNarabikaePages* p, const CMojiNarabikaeRun& run) {
    for (int i = 0; i < 40 && !run.Accepting(); ++i) p->TimerWaitTimer();
}

// The verdict's wait and the blank: the next question or the result.
inline void NextQuestion(TMojiNarabikaePages* p, const CMojiNarabikaeRun& run) {
    p->TimerWaitTimer();
    if (run.Phase() == exercises::kit::CTimedSequencer::Phase::Blank) p->TimerWaitTimer();
}

}  // namespace mojitest
