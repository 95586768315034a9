#pragma once
// Keeps the desktop's screen saver off while the client runs, where the
// session bus offers the freedesktop inhibit call; otherwise does nothing.
#include <QObject>
#include <cstdint>

namespace client {

class CScreenSaverBlock : public QObject {
    Q_OBJECT
public:
    explicit CScreenSaverBlock(QObject* parent = nullptr);
    ~CScreenSaverBlock() override;

    void Start();
    void Stop();
    bool IsBlocking() const { return cookie_ != 0; }

private:
    uint32_t cookie_ = 0;
    bool requested_ = false;
};

}  // namespace client
