#include "manager/reports/_dlgprogressprint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "manager/people/Historytext.h"
#include "manager/people/Peopleui.h"
#include "manager/reports/Reportparts.h"
#include "manager/shell/_datamoduledb.h"
#include "platform/Clock.h"

namespace manager {

using namespace report;
using rep::PGothicPx;

namespace {

const QColor kBlue(65, 125, 190);
const QColor kGrey(230, 230, 230);
// Where a name may reach: "様" (16 px) and a gap before "作成日：" at 256.
constexpr double kNameRight = 256 - 6 - 16 - 3;

QString Q(const std::string& s) { return QString::fromStdString(s); }

TQRLabel* Px(TQRBand* b, const QString& name, const QString& text, double x, double y, int px,
             bool bold = false, QColor bg = Qt::transparent) {
    auto* l = b->AddLabel(text, x, y, PGothicPx(px, bold), name);
    l->Background = bg;
    return l;
}

TQRShape* Fill(TQRBand* b, const QString& name, double x, double y, double w, double h,
               const QColor& c) {
    auto* s = b->AddShape(ShapeKind::Rectangle, x, y, w, h, name);
    s->Brush = c;
    s->PenColor = c;
    return s;
}

// A text centred in its table cell.
TQRLabel* Cell(TQRBand* b, const QString& name, const QString& text, double x, double y, double w) {
    auto* l = b->AddLabel(text, x + 2, y + 1, PGothicPx(12), name);
    l->AutoSize = false;
    l->Rect = QRectF(x + 2, y + 1, w - 4, 19);
    l->Alignment = Align::Center;
    l->VCenter = true;
    l->WordWrap = true;
    return l;
}

TQRShape* CellBox(TQRBand* b, const QString& name, double x, double y, double w) {
    auto* s = b->AddShape(ShapeKind::Rectangle, x, y, w, 21, name);
    s->Brush = Qt::white;
    return s;
}

}  // namespace

chart::Chart TrainingChart() {
    chart::Chart c;
    c.FontFamily = PGothicPx(9).family();
    c.FontPx = 9;
    c.MarginLeft = c.MarginRight = c.MarginTop = c.MarginBottom = 1;
    c.Bottom.Automatic = false;
    c.Bottom.Inverted = true;
    c.Bottom.ThinLabels = true;
    c.Bottom.StartPercent = 10;
    c.Bottom.EndPercent = 90;
    c.Left.Automatic = false;
    c.Left.Minimum = 0;
    c.Left.Maximum = 100;
    c.Left.Title = QStringLiteral("平均点数");
    c.Left.StartPercent = 10;
    c.Right.Title = QStringLiteral("平均消費時間（秒）");
    c.Right.StartPercent = 5;
    chart::Series bars;
    bars.Kind = chart::SeriesKind::Bar;
    bars.Color = Qt::red;
    bars.Outline = false;
    bars.BarWidthPercent = 30;
    chart::Series line;
    line.Kind = chart::SeriesKind::FastLine;
    line.Color = Qt::green;
    line.RightAxis = true;
    line.Outline = false;
    line.Pointer = chart::PointStyle::Diamond;
    line.PointHorizSize = line.PointVertSize = 2;
    chart::Series points = line;
    points.Kind = chart::SeriesKind::Point;
    c.SeriesList = {bars, line, points};
    return c;
}

chart::Chart MMSEChart() {
    chart::Chart c;
    c.FontFamily = PGothicPx(9).family();
    c.FontPx = 9;
    c.MarginLeft = c.MarginRight = c.MarginTop = c.MarginBottom = 1;
    c.Bottom.Automatic = false;
    c.Bottom.Maximum = 10;
    c.Bottom.Inverted = true;
    c.Bottom.ThinLabels = true;
    c.Bottom.StartPercent = 5;
    c.Bottom.EndPercent = 95;
    c.Bottom.LabelFontPx = 11;
    c.Left.Automatic = false;
    c.Left.Minimum = 0;
    c.Left.Maximum = 30;
    c.Left.Title = QStringLiteral("結果点数");
    c.Left.LabelFontPx = 8;
    c.Left.MinLabelSeparationPercent = 50;
    c.Left.StartPercent = 10;
    c.Right.Visible = false;
    chart::Series bars;
    bars.Kind = chart::SeriesKind::Bar;
    bars.Color = Qt::red;
    bars.Outline = false;
    bars.BarWidthPercent = 18;
    c.SeriesList = {bars};
    return c;
}

namespace {

std::function<void(QPainter&, const QRectF&)> Painter(const chart::Chart& c) {
    return [c](QPainter& p, const QRectF& r) { c.Paint(p, r); };
}

}  // namespace

QString TrainingKindLabel(int id) {
    if (id >= 1 && id <= 6) return QStringLiteral("計算");
    if (id >= 7 && id <= 11) return QStringLiteral("視覚、集中力");
    if (id >= 17 && id <= 20) return QStringLiteral("その他");
    return QStringLiteral("音読");
}

QImage DrawBalancePicture(const std::vector<std::string>& comments) {
    QImage img(114, 114, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    p.drawPolyline(
        QPolygon({QPoint(57, 2), QPoint(112, 57), QPoint(57, 112), QPoint(2, 57), QPoint(57, 2)}));
    p.drawLine(57, 2, 57, 112);
    p.drawLine(2, 57, 112, 57);
    for (size_t r = 0; r < comments.size() && r < 2; ++r) {
        const MarkedComment m = SplitMarkedComment(comments[r], kMmseMarker, 5);
        if (m.Record.empty()) continue;
        int v[4];
        for (int i = 0; i < 4; ++i) {
            bool ok = false;
            v[i] =
                QString::fromStdString(m.Record[static_cast<size_t>(i) + 1]).trimmed().toInt(&ok);
            if (!ok) v[i] = 0;
        }
        const int o = v[0], c = v[1], mem = v[2], a = v[3];
        QPoint top(57, o ? 5 + 5 * (10 - o) : 57), right(c ? 59 + 7 * c : 57, 57),
            bottom(57, mem ? 55 + 9 * mem : 57), left(a ? 5 + 11 * (5 - a) : 57, 57);
        if (!o && !c && !mem && !a) {
            top = QPoint(57, 56);
            right = QPoint(58, 57);
            bottom = QPoint(57, 58);
            left = QPoint(56, 57);
        }
        p.setPen(r == 0 ? QPen(QColor(255, 0, 0), 1, Qt::SolidLine)
                        : QPen(QColor(0, 0, 255), 1, Qt::DotLine));
        p.drawLine(top, right);
        p.drawLine(right, bottom);
        p.drawLine(bottom, left);
        p.drawLine(left, top);
    }
    return img;
}

TDlgProgressPrint::TDlgProgressPrint(QWidget* owner)
    : TReportForm(owner, QStringLiteral("経過報告書 印刷プレビュー"), false) {
    QuickRep.MarginTop = QuickRep.MarginBottom = QuickRep.MarginLeft = QuickRep.MarginRight = 5;
    TQRBand* b = QRBand1 = QuickRep.AddBand(BandType::Detail, "QRBand1", 1094);
    b->Color = Qt::white;

    Fill(b, "QRShapeTitle", 0, 0, 753, 41, QColor(200, 215, 240));
    Px(b, "QRLabelTitle", QStringLiteral("ソルヴァーネ 経過報告書"), 176, 8, 24);
    Fill(b, "QRShapeTitleRule", 0, 39, 753, 2, Qt::black);
    QRLabelName = Px(b, "QRLabelName", "", 16, 53, 19);
    QRLabelSama = Px(b, "QRLabelSama", QStringLiteral("様"), 168, 56, 16, true);
    QRShapeNameRule = Fill(b, "QRShapeNameRule", 8, 75, 185, 2, Qt::black);
    // A name too long for its place prints whole before "様" and "作成日": smaller, on two
    // lines where needed, "様" after its last line and the rule under both.
    rep::FitName(QRLabelName, 16, 43, kNameRight, rep::LineBottom(PGothicPx(19), 53), 2, 9);
    Px(b, "QRLabelMade", QStringLiteral("作成日："), 256, 60, 13);
    QRLabelYear = Px(b, "QRLabelYear", "", 307, 60, 13);
    Px(b, "QRLabelNen", QStringLiteral("年"), 344, 60, 13);
    QRLabelMonth = Px(b, "QRLabelMonth", "", 362, 60, 13);
    QRLabelMonth->AutoSize = false;
    QRLabelMonth->Rect = QRectF(362, 60, 22, 16);
    QRLabelMonth->Alignment = Align::Right;
    Px(b, "QRLabelGatsu", QStringLiteral("月"), 387, 60, 13);
    QRLabelDay = Px(b, "QRLabelDay", "", 405, 60, 13);
    QRLabelDay->AutoSize = false;
    QRLabelDay->Rect = QRectF(400, 60, 22, 16);
    QRLabelDay->Alignment = Align::Right;
    Px(b, "QRLabelNichi", QStringLiteral("日"), 426, 60, 13);
    Px(b, "QRLabelInst", QStringLiteral("施設名："), 466, 60, 13);
    QRLabelInstitution = Px(b, "QRLabelInstitution", "", 517, 60, 13);
    Px(b, "QRLabelTan", QStringLiteral("担当者："), 466, 80, 13);
    QRLabelTantou = Px(b, "QRLabelTantou", "", 516, 80, 13);
    // The institution may use the blank above its line; the staff name the room to the band.
    rep::FitName(QRLabelInstitution, 517, 43, 748, rep::LineBottom(PGothicPx(13), 60), 2, 9);
    // A name of the screens' longest (20 + 20 characters) stays at a size a family reads.
    rep::FitName(QRLabelTantou, 516, rep::LineBottom(PGothicPx(13), 60), 748, 99, 2, 10);
    QRLabelTantou->VCenter = true;  // one line of its own type stays on the caption's line

    Fill(b, "QRShapeSection1", 8, 100, 21, 21, kBlue);
    Px(b, "QRLabelSection1", QStringLiteral("ソルヴァーネ トレーニングレポート"), 37, 102, 19);
    Fill(b, "QRShapeSection1Rule", 8, 124, 729, 2, kBlue);

    Px(b, "QRLabelTable", QStringLiteral("トレーニング内容"), 40, 133, 16, true);
    const double rowsY[5] = {152, 172, 192, 212, 232};
    // Level column first: a widened name column is printed over it.
    CellBox(b, "QRShapeTraLevelTitle", 296, rowsY[0], 137);
    Cell(b, "QRLabelTraLevelTitle", QStringLiteral("レベル"), 296, rowsY[0], 137);
    for (int i = 0; i < 4; ++i) {
        CellBox(b, QString("QRShapeTraLevel%1").arg(i + 1), 296, rowsY[i + 1], 137);
        QRLabelTraLevel[i] =
            Cell(b, QString("QRLabelTraLevel%1").arg(i + 1), "", 296, rowsY[i + 1], 137);
    }
    CellBox(b, "QRShapeNoTitle", 40, rowsY[0], 25);
    QRShapeTraNameTitle = CellBox(b, "QRShapeTraNameTitle", 64, rowsY[0], 233);
    QRLabelTraNameTitle = Cell(b, "QRLabelTraNameTitle", QStringLiteral("課題"), 64, rowsY[0], 233);
    CellBox(b, "QRShapeNumTitle", 432, rowsY[0], 137);
    Cell(b, "QRLabelNumTitle", QStringLiteral("課題数"), 432, rowsY[0], 137);
    CellBox(b, "QRShapeKindTitle", 568, rowsY[0], 137);
    Cell(b, "QRLabelKindTitle", QStringLiteral("訓練要素"), 568, rowsY[0], 137);
    for (int i = 0; i < 4; ++i) {
        const double y = rowsY[i + 1];
        CellBox(b, QString("QRShapeNo%1").arg(i + 1), 40, y, 25);
        Cell(b, QString("QRLabelNo%1").arg(i + 1), QString::number(i + 1), 40, y, 25);
        QRShapeTraName[i] = CellBox(b, QString("QRShapeTraName%1").arg(i + 1), 64, y, 233);
        QRLabelTraName[i] = Cell(b, QString("QRLabelTraName%1").arg(i + 1), "", 64, y, 233);
        // A long name stays inside its cell: smaller, on two lines, where it must.
        rep::FitName(QRLabelTraName[i], 66, y + 1, 66 + 229, y + 20, 2, 8);
        QRLabelTraName[i]->VCenter = true;
        QRLabelTraName[i]->Alignment = Align::Center;
        CellBox(b, QString("QRShapeTraNum%1").arg(i + 1), 432, y, 137);
        QRLabelTraNum[i] = Cell(b, QString("QRLabelTraNum%1").arg(i + 1), "", 432, y, 137);
        CellBox(b, QString("QRShapeTraKind%1").arg(i + 1), 568, y, 137);
        QRLabelTraKind[i] = Cell(b, QString("QRLabelTraKind%1").arg(i + 1), "", 568, y, 137);
    }

    Px(b, "QRLabelCharts", QStringLiteral("課題処理経過"), 40, 264, 16, true);
    const QPointF at[4] = {{40, 282}, {376, 282}, {40, 510}, {376, 510}};
    for (int k = 0; k < 4; ++k) {
        const double x = at[k].x(), y = at[k].y();
        QRShapeHide[k] = Fill(b, QString("QRShapeHide%1").arg(k + 1), x, y, 329, 222, kGrey);
        QRLabelGraphTraName[k] =
            Px(b, QString("QRLabelGraphTraName%1").arg(k + 1), "", x + 4, y + 4, 12, true, kGrey);
        // Inside its own panel, above the period's line.
        rep::FitName(QRLabelGraphTraName[k], x + 4, y + 2, x + 325, y + 27, 2, 9);
        QRLabelGraphTraName[k]->VCenter = true;
        QRLabelMonthGraph[k] =
            Px(b, QString("QRLabelMonthGraph%1").arg(k + 1), "", x + 110, y + 28, 12, true, kGrey);
        ChartMonth[k] = TrainingChart();
        QRChartMonth[k] =
            b->Add<TQRPaintBox>(QString("QRChartMonth%1").arg(k + 1), x + 8, y + 42, 313, 141);
        Px(b, QString("QRLabelBarLegend%1").arg(k + 1), QStringLiteral("棒グラフ：結果点数"),
           x + 40, y + 198, 9);
        Px(b, QString("QRLabelLineLegend%1").arg(k + 1), QStringLiteral("折線グラフ：消費時間"),
           x + 190, y + 198, 9);
    }

    Fill(b, "QRShapeSection2", 8, 751, 21, 21, kBlue);
    Px(b, "QRLabelSection2", QStringLiteral("MMSE結果"), 37, 753, 19);
    Fill(b, "QRShapeSection2Rule", 8, 774, 729, 2, kBlue);
    Px(b, "QRLabelMMSETitle", QStringLiteral("結果点数推移（過去10回分）"), 32, 784, 16, true);
    ChartMMSE = MMSEChart();
    QRChartMMSE = b->Add<TQRPaintBox>("QRChartMMSE", 24, 808, 377, 129);
    Px(b, "QRLabelBalance", QStringLiteral("認知バランス"), 416, 784, 16, true);
    QRImageGraph = b->Add<TQRImage>("QRImageGraph", 512, 808, 114, 114);
    QRImageGraph->StretchPicture = true;
    Px(b, "QRLabelAxisTop", QStringLiteral("見当識（0～10点）"), 528, 792, 11);
    Px(b, "QRLabelAxisRight", QStringLiteral("理解（0～7点）"), 632, 856, 11);
    Px(b, "QRLabelAxisBottom", QStringLiteral("記憶（0～6点）"), 536, 925, 11);
    Px(b, "QRLabelAxisLeft1", QStringLiteral("注意・集中"), 456, 848, 11);
    Px(b, "QRLabelAxisLeft2", QStringLiteral("（0～5点）"), 456, 864, 11);
    Px(b, "QRLabelLegendNew", QStringLiteral("実線：最新データ"), 656, 888, 11);
    Px(b, "QRLabelLegendOld", QStringLiteral("破線：前回データ"), 656, 904, 11);
    b->AddShape(ShapeKind::HorzLine, 16, 936, 721, 10, "QRShapeMMSESep")->PenStyle = Qt::DotLine;
    Px(b, "QRLabelExp1", QStringLiteral("見当識："), 12, 950, 12);
    Px(b, "QRLabelExp1T", QStringLiteral("自分がどういう状態かを認識する能力"), 58, 950, 12);
    Px(b, "QRLabelExp2", QStringLiteral("理　解："), 12, 968, 12);
    Px(b, "QRLabelExp2T", QStringLiteral("相手の言うことや環境、状況を理解する能力"), 58, 968, 12);
    Px(b, "QRLabelExp3", QStringLiteral("記　憶："), 295, 950, 12);
    Px(b, "QRLabelExp3T", QStringLiteral("意識的に短時間覚えている能力"), 360, 950, 12);
    Px(b, "QRLabelExp4", QStringLiteral("注意・集中："), 295, 968, 12);
    auto* exp4 =
        Px(b, "QRLabelExp4T",
           QStringLiteral("ひとつのことに注意・集中したり多数の中から注意して必要なことを選ぶ能力"),
           360, 968, 12);
    exp4->AutoSize = false;
    exp4->WordWrap = true;
    exp4->Rect = QRectF(360, 968, 390, 20);
    QRShapeMMSEHide = b->AddShape(ShapeKind::Rectangle, 5, 744, 745, 241, "QRShapeMMSEHide");
    QRShapeMMSEHide->Brush = QRShapeMMSEHide->PenColor = Qt::white;

    Fill(b, "QRShapeCommentRule", 8, 990, 729, 2, kBlue);
    QRLabelComment = Px(b, "QRLabelComment", "", 12, 998, 12);
    QRMemoComment = b->Add<TQRRichText>("QRMemoComment", 16, 1016, 721, 41);
    QRMemoComment->Font = rep::PGothic(10);
    QRMemoComment->StretchBand = false;
    // Its three lines whole inside the frame: smaller type where the font's lines need it.
    QRMemoComment->MinFontPx = 9;
    Fill(b, "QRShapeEnd", 0, 1065, 753, 2, Qt::black);
}

void TDlgProgressPrint::PlaceSama() {
    const FittedText t = QRLabelName->Fitted();
    const double end =
        QRLabelName->Rect.left() +
        (t.Lines.isEmpty() ? 0 : QFontMetricsF(t.Font).horizontalAdvance(t.Lines.back()));
    QRLabelSama->Rect.moveLeft(std::max(168.0, end + 3));
    QRShapeNameRule->Rect.setWidth(std::max(
        185.0, QRLabelSama->Rect.left() +
                   QFontMetricsF(QRLabelSama->Font).horizontalAdvance(QRLabelSama->Text) + 2 - 8));
}

void TDlgProgressPrint::SetChart(int k) { QRChartMonth[k]->Painter = Painter(ChartMonth[k]); }

void TDlgProgressPrint::PrintProgress(const std::string& userId, const std::string& countDate,
                                      const std::string& staffName, int period,
                                      const std::string& comment, bool showLevel) {
    if (Preview->isVisible()) return;
    try {
        const int cell = showLevel ? NameCellWidth : NameCellWidthWide;
        const int text = showLevel ? NameTextWidth : NameTextWidthWide;
        if (QRShapeTraNameTitle->Rect.width() != cell) {
            QRShapeTraNameTitle->Rect.setWidth(cell);
            QRLabelTraNameTitle->Rect.setWidth(text);
            for (int i = 0; i < 4; ++i) {
                QRShapeTraName[i]->Rect.setWidth(cell);
                QRLabelTraName[i]->Rect.setWidth(text);
            }
        }
        QRLabelComment->Text = comment.empty() ? QString() : QStringLiteral("[コメント]");
        QRMemoComment->Lines.clear();
        for (const std::string& l : SplitLines(comment)) QRMemoComment->Lines << Q(l);
        if (countDate.size() < 8) throw std::invalid_argument("not a date: " + countDate);
        CountDate =
            QDateTime(QDate(std::stoi(countDate.substr(0, 4)), std::stoi(countDate.substr(4, 2)),
                            std::stoi(countDate.substr(6, 2))),
                      QTime(0, 0));
        const QDate today = platform::LocalNow().date();
        QRLabelYear->Text = QString::number(today.year());
        QRLabelMonth->Text = QString::number(today.month());
        QRLabelDay->Text = QString::number(today.day());

        CReportData data(&DataModuleDB->Database);
        const std::optional<ReportPerson> p = data.Person(userId);
        QRLabelName->Text = p ? Q(p->FullName) : QString();
        PlaceSama();
        QRLabelInstitution->Text = p ? Q(p->InstitutionName) : QString();
        QRLabelTantou->Text = Q(staffName);
        const std::vector<MenuItem> menu = data.MenuItems(data.MenuGroupId(userId));

        static const char* const kPeriodText[3] = {"過去30日分", "過去3ヵ月（月平均）",
                                                   "過去6ヵ月（月平均）"};
        const int pi = period == 1 || period == 2 ? period : 0;
        for (int k = 0; k < 4; ++k) {
            QRLabelTraName[k]->Text.clear();
            QRLabelTraLevel[k]->Text.clear();
            QRLabelTraNum[k]->Text.clear();
            QRLabelTraKind[k]->Text.clear();
            QRBand1->BringToFront(QRShapeHide[k]);
            QRLabelGraphTraName[k]->Text.clear();
            QRLabelMonthGraph[k]->Text = QString::fromUtf8(kPeriodText[pi]);
            chart::Chart& c = ChartMonth[k];
            c.Bottom.Maximum = pi == 0 ? 30 : pi == 1 ? 3 : 6;
            for (auto& s : c.SeriesList) s.Clear();
            SetChart(k);
        }

        int panel = 0;
        CQuery& trainings = DataModuleDB->QueryTraining;
        for (size_t i = 0; i < menu.size() && i < 4; ++i) {
            const MenuItem& m = menu[i];
            Flags f;
            for (trainings.First(); !trainings.Eof(); trainings.Next())
                if (trainings.FieldByName("TrainingID").AsInteger() == m.TrainingID) {
                    f.ResultMark = trainings.FieldByName("ResultMarkFlg").AsBoolean();
                    f.ResultTime = trainings.FieldByName("ResultTimeFlg").AsBoolean();
                    f.Kind1 = trainings.FieldByName("Kind1Flg").AsBoolean();
                    f.Kind2 = trainings.FieldByName("Kind2Flg").AsBoolean();
                    f.Level = trainings.FieldByName("LevelFlg").AsBoolean();
                    f.Count = trainings.FieldByName("CountFlg").AsBoolean();
                    break;
                }
            QRLabelTraName[i]->Text = Q(m.TrainingName + " " + m.Kind1Name);
            QRLabelTraLevel[i]->Text = Q(m.LevelName);
            QRLabelTraNum[i]->Text = Q(!m.CountName.empty() ? m.CountName
                                       : f.Count            ? m.CountName3
                                                            : std::string());
            QRLabelTraKind[i]->Text = TrainingKindLabel(m.TrainingID);
            if ((f.ResultMark || f.ResultTime) && panel < 4)
                FillTrainingChart(panel++, static_cast<int>(i), m, f, userId, countDate, CountDate,
                                  pi);
        }

        const QString name = ui::TrimmedText(Q(DataModuleDB->GetWriteTestName("1"))).toUpper();
        if (name == QStringLiteral("MMSE")) {
            QRBand1->SendToBack(QRShapeMMSEHide);
            DrawMMSEChart(userId, "1", countDate);
            DrawBalanceDiagram(userId, countDate);
        } else {
            QRBand1->BringToFront(QRShapeMMSEHide);
        }
        QuickRep.Preview();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TDlgProgressPrint::FillTrainingChart(int k, int row, const MenuItem& item, const Flags& f,
                                          const std::string& userId, const std::string& countDate,
                                          const QDateTime& countDateValue, int period) {
    QRBand1->SendToBack(QRShapeHide[k]);
    QRLabelGraphTraName[k]->Text =
        QString::number(row + 1) + ". " + Q(item.TrainingName) + " " + Q(item.Kind1Name);
    ChartFilter filter{userId, std::to_string(item.TrainingID), {}, {}, {}, countDate};
    if (f.Kind1) filter.Kind1 = item.Kind1;
    if (f.Kind2) filter.Kind2 = item.Kind2;
    if (f.Level) filter.Level = item.Level;
    CReportData data(&DataModuleDB->Database);
    chart::Chart& c = ChartMonth[k];
    bool any = false;
    c.SeriesList[0].Active = f.ResultMark;
    c.SeriesList[1].Active = c.SeriesList[2].Active = f.ResultTime;
    const int months = period == 1 ? 2 : 5;
    if (period == 0) {
        const std::string start =
            CDateCalc::AddDays(countDateValue, -29).toString("yyyyMMdd").toStdString();
        if (f.ResultMark) {
            c.SeriesList[0].BarWidthPixels = 5;
            for (const ChartPoint& pt : data.DailyBestScores(filter, start))
                c.SeriesList[0].Add(pt.Value, Q(pt.Label)), any = true;
        }
        if (f.ResultTime)
            for (const ChartPoint& pt : data.DailyBestTimes(filter, start)) {
                c.SeriesList[1].Add(pt.Value, Q(pt.Label));
                c.SeriesList[2].Add(pt.Value, Q(pt.Label));
                any = true;
            }
    } else {
        if (f.ResultMark) c.SeriesList[0].BarWidthPixels = 7;
        for (int j = 0; j <= months; ++j) {
            const QDateTime d = CDateCalc::AddMonths(countDateValue, -j);
            const std::string ym = CDateCalc::FormatYearMonth(d).toStdString();
            if (f.ResultMark)
                if (auto v = data.MonthAverageScore(filter, ym)) {
                    c.SeriesList[0].Add(*v, CDateCalc::FormatMonth(d));
                    any = true;
                }
            if (f.ResultTime)
                if (auto v = data.MonthAverageTime(filter, ym)) {
                    c.SeriesList[1].Add(*v, CDateCalc::FormatMonth(d));
                    c.SeriesList[2].Add(*v, CDateCalc::FormatMonth(d));
                    any = true;
                }
        }
    }
    c.Bottom.Labels = any;
    SetChart(k);
}

void TDlgProgressPrint::DrawMMSEChart(const std::string& userId, const std::string& testId,
                                      const std::string& countDate) {
    CReportData data(&DataModuleDB->Database);
    const std::vector<ChartPoint> rows = data.WriteTestTotalsUpTo(userId, testId, countDate);
    chart::Series& s = ChartMMSE.SeriesList[0];
    s.Clear();
    s.BarWidthPixels = rows.empty() ? 0 : 10;
    for (const ChartPoint& p : rows) s.Add(p.Value, Q(p.Label));
    ChartMMSE.Bottom.Labels = !rows.empty();
    QRChartMMSE->Painter = Painter(ChartMMSE);
}

void TDlgProgressPrint::DrawBalanceDiagram(const std::string& userId,
                                           const std::string& countDate) {
    CReportData data(&DataModuleDB->Database);
    QRImageGraph->Picture = DrawBalancePicture(data.WriteTestCommentsUpTo(userId, countDate, 2));
}

}  // namespace manager
