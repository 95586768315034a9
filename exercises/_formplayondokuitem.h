#pragma once
// Proverbs and four-character idioms on the client: one design on the shared
// pages; the stored reading position, "前回の続き" and the count of items read.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/Ondokupages.h"

class QCloseEvent;

namespace client {

class TFormPlayOndokuItem : public TFormBasePlay, public exercises::TOndokuItemPages {
    Q_OBJECT
public:
    TFormPlayOndokuItem(QWidget* owner, exercises::OndokuItemKind kind);

    void Command(int command) override;
    void UpdateContinueButton();
    void LabelButtonContinueClick();
    void LabelButtonExitClick();
    void SaveReadingResult();

    bool Continue = false;
    bool Started = false;
    bool OnTextPage = false;

protected:
    void BeginPlay() override;
    void NextQuestion() override { ShowItem(); }
    void FormShow() override;
    void closeEvent(QCloseEvent* e) override;

    int32_t TrainingId() const;

private:
    void SizeCounter();
};

}  // namespace client
