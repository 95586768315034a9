#pragma once
// The picture of a play page that is drawn on and reports where it was touched.
#include <QPoint>

#include "client/components/Image.h"

namespace holm {

class TPlayImage : public client::TImage {
    Q_OBJECT
public:
    explicit TPlayImage(QWidget* parent = nullptr, const QString& name = QString());

signals:
    void clickedAt(QPoint pos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool down_ = false;
};

}  // namespace holm
