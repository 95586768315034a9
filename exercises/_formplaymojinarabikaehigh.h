#pragma once
// Word from letters on the client, advanced form: the shuffled letters are
// shown one at a time, large, and the word is typed on the kana keyboard.
#include "exercises/_formplaymojinarabikaebase.h"

namespace client {

class TFormPlayMojiNarabikaeHigh : public TFormPlayMojiNarabikaeBase {
    Q_OBJECT
public:
    explicit TFormPlayMojiNarabikaeHigh(QWidget* owner);
    static void Register();

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
};

}  // namespace client
