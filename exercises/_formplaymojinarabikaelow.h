#pragma once
// Word from letters on the client, beginner's form: the shuffled letters
// stay on screen as buttons and are clicked in the word's order.
#include "exercises/_formplaymojinarabikaebase.h"

namespace client {

class TFormPlayMojiNarabikaeLow : public TFormPlayMojiNarabikaeBase {
    Q_OBJECT
public:
    explicit TFormPlayMojiNarabikaeLow(QWidget* owner);
    static void Register();

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
};

}  // namespace client
