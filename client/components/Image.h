#pragma once
// A picture control with its own canvas, and a list of same-sized pictures.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <vector>

namespace client {

class TImage : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    explicit TImage(QWidget* parent = nullptr, const QString& name = QString());

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }
    // The picture sized to the control, for drawing on.
    QImage& Canvas();
    void SetStretch(bool on);
    bool Stretch() const { return stretch_; }

    int Tag = 0;

signals:
    void clicked();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage picture_;
    bool stretch_ = false;
    bool pressed_ = false;
};

class TImageList {
public:
    void Add(const QImage& picture) { pictures_.push_back(picture); }
    int Count() const { return static_cast<int>(pictures_.size()); }
    const QImage& Get(int i) const { return pictures_.at(static_cast<size_t>(i)); }

private:
    std::vector<QImage> pictures_;
};

}  // namespace client
