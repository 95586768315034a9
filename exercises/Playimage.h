#pragma once
// The picture of a play page that is drawn on and reports where it was touched.
#include <QPoint>

#include "client/components/Image.h"

namespace client {

class TPlayImage : public TImage {
    Q_OBJECT
public:
    explicit TPlayImage(QWidget* parent = nullptr, const QString& name = QString());
    // Where the last click (press and release inside) happened.
    QPoint ClickPos() const { return clickPos_; }

signals:
    void clickedAt(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPoint clickPos_;
    bool down_ = false;
};

}  // namespace client
