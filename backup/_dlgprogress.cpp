/*
 * Shows an elapsed-seconds window whose timer follows its visibility: when the program shows it,
 * Seconds goes back to zero and a one-second timer starts, and hiding or closing it stops the
 * timer. It runs no tool itself. The caller sets the labels, calls ShowStop if the button is
 * wanted, then show().
 */
#include "backup/_dlgprogress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include "platform/Colors.h"
#include "platform/Fonts.h"

namespace backup {

TDlgProgress::TDlgProgress(QWidget* owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    setObjectName("DlgProgress");
    setWindowTitle(QStringLiteral("ソルヴァーネ バックアップツール"));
    // Non-modal, so the main window can still be closed while a dump is looked at, which ends the
    // look.
    setWindowModality(Qt::NonModal);
    setFixedSize(345, 102);
    setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -12));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::FromTColor(platform::clBtnFace));
    setPalette(pal);

    PanelState = new QLabel(QStringLiteral("バックアップ中..."), this);
    PanelState->setObjectName("PanelState");
    PanelState->setGeometry(41, 19, 257, 24);
    PanelState->setAlignment(Qt::AlignCenter);

    PanelTime = new QLabel(QStringLiteral("0 秒"), this);
    PanelTime->setObjectName("PanelTime");
    PanelTime->setGeometry(41, 51, 257, 24);
    PanelTime->setAlignment(Qt::AlignCenter);

    BitBtnStop = new QPushButton(QStringLiteral("中止"), this);
    BitBtnStop->setObjectName("BitBtnStop");
    BitBtnStop->setGeometry(135, 98, 75, 25);
    BitBtnStop->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TDlgProgress::Timer1Timer);
}

void TDlgProgress::ShowStop(bool shown) {
    BitBtnStop->setVisible(shown);
    // The button's lower edge is at 98 + 25 = 123, beyond the usual height of 102, hence 136 with
    // it.
    setFixedSize(345, shown ? 136 : 102);
}

void TDlgProgress::FormShow() {
    // PanelTime keeps its last text until the first tick, so callers set it to zero seconds before
    // show().
    Seconds = 0;
    Timer1->start();
}

void TDlgProgress::FormClose() { Timer1->stop(); }

void TDlgProgress::Timer1Timer() {
    ++Seconds;
    PanelTime->setText(QString::number(Seconds) + QStringLiteral(" 秒"));
}

void TDlgProgress::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, such as restoring a minimised window, and
    // must not restart the count.
    if (!e->spontaneous()) {
        // Centred on the main window each time it appears.
        if (QWidget* owner = parentWidget()) {
            const QRect r = owner->frameGeometry();
            move(r.center() - QPoint(width() / 2, height() / 2));
        }
        FormShow();
    }
}

void TDlgProgress::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!e->spontaneous()) FormClose();
}

// It has no close box; only the outcome of the tool closes it.
void TDlgProgress::closeEvent(QCloseEvent* e) {
    // A close asked for through the window system is refused; close() called by HandleOutcome
    // passes, and the hide that follows stops the timer.
    if (e->spontaneous()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TDlgProgress::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        e->ignore();
        return;
    }
    QWidget::keyPressEvent(e);
}

}  // namespace backup
