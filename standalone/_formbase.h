#pragma once
// The base of every stand-alone trainer screen: scaling by the smaller ratio,
// commands posted to the host window, and title and function-button requests
// passed to the owner.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "platform/WindowMessage.h"

namespace holm {

class CDBMain;

constexpr unsigned WM_SCREEN_COMMAND = platform::WM_USER_BASE + 1;

// Commands that reach the host window.
enum HostCommand : int {
    HC_NONE = 0,
    HC_DOKUSYO_LIST = 9994,
    HC_REIBUN_LIST = 9996,
    HC_BACK = 9998,
    HC_EXIT = 9999,
};

class TFormBase : public QWidget, public platform::MessageTarget {
    Q_OBJECT
public:
    explicit TFormBase(QWidget* owner);
    ~TFormBase() override;

    // Virtual operations, in their slot order.
    virtual void Command(int command);
    virtual void ShowTitle(const QString& suffix);
    virtual void AttachStore(CDBMain* store);
    virtual void SetFunctionButton(int index, int16_t command, const QString& caption);

    void PostCommand(int command);
    void SetTitle(const QString& suffix);
    // Rescales the controls when the client size changed since the last time.
    void FormResize();
    void WndProc(platform::WindowMessage& msg) override;
    void WMScreenCommand(platform::WindowMessage& msg);

    QWidget* Owner() const { return owner_; }
    TFormBase* OwnerForm() const;
    // Hides the screen and runs its close handling (the host deletes it afterwards).
    void CloseScreen();

    platform::MessageTarget* HostWindow = nullptr;
    int32_t LastWidth = 924;
    int32_t LastHeight = 628;
    bool ScaleEnabled = true;
    CDBMain* Store = nullptr;
    // The client size the screen was designed at.
    int DesignWidth() const { return designWidth_; }
    int DesignHeight() const { return designHeight_; }

protected:
    // Sets the design client size (and the reference size for rescaling).
    void SetDesignSize(int width, int height);
    // Scales every control below this form by m/d (positions, sizes, fonts);
    // docked screens are left to their host, which fits them.
    void ScaleControls(int m, int d);
    void SetBackground(uint32_t color);

    virtual void FormShow() {}
    virtual void FormClose() {}

    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QPointer<QWidget> owner_;
    // The design size, and the scale of the controls against it (m / d): a
    // control is always placed from where it was at a known scale, so sizes
    // passed through on the way (a minimise and its restore) leave no trace.
    int designWidth_ = 924;
    int designHeight_ = 628;
    long long scaleM_ = 1;
    long long scaleD_ = 1;
    int fontBase_ = 0;  // the form's own face at the scale below
    long long fontM_ = 1, fontD_ = 1;
    int fontSet_ = 0;
};

}  // namespace holm
