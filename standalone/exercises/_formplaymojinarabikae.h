#pragma once
// Word from letters on the stand-alone trainer: one screen for both forms.
// Levels 1-5 are the beginner's (mode 11, letters clicked in order), 6-10 the
// advanced (mode 12, letters shown one by one, the word typed); the result
// page shows the score and leads to another run, the choices or back.
#include "exercises/pages/MojiNarabikaepages.h"
#include "standalone/_formbaseplay.h"

class QLabel;

namespace client {
class CDBMojiNarabikae;
}

namespace holm {

class TFormPlayMojiNarabikae : public TFormBasePlay, public exercises::TMojiNarabikaePages {
    Q_OBJECT
public:
    static constexpr int ModeLow = 11;
    static constexpr int ModeHigh = 12;
    static constexpr int LowTrainingID = 17;
    static constexpr int HighTrainingID = 18;
    static constexpr const char* PlayModeKey = "MojiNarabikae";

    explicit TFormPlayMojiNarabikae(QWidget* owner);
    ~TFormPlayMojiNarabikae() override;
    static void Register();

    // 11 beginner, 12 advanced: moves the level into the mode's range and
    // remembers it; the speed row shows only in mode 12.
    void SetMode(int mode);
    void SetContentStore(client::CDBMojiNarabikae* store) { words_ = store; }
    void AttachStore(CDBMain* store) override;
    void BeginPlay() override;

    int ModeOf() const { return mode_; }
    // The screen's level 1-10 and the speed of the selectors.
    int ScreenLevel() const;
    int ScreenSpeed() const;

    exercises::CMojiNarabikaeRun Run;
    client::TPanel* PanelTensuuLabel;
    client::TPanel* PanelTensuu;
    client::TPanel* PanelSeikaiLabel;
    client::TPanel* PanelSeikaiSuu;
    client::TPanel* PanelTimeLabel;
    client::TPanel* PanelTime;
    client::TLabelButton* LabelButtonRetry;
    client::TLabelButton* LabelButtonSelect;
    client::TLabelButton* LabelButtonQuit;

private:
    void FinishPlay();
    void StoreChoices();
    int LevelBase() const { return mode_ == ModeHigh ? 5 : 0; }

    client::CDBMojiNarabikae* words_ = nullptr;
    int mode_ = ModeLow;
};

}  // namespace holm
