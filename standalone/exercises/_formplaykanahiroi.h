#pragma once
// Kana picking on the stand-alone trainer: the shared pages and run, the
// trainer's result page with the answered text, and the result file.
#include "exercises/pages/KanaHiroipages.h"
#include "standalone/_formbaseplay.h"

namespace client {
class CDBKanahiroi;
}

namespace holm {

class TFormPlayKanaHiroi : public TFormBasePlay, public exercises::TKanaHiroiPages {
    Q_OBJECT
public:
    static constexpr int TrainingID = 19;

    explicit TFormPlayKanaHiroi(QWidget* owner);
    static void Register();

    void SetContentStore(client::CDBKanahiroi* store) { texts_ = store; }
    void AttachStore(CDBMain* store) override;
    void BeginPlay() override;

    exercises::CKanaHiroiRun Run;
    client::TPanel* PanelTensuuLabel;
    client::TPanel* PanelTensuu;
    client::TLabelButton* LabelButtonRetry;
    client::TLabelButton* LabelButtonSelect;
    client::TLabelButton* LabelButtonQuit;

private:
    void FinishPlay();

    client::CDBKanahiroi* texts_ = nullptr;
    Choices run_;
};

}  // namespace holm
