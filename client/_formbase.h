#pragma once
// The base of every client screen: design size and scaling, the one child
// screen, and the requests that travel up and the commands that travel down
// the chain of open screens.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/WindowMessage.h"

namespace client {

constexpr unsigned WM_CLOSE_CHILD = platform::WM_USER_BASE + 1;

// Commands of the main window's function buttons.
enum FunctionCommand : int {
    CMD_NONE = 0,
    CMD_EXIT = 1,
    CMD_BACK = 2,
    CMD_CANCEL = 5,
    CMD_TEACH_END = 10,
    CMD_RETRY_OR_RESULT = 11,
    CMD_ABORT = 12,
    CMD_BACK_CONFIRM = 13,
    CMD_NEXT_TRAINING = 20,
    CMD_READING_BACK = 21,
};

class TFormBase;

class CChildScreen {
public:
    CChildScreen() = default;
    ~CChildScreen() = default;
    CChildScreen(const CChildScreen&) = delete;
    CChildScreen& operator=(const CChildScreen&) = delete;

    bool OpenScreen(QWidget* owner, QWidget* parent, const QString& name, bool alignClient);
    void AttachScreen(QWidget* parent, TFormBase* screen, bool alignClient);
    void CloseChildScreen();
    // Upright, a screen with full-size parts (a keyboard, the ranking) takes its whole panel,
    // to give them room; every other screen keeps its design's proportions.
    static void FitScreen(QWidget* screen);

    TFormBase* Screen() const { return screen_; }

private:
    QPointer<TFormBase> screen_;
};

class TFormBase : public QWidget, public platform::MessageTarget {
    Q_OBJECT
public:
    explicit TFormBase(QWidget* owner);
    ~TFormBase() override;

    // Virtual operations, in their slot order.
    virtual void OnChildClosing();
    virtual void OnChildClosed();
    virtual void Command(int command);
    virtual void SetTitle(const QString& title);
    virtual void SetFunctionButton(int index, int command, const QString& caption);
    virtual void SetConfirmText(int index, const QString& text);
    virtual void CloseScreen();

    // Scales the controls for the present client size.
    virtual void FormResize();
    // Whether `screen` (not the screens docked in it) holds a keyboard or the ranking.
    static bool HoldsFullSizeParts(const QWidget* screen);
    void WndProc(platform::WindowMessage& msg) override;  // the message dispatch
    void WMCloseChild(platform::WindowMessage& msg);

    QWidget* Owner() const { return owner_; }
    TFormBase* OwnerForm() const;
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    int32_t DesignWidth = 924;
    int32_t DesignHeight = 628;
    int32_t ScalingEnabled = 1;
    CChildScreen ChildScreen;
    bool AlignClient = false;  // how the screen was attached to its parent

protected:
    // Derived forms give their design client size once their controls stand.
    void SetDesignSize(int width, int height);
    // The rule of FormResize for a client size of w x h: the controls are
    // placed from the design size by the smaller ratio.
    void RescaleTo(int w, int h);
    // Scales every control below this form by m/d more (positions, sizes,
    // fonts); docked screens are fitted again instead and scale themselves.
    void ScaleControls(int m, int d);
    // A length of the design at the form's present scale.
    int Scaled(int designValue) const;
    // Lays the full-size parts out again after the program moved what stands round them.
    void ArrangeShape();

    // The form's OnShow and OnHide.
    virtual void FormShow() {}
    virtual void FormHide() {}

    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Upright: the full-size parts at no less than landscape size, what stands below them
    // moved down, and the whole centred in the form; LeaveUpright puts landscape back.
    void EnterUpright();
    void LeaveUpright();

    QPointer<QWidget> owner_;
    std::vector<QPointer<QWidget>> uprightMoved_;
    // The controls' scale against the design size, m / d.
    long long scaleM_ = 1;
    long long scaleD_ = 1;
};

void DoCommand(TFormBase* screen, int command);
void DoCommandExit(TFormBase* screen);
void DoCommandBack(TFormBase* screen);

}  // namespace client
