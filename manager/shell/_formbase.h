#pragma once
// Base of every screen the manager's main window hosts.
#include <QWidget>
#include <string>

namespace manager {

class TFormBase : public QWidget {
    Q_OBJECT
public:
    explicit TFormBase(QWidget* owner = nullptr);
    ~TFormBase() override;

    virtual void SetUserName(const std::string& name);

    // The screen's caption, shown as the main window's title.
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    static constexpr int DesignWidth = 638;
    static constexpr int DesignHeight = 420;
};

}  // namespace manager
