#pragma once
// The host window of the stand-alone trainer: the frame, the title bar, the
// one function button, and exactly one screen at a time in its client panel.
#include <functional>

#include "standalone/Dbmain.h"
#include "standalone/_formbase.h"

class QLabel;

namespace client {
class TImage;
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

class TFormMain : public TFormBase {
    Q_OBJECT
public:
    static constexpr int ReferenceWidth = 1024;
    static constexpr int ReferenceHeight = 768;

    // baseDirectory holds the data folder ("" = the working directory).
    explicit TFormMain(QWidget* owner = nullptr, const std::string& baseDirectory = std::string());
    ~TFormMain() override;

    void Command(int command) override;
    void ShowTitle(const QString& suffix) override;
    void SetFunctionButton(int index, int16_t command, const QString& caption) override;

    void ShowScreen(int kind);
    static int FindScreen(int kind);
    static void FitScreen(QWidget* screen, QWidget* panel);
    void LabelButtonFuncClick();
    void FormCreate() {}
    void FormResizeHost();

    // Makes the screen of a kind, or null when this build has no such screen.
    TFormBase* CreateScreen(int kind);

    client::TPanel* PanelTop;
    client::TImage* ImageWaku[8];
    client::TPanel* Panel1;
    client::TPanel* PanelLeft;
    client::TPanel* PanelRight;
    client::TPanel* PanelBottom;
    client::TLabelButton* LabelButtonFunc;
    client::TPanel* PanelMain;
    client::TPanel* PanelMainTitle;
    client::TPanel* PanelMainClient;

    TFormBase* CurrentScreen = nullptr;
    int CurrentRow = -1;
    CDBMain DBMain;
    int LastMode = 0;

    // Whether the first show has happened (the data loads right after it).
    bool Started() const { return started_; }
    // Whether the data has been loaded (or found unusable).
    bool Loaded() const { return loaded_; }
    // Whether the first show found the data unusable: the program ends.
    bool StartFailed() const { return startFailed_; }

    // Set before the first show when the folder beside the program could not be
    // written and the results are kept in the user's own folder from now on.
    std::string DataMovedFrom;

protected:
    void FormShow() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void LayoutFrame();
    void StartUp();

    void RepairUserFile();
    void ReportContentNotCp932();
    void ReportDataMoved();

    bool started_ = false;
    bool loaded_ = false;
    bool startFailed_ = false;
};

}  // namespace holm
