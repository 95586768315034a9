#pragma once
// The main window: the frame around every screen, the end of the owner chain.
#include <QTimer>

#include "client/_formbase.h"

namespace client {

class TFrameCheck;
class TImage;
class TLabelButton;
class TPanel;
class CScreenSaverBlock;

class TFormMain : public TFormBase {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* owner = nullptr);
    ~TFormMain() override;

    void SetTitle(const QString& title) override;
    void SetFunctionButton(int index, int command, const QString& caption) override;
    void SetConfirmText(int index, const QString& text) override;
    void FormResize() override;

    // Event handlers.
    void LabelButtonFuncClick(TLabelButton* sender);
    void FrameCheck1LabelButtonClick(TLabelButton* sender);
    void TimerDBLoadTimer();
    void ImageWakuClick(QObject* sender);
    void TimerMagicTimer();

    TPanel* PanelTop;
    TImage* ImageWaku1;
    TImage* ImageWaku2;
    TImage* ImageWaku3;
    TPanel* PanelVersion;
    TPanel* PanelLeft;
    TImage* ImageWaku4;
    TPanel* PanelRight;
    TImage* ImageWaku5;
    TPanel* PanelBottom;
    TImage* ImageWaku6;
    TImage* ImageWaku7;
    TImage* ImageWaku8;
    TLabelButton* LabelButtonFunc;
    TLabelButton* LabelButtonFuncEx;
    TPanel* PanelMain;
    TPanel* PanelMainTitle;
    TPanel* PanelMainClient;
    TPanel* PanelSaving = nullptr;  // "保存しています。…" while a save waits for the tablet's file
    TFrameCheck* FrameCheck1;
    QTimer* TimerDBLoad;
    QTimer* TimerMagic;
    CScreenSaverBlock* ApplicationEvents1;

    int32_t ExitGestureCount = 0;

    // Where the frame is laid out: the whole window when it is landscape; in
    // a portrait window the landscape design fitted whole, centred.
    QRect Stage() const;
    // Sizes and centres PanelSaving for its text at the current scale.
    void PlaceSavingNotice();

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void ShowCheck(int prompt, int yesCommand);
    // Puts the edge panels, the corners and the buttons where their
    // alignment says, at their current (scaled) thickness.
    void AlignControls();
};

}  // namespace client
