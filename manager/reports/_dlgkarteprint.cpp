#include "manager/reports/_dlgkarteprint.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <stdexcept>

#include "manager/reports/Reportdata.h"
#include "manager/reports/Reportparts.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"

namespace manager {

using namespace report;
using rep::PGothic;
using rep::Text;

chart::Chart WriteTestChart(const QColor& bars) {
    chart::Chart c;
    c.FontFamily = PGothic(8).family();
    c.FontPx = PGothic(8).pixelSize();
    c.TitleColor = Qt::blue;
    c.TitleFontPx = PGothic(9).pixelSize();
    c.TitleBold = false;
    c.Legend = false;
    c.Bottom.Title = QStringLiteral("日付");
    c.Bottom.Automatic = false;
    c.Bottom.Minimum = 0;
    c.Bottom.Maximum = 10;
    c.Left.Title = QStringLiteral("結果点数");
    c.Left.Automatic = false;
    c.Left.Minimum = 0;
    c.Left.StartPercent = 10;
    c.Bottom.LabelFontPx = c.Left.LabelFontPx = PGothic(8).pixelSize();
    c.MarginTop = 4;
    chart::Series s;
    s.Kind = chart::SeriesKind::Bar;
    s.Color = bars;
    s.Marks = true;
    c.SeriesList = {s};
    return c;
}

TDlgKartePrint::TDlgKartePrint(QWidget* owner)
    : TReportForm(owner, QStringLiteral("カルテ 印刷プレビュー"), false) {
    ImagePhoto = new QLabel(this);
    ImagePhoto->setObjectName("ImagePhoto");
    ImagePhoto->setGeometry(0, 0, 129, 161);
    QuickRep.MarginTop = 5;
    QuickRep.MarginBottom = QuickRep.MarginLeft = QuickRep.MarginRight = 10;
    const QFont f10 = PGothic(10);

    TQRBand* head = QuickRep.AddBand(BandType::PageHeader, "PageHeaderBand1", 25);
    TQRLabel* todayCaption =
        Text(head, "QRLabel16", QStringLiteral("印刷日付："), 592, 8, PGothic(9));
    QRLabelToday = Text(head, "QRLabelToday", "", 656, 8, PGothic(9));
    // The date ends inside the band by the font's own measure, its caption before it.
    const QFontMetricsF m9(PGothic(9));
    QRLabelToday->Rect.moveLeft(
        std::min(656.0, 718 - m9.horizontalAdvance(QStringLiteral("0000/00/00")) - 1));
    todayCaption->Rect.moveLeft(std::min(
        592.0, QRLabelToday->Rect.left() - m9.horizontalAdvance(QStringLiteral("印刷日付：")) - 2));

    TQRBand* d = QuickRep.AddBand(BandType::Detail, "DetailBand1", 1044);
    d->FrameTop = d->FrameBottom = d->FrameLeft = d->FrameRight = true;
    d->Color = Qt::white;
    d->AddShape(ShapeKind::Rectangle, 0, 0, 718, 1043, "QRShape8");
    d->AddShape(ShapeKind::Rectangle, 0, 0, 718, 33, "QRShape9");
    Text(d, "QRLabel2", QStringLiteral("ソルヴァーネ　カルテ"), 8, 8, PGothic(12, true));
    d->AddShape(ShapeKind::Rectangle, 0, 32, 561, 25, "QRShape4");
    Text(d, "QRLabel4", QStringLiteral("[生年月日]"), 8, 40, f10);
    QRLabelYear = Text(d, "QRLabelYear", "", 88, 40, f10);
    Text(d, "QRLabel6", QStringLiteral("年"), 128, 40, f10);
    QRLabelMonth = Text(d, "QRLabelMonth", "", 152, 40, f10);
    Text(d, "QRLabel7", QStringLiteral("月"), 176, 40, f10);
    QRLabelDay = Text(d, "QRLabelDay", "", 201, 40, f10);
    Text(d, "QRLabel8", QStringLiteral("日 生"), 224, 40, f10);
    Text(d, "QRLabel12", QStringLiteral("[年齢]"), 272, 40, f10);
    QRLabelAge = Text(d, "QRLabelAge", "", 320, 40, f10);
    report::TQRLabel* ageUnit = Text(d, "QRLabel15", QStringLiteral("歳"), 344, 40, f10);
    report::TQRLabel* sexCaption = Text(d, "QRLabel13", QStringLiteral("[性別]"), 384, 40, f10);
    QRLabelSex = Text(d, "QRLabelSex", "", 432, 40, f10);
    Birthday = rep::MakeBirthdayRow(QRLabelYear, QRLabelMonth, QRLabelDay, QRLabelAge, ageUnit,
                                    sexCaption, QRLabelSex);
    d->AddShape(ShapeKind::Rectangle, 0, 56, 561, 73, "QRShape1");
    Text(d, "QRLabel3", QStringLiteral("[フリガナ]"), 8, 64, f10);
    QRLabelNameKana = Text(d, "QRLabelNameKana", "", 88, 64, PGothic(11));
    d->AddShape(ShapeKind::HorzLine, 0, 72, 561, 25, "QRShape2")->PenStyle = Qt::DotLine;
    Text(d, "QRLabel1", QStringLiteral("[氏名]"), 8, 96, f10);
    QRLabelName = Text(d, "QRLabelName", "", 88, 96, PGothic(18));
    d->AddShape(ShapeKind::Rectangle, 0, 128, 561, 49, "QRShape3");
    Text(d, "QRLabel5", QStringLiteral("[施設名]"), 8, 144, f10);
    QRLabelInstitution = Text(d, "QRLabelInstitution", "", 88, 147, PGothic(12, true));
    // Names of the screens' longest (20 + 20 characters) print whole inside their cells, clear
    // of the photograph: their own type where it fits, smaller on two lines where not.
    rep::FitName(QRLabelNameKana, 88, 58, 552, rep::LineBottom(PGothic(11), 64), 1, 8);
    rep::FitName(QRLabelName, 88, 86, 552, 127, 2, 10);
    rep::FitName(QRLabelInstitution, 88, 131, 552, 175, 2, 9);
    d->AddShape(ShapeKind::Rectangle, 0, 176, 561, 33, "QRShape5");
    Text(d, "QRLabel9", QStringLiteral("[最終学歴]"), 8, 184, f10);
    QRLabelSchool = Text(d, "QRLabelSchool", "", 88, 184, f10);
    d->AddShape(ShapeKind::Rectangle, 352, 176, 209, 33, "QRShape6");
    Text(d, "QRLabel10", QStringLiteral("[利き手]"), 368, 184, f10);
    QRLabelHand = Text(d, "QRLabelHand", "", 432, 184, f10);
    d->AddShape(ShapeKind::HorzLine, 0, 920, 718, 65, "QRShape7");
    Text(d, "QRLabel11", QStringLiteral("[備考]"), 8, 960, f10);
    ChartMMSE = WriteTestChart(Qt::red);
    ChartKanahiroi = WriteTestChart(Qt::green);
    QRChartMMSE = d->Add<TQRPaintBox>("QRChartMMSE", 8, 216, 673, 241);
    QRChartKanahiroi = d->Add<TQRPaintBox>("QRChartKanahiroi", 8, 456, 673, 241);
    d->AddShape(ShapeKind::Rectangle, 560, 32, 158, 177, "QRShape10");
    QRImagePhoto = d->Add<TQRImage>("QRImagePhoto", 576, 40, 129, 161);
    auto* blank = d->Add<TQRImage>("QRImage1", 8, 696, 689, 241);
    blank->StretchPicture = true;
    blank->Picture = QImage(1, 1, QImage::Format_RGB32);
    blank->Picture.fill(Qt::white);
}

void TDlgKartePrint::DrawWriteTestChart(TQRPaintBox* box, chart::Chart& c,
                                        const std::string& userId, const std::string& testId) {
    CReportData data(&DataModuleDB->Database);
    const std::vector<ChartPoint> rows = data.LastTenWriteTests(userId, testId);
    chart::Series& s = c.SeriesList[0];
    s.Clear();
    c.Bottom.Labels = !rows.empty();
    s.BarWidthPixels = rows.empty() ? 0 : 15;
    for (const ChartPoint& p : rows) s.Add(p.Value, QString::fromStdString(p.Label));
    c.Title = QString::fromStdString(DataModuleDB->GetWriteTestName(testId)) +
              QStringLiteral("　筆記試験履歴");
    c.Bottom.Maximum = 10;
    // No full mark set: the axis is drawn to what the scores reach.
    const std::optional<int> full = DataModuleDB->WriteTestFullMark(testId);
    c.Left.Automatic = !full;
    if (full) c.Left.Maximum = *full;
    box->Painter = [c](QPainter& p, const QRectF& r) { c.Paint(p, r); };
}

void TDlgKartePrint::PrintKarte(const std::string& userId) {
    if (Preview->isVisible()) return;
    try {
        QRLabelToday->Text = rep::Today();
        CReportData data(&DataModuleDB->Database);
        const std::optional<ReportPerson> p = data.Person(userId);
        if (!p) throw std::runtime_error("no such user");
        rep::ShowBirthday(Birthday, p->Birthday, QString::fromStdString(p->SexName));
        QRLabelNameKana->Text = QString::fromStdString(p->FullNameKana);
        QRLabelName->Text = QString::fromStdString(p->FullName);
        QRLabelInstitution->Text = QString::fromStdString(p->InstitutionName);
        QRLabelHand->Text = QString::fromStdString(p->DominantHandName);
        QRLabelSchool->Text = QString::fromStdString(p->SchoolEducationName);

        const std::string photo = DataModuleDB->GetPhotoFile(userId);
        if (!photo.empty()) {
            CCommonFunc::ShowPhoto(ImagePhoto, photo);
            const QImage pic = ImagePhoto->pixmap().toImage();
            const int w = static_cast<int>(QRImagePhoto->Rect.width());
            QImage bmp(w, std::max(1, pic.height() * w / std::max(1, pic.width())),
                       QImage::Format_RGB32);
            QPainter painter(&bmp);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, bmp.width(), bmp.height()), pic);
            painter.end();
            QRImagePhoto->Picture = bmp;
            PhotoDrawn = 1;
        } else if (PhotoDrawn == 1) {
            QRImagePhoto->Picture.fill(Qt::white);
        }
        DrawWriteTestChart(QRChartMMSE, ChartMMSE, userId, "1");
        DrawWriteTestChart(QRChartKanahiroi, ChartKanahiroi, userId, "2");
        QuickRep.Preview();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

}  // namespace manager
