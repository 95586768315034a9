#include "manager/reports/_dlgrehahistprint.h"

#include <QFontMetricsF>
#include <algorithm>
#include <stdexcept>

#include "manager/people/Historytext.h"
#include "manager/reports/Reportparts.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/_datamoduledb.h"

namespace manager {

using namespace report;
using rep::Gothic;
using rep::PGothic;
using rep::Text;

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

QString SlashYmd(const std::string& ymd) {
    if (ymd.size() < 8) throw std::invalid_argument("not a date: " + ymd);
    return QString::asprintf("%04d/%02d/%02d", std::stoi(ymd.substr(0, 4)),
                             std::stoi(ymd.substr(4, 2)), std::stoi(ymd.substr(6, 2)));
}

QStringList ToLines(const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& s : lines) l << Q(s);
    return l;
}
}  // namespace

std::string GuidedTrainingText(const GuidedTrainingLine& l) {
    std::string count;
    if (!l.CountName.empty())
        count = l.CountName;
    else if (l.CountFlg && l.CountName3 != "0問")
        count = l.CountName3;
    std::string result;
    if (l.ResultMarkFlg)
        result = l.ResultMark + "点";
    else if (l.ResultTimeFlg)
        result = l.ResultTime;
    return rep::PadColumns(l.TrainingName, 23) +
           rep::PadColumns(l.Kind1Name + " " + l.Kind2Name, 18) + rep::PadColumns(l.LevelName, 16) +
           rep::PadColumns(l.SpeedName, 10) + rep::PadColumns(count, 10) +
           rep::PadColumns(result, 10);
}

TDlgRehaHistPrint::TDlgRehaHistPrint(QWidget* owner)
    : TReportForm(owner, QStringLiteral("認知症リハビリ履歴 印刷プレビュー"), true) {
    QuickRep.MarginTop = 5;
    QuickRep.MarginBottom = QuickRep.MarginLeft = QuickRep.MarginRight = 10;
    const QFont f9 = Gothic(9), f10 = PGothic(10);

    TQRBand* h = QuickRep.AddBand(BandType::PageHeader, "PageHeaderBand1", 25);
    QRLabelHNameCaption = Text(h, "QRLabel21", QStringLiteral("氏名："), 376, 8, f9);
    QRLabelHName = Text(h, "QRLabelHName", "", 408, 8, f9);
    rep::FitName(QRLabelHName, 408, 8, 484, rep::LineBottom(f9, 8), 1, 8);
    QRLabelTodayCaption = Text(h, "QRLabel22", QStringLiteral("印刷日付："), 488, 8, f9);
    QRLabelToday = Text(h, "QRLabelToday", "", 544, 8, f9);
    QRSysData1 = h->Add<TQRSysData>("QRSysData1", 625, 8, 0, 0);
    QRSysData1->Font = f9;
    QRSysData1->Format = QStringLiteral("%1");
    QRLabelPageCount = Text(h, "QRLabelPageCount", "", 648, 8, f9);
    // The line's right end, by the font's measure: each text ends before the next begins and
    // the page count inside the page, at most where the layout puts them.
    const QFontMetricsF m9(f9);
    QRLabelPageCount->Rect.moveLeft(
        std::min(648.0, 718 - m9.horizontalAdvance(QStringLiteral("/ 999 ページ"))));
    QRSysData1->Rect.moveLeft(std::min(
        625.0, QRLabelPageCount->Rect.left() - m9.horizontalAdvance(QStringLiteral("999")) - 2));
    QRLabelToday->Rect.moveLeft(std::min(
        544.0, QRSysData1->Rect.left() - 8 - m9.horizontalAdvance(QStringLiteral("0000/00/00"))));
    QRLabelTodayCaption->Rect.moveLeft(std::min(
        488.0, QRLabelToday->Rect.left() - m9.horizontalAdvance(QRLabelTodayCaption->Text) - 2));

    TQRBand* t = QuickRep.AddBand(BandType::Title, "TitleBand1", 371);
    t->FrameTop = t->FrameBottom = t->FrameLeft = t->FrameRight = true;
    t->AddShape(ShapeKind::Rectangle, 0, 0, 718, 33);
    Text(t, "QRLabel2", QStringLiteral("ソルヴァーネ　認知症リハビリテーション履歴"), 8, 8,
         PGothic(12, true));
    t->AddShape(ShapeKind::Rectangle, 0, 32, 718, 25);
    Text(t, "QRLabel4", QStringLiteral("[生年月日]"), 8, 40, f10);
    QRLabelYear = Text(t, "QRLabelYear", "", 88, 40, f10);
    Text(t, "QRLabel6", QStringLiteral("年"), 128, 40, f10);
    QRLabelMonth = Text(t, "QRLabelMonth", "", 152, 40, f10);
    Text(t, "QRLabel7", QStringLiteral("月"), 176, 40, f10);
    QRLabelDay = Text(t, "QRLabelDay", "", 201, 40, f10);
    Text(t, "QRLabel8", QStringLiteral("日 生"), 224, 40, f10);
    Text(t, "QRLabel12", QStringLiteral("[年齢]"), 272, 40, f10);
    QRLabelAge = Text(t, "QRLabelAge", "", 320, 40, f10);
    report::TQRLabel* ageUnit = Text(t, "QRLabel15", QStringLiteral("歳"), 344, 40, f10);
    report::TQRLabel* sexCaption = Text(t, "QRLabel13", QStringLiteral("[性別]"), 384, 40, f10);
    QRLabelSex = Text(t, "QRLabelSex", "", 432, 40, f10);
    Birthday = rep::MakeBirthdayRow(QRLabelYear, QRLabelMonth, QRLabelDay, QRLabelAge, ageUnit,
                                    sexCaption, QRLabelSex);
    t->AddShape(ShapeKind::Rectangle, 0, 56, 718, 73);
    Text(t, "QRLabel3", QStringLiteral("[フリガナ]"), 8, 64, f10);
    QRLabelNameKana = Text(t, "QRLabelNameKana", "", 88, 64, PGothic(11));
    t->AddShape(ShapeKind::HorzLine, 0, 72, 717, 25)->PenStyle = Qt::DotLine;
    Text(t, "QRLabel1", QStringLiteral("[氏名]"), 8, 96, f10);
    QRLabelName = Text(t, "QRLabelName", "", 88, 96, PGothic(18));
    t->AddShape(ShapeKind::Rectangle, 0, 128, 718, 49);
    Text(t, "QRLabel5", QStringLiteral("[施設名]"), 8, 144, f10);
    QRLabelInstitution = Text(t, "QRLabelInstitution", "", 88, 147, PGothic(12, true));
    // Names of any length print whole in their cells (smaller, on two lines, where needed).
    rep::FitName(QRLabelNameKana, 88, 58, 712, rep::LineBottom(PGothic(11), 64), 1, 8);
    rep::FitName(QRLabelName, 88, 86, 712, 127, 2, 10);
    rep::FitName(QRLabelInstitution, 88, 131, 712, 175, 2, 9);
    t->AddShape(ShapeKind::Rectangle, 0, 176, 718, 49);
    QRLabelWriteTest = Text(t, "QRLabelWriteTest", "", 8, 192, f10);
    QRLabelWriteTestMark = Text(t, "QRLabelWriteTestMark", "", 88, 192, PGothic(18));
    QRLabelMarkUnit = Text(t, "QRLabel9", QStringLiteral("点"), 128, 200, PGothic(12, true));
    QRLabelWriteTestDate = Text(t, "QRLabelWriteTestDate", "", 176, 200, PGothic(12));
    t->AddShape(ShapeKind::Rectangle, 0, 224, 718, 89);
    Text(t, "QRLabel10", QStringLiteral("[備考]"), 8, 232, f10);
    t->AddShape(ShapeKind::Rectangle, 0, 312, 718, 25);
    t->AddShape(ShapeKind::Rectangle, 0, 336, 718, 35);
    Text(t, "QRLabel11", QStringLiteral("日付の範囲："), 8, 341, f10);
    QRLabelStartDate = Text(t, "QRLabelStartDate", "", 104, 341, f10);
    Text(t, "QRLabel14", QStringLiteral("～"), 184, 341, f10);
    QRLabelEndDate = Text(t, "QRLabelEndDate", "", 208, 341, f10);

    QRGroup = QuickRep.AddBand(BandType::GroupHeader, "QRGroup", 33);
    QRGroup->FrameLeft = QRGroup->FrameRight = true;
    QRGroup->Expression = [this] { return Q(Entries[static_cast<size_t>(Row)].HistNo); };
    auto dbText = [&](const char* name, double x, auto field) {
        auto* d = QRGroup->Add<TQRDBText>(name, x, 8, 0, 0);
        d->Font = f9;
        d->Value = [this, field] { return Q(Entries[static_cast<size_t>(Row)].*field); };
        return d;
    };
    QRDBTextDate = dbText("QRDBTextDate", 48, &RehaEntry::TrainingDate);
    // A date another program stored as a text that is no date prints as stored, before the
    // start time's caption, on two lines where it must; a longer one is cut to them, marked
    // (the screens show it whole).
    rep::FitName(QRDBTextDate, 48, 8, 120, 31, 2, 9);
    QRDBTextDate->FitTop = true;
    QRDBTextDate->FitGrow = true;
    QRDBTextDate->FitMostLines = 2;
    QRDBTextDate->FitKeepEnd = QStringLiteral("（登録値）");
    QRDBTextDetail = dbText("QRDBTextDetail", 632, &RehaEntry::HistNo);
    QRDBTextDetail->OnPrint = [this](QString& s) { QRDBTextDetailPrint(s); };
    QRDBTextTime = dbText("QRDBTextTime", 440, &RehaEntry::TrainingMin);
    QRDBTextTrainer = dbText("QRDBTextTrainer", 600, &RehaEntry::TrainerFullName);
    // The trainer's name in its own type on up to two lines; a longer one goes on in more
    // lines and the entry's heading grows to hold them.
    rep::FitName(QRDBTextTrainer, 600, 8, 712, 31, 2, 9);
    QRDBTextTrainer->VCenter = false;
    QRDBTextTrainer->FitGrow = true;
    Text(QRGroup, "QRLabel17", QStringLiteral("[日付]"), 8, 8, f9, Qt::transparent);
    QRLabelTime = Text(QRGroup, "QRLabelTime", "", 376, 8, f9, Qt::transparent);
    Text(QRGroup, "QRLabel18", QStringLiteral("[指導担当者]"), 524, 8, f9, Qt::transparent);
    QRLabelStartTime = Text(QRGroup, "QRLabelStartTime", "", 124, 8, f9, Qt::transparent);
    QRLabelStopTime = Text(QRGroup, "QRLabelStopTime", "", 248, 8, f9, Qt::transparent);
    // Times as another program stored them may be longer than the client's: each stays before
    // the next caption, on two lines where it must, a longer one cut to them and marked (as the
    // date), so the heading keeps its height.
    for (auto [label, right] : {std::pair{QRLabelStartTime, 244.0}, {QRLabelStopTime, 372.0}}) {
        rep::FitName(label, label->Rect.left(), 8, right, 31, 2, 10);
        label->FitTop = true;
        label->FitGrow = true;
        label->FitMostLines = 2;
    }

    QRBand = QuickRep.AddBand(BandType::Detail, "QRBand", 40);
    QRBand->FrameLeft = QRBand->FrameRight = true;
    QRBand->AddShape(ShapeKind::TopLine, 0, 0, 718, 1)->PenStyle = Qt::DotLine;
    Text(QRBand, "QRLabel19", QStringLiteral("[訓練内容]"), 8, 8, f9, Qt::transparent);
    QRRichTextTraining = QRBand->Add<TQRRichText>("QRRichTextTraining", 112, 8, 593, 20);
    QRRichTextTraining->Font = f9;
    QRRichTextTraining->WordWrap = false;

    ChildBand = QuickRep.AddBand(BandType::Child, "ChildBand", 33);
    ChildBand->FrameLeft = ChildBand->FrameRight = true;
    QRBand->ChildBand = ChildBand;
    Text(ChildBand, "QRLabel20", QStringLiteral("[評価コメント]"), 8, 8, f9, Qt::transparent);
    QRRichTextComment = ChildBand->Add<TQRRichText>("QRRichTextComment", 112, 8, 593, 20);
    QRRichTextComment->Font = f9;
    ChildBand->AddShape(ShapeKind::TopLine, 0, 0, 718, 1)->PenStyle = Qt::DotLine;

    DetailBand = QuickRep.AddBand(BandType::GroupFooter, "DetailBand", 1);
    DetailBand->AddShape(ShapeKind::TopLine, 0, 0, 718, 1);
    QRGroup->Footer = DetailBand;

    QuickRep.RowCount = [this] { return static_cast<int>(Entries.size()); };
    QuickRep.SetRow = [this](int r) { Row = r; };
}

void TDlgRehaHistPrint::PrintRehaHist(const std::string& userId, const std::string& fromDate,
                                      const std::string& toDate) {
    if (Preview->isVisible()) return;
    try {
        QRLabelToday->Text = rep::Today();
        UserID = userId;
        CReportData data(&DataModuleDB->Database);
        const std::optional<ReportPerson> p = data.Person(userId);
        if (!p) throw std::runtime_error("no such user");
        rep::ShowBirthday(Birthday, p->Birthday, Q(p->SexName));
        QRLabelNameKana->Text = Q(p->FullNameKana);
        QRLabelName->Text = QRLabelHName->Text = Q(p->FullName);
        // The header's name ends before the print date; a long one reaches further left over
        // the empty start of the line, "氏名：" before it.
        const double nameRight = std::min(484.0, QRLabelTodayCaption->Rect.left() - 4);
        QRLabelHName->Rect.setRight(nameRight);
        const double room = nameRight - 408;
        const double wide = QFontMetricsF(QRLabelHName->Font).horizontalAdvance(QRLabelHName->Text);
        const double extra = std::clamp(wide - room, 0.0, 360.0);
        QRLabelHName->Rect.setLeft(408 - extra);
        // Its caption ends where the name begins: a full-width colon's box is as wide as a kanji.
        const double caption =
            QFontMetricsF(QRLabelHNameCaption->Font).horizontalAdvance(QRLabelHNameCaption->Text);
        QRLabelHNameCaption->Rect.moveLeft(std::min(376.0, QRLabelHName->Rect.left() - caption));
        QRLabelInstitution->Text = Q(p->InstitutionName);
        QRLabelWriteTest->Text = "[" + Q(DataModuleDB->GetWriteTestName("1")) + "]";
        PlaceWriteTestName();
        if (auto latest = data.LatestWriteTest(userId)) {
            QRLabelWriteTestMark->Text = Q(latest->first);
            QRLabelWriteTestDate->Text =
                QStringLiteral("（試験日： ") + SlashYmd(latest->second) + QStringLiteral("）");
        } else {
            QRLabelWriteTestMark->Text = QStringLiteral("-");
            QRLabelWriteTestDate->Text.clear();
        }
        QRLabelStartDate->Text = SlashYmd(fromDate);
        QRLabelEndDate->Text = SlashYmd(toDate);
        QRRichTextTraining->Lines.clear();
        QRRichTextComment->Lines.clear();
        QRBand->Height = 0;
        ChildBand->Height = 0;
        Entries = data.RehaHistory(userId, fromDate, toDate);
        Details = data.RehaHistoryDetails(userId, fromDate, toDate);
        const int pages = QuickRep.Prepare();
        QRLabelPageCount->Text = QString::asprintf("/ %3d ", pages) + QStringLiteral("ページ");
        QuickRep.Preview();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TDlgRehaHistPrint::PlaceWriteTestName() {
    // A name that fits the 80 pixels before the score prints there as it always did; a longer
    // one (up to its 50 characters) takes up to 352 pixels on two lines, smaller where needed,
    // and the score, its unit and the date move right by as much.
    const double wide = QFontMetricsF(PGothic(10)).horizontalAdvance(QRLabelWriteTest->Text);
    double shift = 0;
    if (wide <= 78) {
        QRLabelWriteTest->Fit = false;
        QRLabelWriteTest->AutoSize = true;
        QRLabelWriteTest->Rect = QRectF(8, 192, wide, 0);
    } else {
        const double right = std::min(360.0, 8 + wide);
        rep::FitName(QRLabelWriteTest, 8, 180, right, 222, 2, 8);
        shift = right + 4 - 88;
    }
    QRLabelWriteTestMark->Rect.moveLeft(88 + shift);
    QRLabelMarkUnit->Rect.moveLeft(128 + shift);
    QRLabelWriteTestDate->Rect.moveLeft(176 + shift);
}

void TDlgRehaHistPrint::QRDBTextDetailPrint(QString& text) {
    const QStringList items = text.split(',');
    text.clear();  // the key is never printed
    QRRichTextTraining->Lines.clear();
    QRRichTextComment->Lines.clear();
    const std::string first = QString::number(items.value(0).toInt()).toStdString();
    if (items.value(0).toInt() != 0) {
        QRLabelTime->Text = QStringLiteral("[実施時間]");
        if (auto t = Details.Trainings.find(first); t != Details.Trainings.end())
            for (const GuidedTrainingLine& l : t->second)
                QRRichTextTraining->Lines << Q(GuidedTrainingText(l));
        // An entry whose row is gone shows no times rather than the previous entry's.
        QString start, stop;
        if (auto comment = Details.Comments.find(first); comment != Details.Comments.end()) {
            MarkedComment m = SplitMarkedComment(comment->second, kTeachTimeMarker, 7);
            if (!m.Record.empty()) {
                start = Q(m.Record[1] + ":" + m.Record[2] + ":" + m.Record[3]);
                stop = Q(m.Record[4] + ":" + m.Record[5] + ":" + m.Record[6]);
            }
            QRRichTextComment->Lines = ToLines(m.Lines);
        }
        QRLabelStartTime->Text = QStringLiteral("[開始時刻] ") + start;
        // A session the client never ended by 指導終了 stops at the last moment it stored.
        if (Details.CutShort.count(first)) stop += QStringLiteral("（途中で終了）");
        QRLabelStopTime->Text = QStringLiteral("[終了時刻] ") + stop;
    } else {
        QRLabelTime->Text.clear();
        QRLabelStartTime->Text.clear();
        QRLabelStopTime->Text.clear();
        const auto found =
            Details.Tests.find(QString::number(items.value(1).toInt()).toStdString());
        if (found != Details.Tests.end()) {
            const WriteTestEntry* t = &found->second;
            // A name longer than its 23 columns goes on lines of its own, broken where the
            // frame ends, and the score keeps its column on the line after them.
            const std::string mark = rep::PadColumns(t->ResultMark + "点", 10);
            if (rep::Columns(t->WriteTestName) < 23) {
                QRRichTextTraining->Lines << Q(rep::PadColumns(t->WriteTestName, 23) + mark);
            } else {
                const QFontMetricsF fm(QRRichTextTraining->Font);
                QString line;
                for (const QChar c : Q(t->WriteTestName)) {
                    if (!line.isEmpty() &&
                        fm.horizontalAdvance(line + c) > QRRichTextTraining->Rect.width()) {
                        QRRichTextTraining->Lines << line;
                        line.clear();
                    }
                    line += c;
                }
                QRRichTextTraining->Lines << line << Q(rep::PadColumns("", 23) + mark);
            }
            QRRichTextComment->Lines =
                ToLines(SplitMarkedComment(t->Comment, kMmseMarker, 5).Lines);
        }
    }
    QRRichTextTraining->Lines << QStringLiteral(" ");
    QRBand->Height = QRRichTextTraining->Rect.height() - QRRichTextTraining->Rect.top();
    if (QRRichTextComment->Lines.isEmpty()) QRRichTextComment->Lines << QStringLiteral(" ");
    ChildBand->Height = QRRichTextComment->Lines.size() == 1
                            ? QRRichTextComment->Rect.top() + QRRichTextComment->Rect.height()
                            : QRRichTextComment->Rect.height();
}

void TDlgRehaHistPrint::QuickRepPreview() {
    Preview->ShowFirstPage();
    TReportForm::QuickRepPreview();
}

}  // namespace manager
