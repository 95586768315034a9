/*
 * Draws the editor's page icon in code and builds the fixed-size version dialog that shows it. The
 * dialog's constructor uses the icon for both the window and the picture in the panel. Its widgets
 * have Qt parents, which delete them, and the OK button closes the dialog through accept.
 */
#include "texteditor/About.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace tokedit {

// Starts null and is not set by the constructor, so whoever creates the dialog has to assign it.
TAboutBox* AboutBox = nullptr;

QIcon TokeditIcon() {
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Coordinates are on a 32-unit grid: at size 48 s is 1.5, so the left edge at 6 lands on
        // 9. Pen widths are kept to at least one pixel for size 16.
        const qreal s = size / 32.0;
        // Page with a folded corner.
        QPolygonF page({QPointF(6 * s, 2 * s), QPointF(21 * s, 2 * s), QPointF(27 * s, 8 * s),
                        QPointF(27 * s, 30 * s), QPointF(6 * s, 30 * s)});
        p.setPen(QPen(QColor(60, 60, 60), qMax(1.0, s)));
        p.setBrush(Qt::white);
        p.drawPolygon(page);
        p.setBrush(QColor(210, 210, 210));
        p.drawPolygon(
            QPolygonF({QPointF(21 * s, 2 * s), QPointF(21 * s, 8 * s), QPointF(27 * s, 8 * s)}));
        p.setPen(QPen(QColor(30, 80, 180), qMax(1.0, 2 * s)));
        for (int i = 0; i < 5; ++i) {
            const qreal y = (12 + 4 * i) * s;
            p.drawLine(QPointF(10 * s, y), QPointF((i == 4 ? 17 : 23) * s, y));
        }
        // Painting must be finished before the icon takes its copy of the pixmap.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle("バージョン情報");
    setFixedSize(296, 165);
    setWindowIcon(TokeditIcon());

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(8, 8, 280, 110);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(16, 16, 32, 32);
    ProgramIcon->setPixmap(TokeditIcon().pixmap(32, 32));

    ProductName = new QLabel("Tokeditor", Panel1);
    ProductName->setObjectName("ProductName");
    ProductName->setGeometry(72, 20, 190, 20);

    Version = new QLabel("Version 2.05", Panel1);
    Version->setObjectName("Version");
    Version->setGeometry(72, 48, 190, 20);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(110, 128, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

// Centres the dialog again whenever it is shown. On a 1920 by 1040 area at the origin the centre
// is (959, 519), so it moves to (811, 437).
void TAboutBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
}

}  // namespace tokedit
