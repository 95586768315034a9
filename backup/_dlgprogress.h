#pragma once
// The window that counts the seconds while pg_dump or pg_restore runs.
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace backup {

class TDlgProgress : public QWidget {
    Q_OBJECT
public:
    explicit TDlgProgress(QWidget* owner);

    QLabel* PanelState;
    QLabel* PanelTime;
    QTimer* Timer1;
    // Only while the dump is looked at before a restore's question; the tools themselves run
    // to their end.
    QPushButton* BitBtnStop;
    void ShowStop(bool shown);

    int Seconds = 0;

public slots:
    void Timer1Timer();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormShow();
    void FormClose();
};

}  // namespace backup
