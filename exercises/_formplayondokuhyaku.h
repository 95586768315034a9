#pragma once
// The hundred classical poems on the client: the shared pages, the display
// mode as the training's Level, the stored poem and "前回の続き".
#include "exercises/_formbaseplay.h"
#include "exercises/pages/Ondokupages.h"

class QCloseEvent;

namespace client {

class TFormPlayOndokuHyaku : public TFormBasePlay, public exercises::TOndokuHyakuPages {
    Q_OBJECT
public:
    static constexpr int32_t TrainingId = 15;

    explicit TFormPlayOndokuHyaku(QWidget* owner);
    static void Register();

    void Command(int command) override;
    void UpdateContinueButton();
    void LabelButtonContinueClick();
    void LabelButtonExitClick();

    bool Continue = false;
    bool Started = false;
    bool OnTextPage = false;

protected:
    void LoadInputPage() override;
    void SaveInputPage() override;
    void BeginPlay() override;
    void NextQuestion() override { ShowPoem(); }
    void FormShow() override { UpdateContinueButton(); }
    void closeEvent(QCloseEvent* e) override;

private:
    void SaveReading();
};

}  // namespace client
