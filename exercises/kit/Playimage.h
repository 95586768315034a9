#pragma once
// The picture of a play page that is drawn on and reports where it was
// touched: on the release of a click inside it (the client) or where the
// press lands (the stand-alone trainer).
#include <QPoint>

#include "client/components/Image.h"

namespace exercises::kit {

enum class TouchOn { Release, Press };

class TPlayImage : public client::TImage {
    Q_OBJECT
public:
    explicit TPlayImage(QWidget* parent = nullptr, const QString& name = QString(),
                        TouchOn touchOn = TouchOn::Release);
    // Where the last touch happened.
    QPoint ClickPos() const { return clickPos_; }

signals:
    void clickedAt(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Touched(QPoint p);

    TouchOn touchOn_;
    QPoint clickPos_;
    bool down_ = false;
};

}  // namespace exercises::kit
