#pragma once
// The yes/no confirmation panel.
#include <QString>
#include <QWidget>
#include <functional>

namespace client {

class TLabelButton;
class TPanel;

class TFrameCheck : public QWidget {
    Q_OBJECT
public:
    explicit TFrameCheck(QWidget* owner = nullptr, const QString& name = QString());

    void SetPrompt(int index, const QString& text);
    void ShowPrompt(int index);
    QString Prompt(int index) const;

    // Hides the frame; an embedding form that binds its own handler calls it.
    void LabelButtonClick();
    // Replaces the frame's own click handler of both buttons.
    void BindButtonClick(std::function<void(TLabelButton*)> handler);

    TPanel* Panel1;
    TPanel* LabelCheck;
    TLabelButton* LabelButtonYes;
    TLabelButton* LabelButtonNo;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString prompts_[2];
    std::function<void(TLabelButton*)> handler_;
};

}  // namespace client
