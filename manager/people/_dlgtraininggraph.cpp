/*
 * Charts one person's results in one training by day, ten days to a page: the best score as bars
 * on the left axis, the shortest time as a line on the right. SetupGraph fills the training list
 * and the defaults; the first show or a new choice then runs ComboTrainingChange, which sets up
 * the filters and calls LoadGraphScale, which counts the days and calls LoadGraphPage. Both
 * loading steps take their conditions from CommonWhere, so the page count and the rows agree.
 * HasScore, HasTime and MaxTime carry the state between them.
 */
#include "manager/people/_dlgtraininggraph.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QSignalBlocker>
#include <algorithm>

#include "manager/people/Historytext.h"
#include "manager/people/Peopleui.h"
#include "manager/people/_dlgwritetestgraph.h"
#include "manager/people/chart/Chartpainter.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/Clock.h"

namespace manager {

using namespace ui;

TDlgTrainingGraph::TDlgTrainingGraph(QWidget* owner) : QDialog(owner) {
    setObjectName("DlgTrainingGraph");
    setWindowTitle(QStringLiteral("トレーニング履歴"));
    setFixedSize(762, 516);
    Label(this, QStringLiteral("トレーニング名選択"), 10, 12);
    ComboTraining = Make<QComboBox>(this, "ComboTraining", 120, 8, 200, 24);
    ComboTraining->setMaxVisibleItems(60);
    Label(this, QStringLiteral("種類１"), 330, 12);
    ComboKind1 = Make<QComboBox>(this, "ComboKind1", 372, 8, 110, 24);
    Label(this, QStringLiteral("種類２"), 490, 12);
    ComboKind2 = Make<QComboBox>(this, "ComboKind2", 532, 8, 110, 24);
    Label(this, QStringLiteral("難易度"), 10, 44);
    ComboLevel = Make<QComboBox>(this, "ComboLevel", 120, 40, 110, 24);
    CheckBoxDate = Make<QCheckBox>(this, "CheckBoxDate", 250, 42, 80, 20);
    CheckBoxDate->setText(QStringLiteral("日付指定"));
    DateTimePickerStart = ui::MakeDatePicker(this, "DateTimePickerStart", 332, 40, 120, 24);
    Label(this, QStringLiteral("～"), 458, 44);
    DateTimePickerEnd = ui::MakeDatePicker(this, "DateTimePickerEnd", 478, 40, 120, 24);
    // A new date range changes the number of days, so the callback restarts from the scale and not
    // just from the current page.
    auto* dates =
        new ui::CDatePair(DateTimePickerStart, DateTimePickerEnd, [this] { LoadGraphScale(); });
    dates->SetBounds(QDate(1950, 1, 1), QDate(2100, 1, 1));
    // Each box as wide as its text needs (fixed widths cut "マーカ表示" in the desktop's font), the
    // second right after the first, the pair moved left as far as the date picker when it would
    // pass the dialog's right margin.
    CheckBoxMarker = Make<QCheckBox>(this, "CheckBoxMarker", 610, 42, 70, 20);
    CheckBoxMarker->setText(QStringLiteral("マーカ表示"));
    CheckBox3D = Make<QCheckBox>(this, "CheckBox3D", 690, 42, 60, 20);
    CheckBox3D->setText(QStringLiteral("3D表示"));
    // The size hints depend on the captions, so these are measured after setText.
    const int markerWidth = std::max(70, CheckBoxMarker->sizeHint().width());
    const int width3D = std::max(60, CheckBox3D->sizeHint().width());
    const int gap = 6;
    // QRect::right() is the last pixel inside, here 478 + 120 - 1 = 597, which makes the lower
    // bound 601.
    const int pickerEnd = DateTimePickerEnd->geometry().right() + 4;
    // With widths of 84 and 62 the right margin allows 762 - 6 - 84 - 6 - 62 = 604, so the pair
    // starts there instead of at 610. At the minimum widths of 70 and 60 there is room to spare
    // and 610 stands.
    const int x = std::max(pickerEnd, std::min(610, width() - 6 - markerWidth - gap - width3D));
    CheckBoxMarker->setGeometry(x, 42, markerWidth, 20);
    CheckBox3D->setGeometry(x + markerWidth + gap, 42, width3D, 20);
    DBChartTrainingHist = Make<chart::TChartView>(this, "DBChartTrainingHist", 8, 72, 746, 392);
    chart::Chart& c = DBChartTrainingHist->GetChart();
    c.Title = QStringLiteral("トレーニング履歴");
    c.Legend = true;
    c.Bottom.Title = QStringLiteral("日付");
    c.Bottom.Automatic = false;
    // Ten places, one for each day of a page.
    c.Bottom.Maximum = 10;
    c.Left.Title = QStringLiteral("結果点数");
    c.Left.Automatic = false;
    c.Left.Minimum = 0;
    c.Left.Maximum = 100;
    c.Right.Title = QStringLiteral("消費時間（秒）");
    c.Right.Automatic = false;
    c.Right.Minimum = 0;
    c.Right.Maximum = 5;
    chart::Series s1;
    s1.Kind = chart::SeriesKind::Bar;
    s1.Title = QStringLiteral("結果点数");
    s1.Color = Qt::red;
    s1.BarWidthPercent = 15;
    s1.Marks = true;
    chart::Series s2;
    s2.Kind = chart::SeriesKind::FastLine;
    s2.Title = QStringLiteral("消費時間");
    s2.Color = Qt::green;
    s2.Marks = true;
    s2.RightAxis = true;
    // The order is fixed: the rest of the class reaches the score series as index 0 and the time
    // series as index 1.
    c.SeriesList = {s1, s2};
    // The pager calls back with the page to load. The three members set below only point to its
    // own controls.
    Pager = new ui::CPager(this, "BitBtnPrev", "PanelPage", "BitBtnNext", 8, 476,
                           [this](int page) { LoadGraphPage(page); });
    BitBtnPrev = Pager->Prev;
    PanelPage = Pager->Label;
    BitBtnNext = Pager->Next;
    BitBtnExport = Button(this, "BitBtnExport", QStringLiteral("保存"), 470, 476);
    BitBtnGraphPrint = Button(this, "BitBtnGraphPrint", QStringLiteral("印刷"), 566, 476);
    BitBtnClose = Button(this, "BitBtnClose", QStringLiteral("閉じる"), 662, 476);

    // activated comes only from the user's choice, so filling the combos in code starts no query.
    connect(ComboTraining, &QComboBox::activated, this, [this] { ComboTrainingChange(); });
    for (QComboBox* cb : {ComboKind1, ComboKind2, ComboLevel})
        connect(cb, &QComboBox::activated, this, [this] { LoadGraphScale(); });
    // clicked is likewise silent when SetupGraph unchecks the box, which is why SetupGraph
    // disables the pickers itself.
    connect(CheckBoxDate, &QCheckBox::clicked, this, [this] {
        DateTimePickerStart->setEnabled(CheckBoxDate->isChecked());
        DateTimePickerEnd->setEnabled(CheckBoxDate->isChecked());
        LoadGraphScale();
    });
    // Marks and 3D only change the drawing, so a repaint is enough and nothing is read again.
    connect(CheckBoxMarker, &QCheckBox::toggled, this, [this](bool on) {
        for (auto& s : DBChartTrainingHist->GetChart().SeriesList) s.Marks = on;
        DBChartTrainingHist->update();
    });
    connect(CheckBox3D, &QCheckBox::toggled, this, [this](bool on) {
        DBChartTrainingHist->GetChart().View3D = on;
        DBChartTrainingHist->update();
    });
    connect(BitBtnExport, &QPushButton::clicked, this, [this] { ButtonExportClick(); });
    connect(BitBtnGraphPrint, &QPushButton::clicked, this, [this] { ButtonGraphPrintClick(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Prepares the dialog for one person and selects a training without loading any results; that is
// left to showEvent.
void TDlgTrainingGraph::SetupGraph(const std::string& userId, const std::string& userName,
                                   int trainingId) {
    UserID = userId;
    UserName = userName;
    ComboTraining->clear();
    try {
        DataModuleDB->OpenTrainings();
        // Only trainings that record a score or a time are offered. The loop has no First(), so it
        // counts on OpenTrainings leaving the query at its first row.
        for (CQuery& q = DataModuleDB->QueryTraining; !q.Eof(); q.Next())
            if (q.FieldByName("ResultMarkFlg").AsBoolean() ||
                q.FieldByName("ResultTimeFlg").AsBoolean())
                ComboTraining->addItem(Q(q.FieldByName("TrainingName").AsString()),
                                       q.FieldByName("TrainingID").AsInteger());
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
    CheckBoxDate->setChecked(false);
    DateTimePickerStart->setEnabled(false);
    DateTimePickerEnd->setEnabled(false);
    const QDate today = platform::LocalNow().date();
    for (QDateEdit* d : {DateTimePickerStart, DateTimePickerEnd}) {
        // Keeps the picker's change signals quiet, so setting today's date starts no reload.
        QSignalBlocker quiet(d);
        d->setDate(today);
    }
    CheckBoxMarker->setChecked(true);
    CheckBox3D->setChecked(true);
    // Set directly as well, because toggled is not sent when a box already has the wanted state.
    for (auto& s : DBChartTrainingHist->GetChart().SeriesList) s.Marks = true;
    DBChartTrainingHist->GetChart().View3D = true;
    if (ComboTraining->count() > 0) {
        ComboTraining->setCurrentIndex(0);
        // findData gives -1 for a training that is not in the list, for example one with neither
        // score nor time; the first entry then stays selected.
        const int i = ComboTraining->findData(trainingId);
        if (i >= 0) ComboTraining->setCurrentIndex(i);
    }
}

void TDlgTrainingGraph::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Loads only while the pager has no pages yet, so showing the dialog again does not throw away
    // the page in view.
    if (ComboTraining->count() > 0 && Pager->PageCount() == 0) ComboTrainingChange();
}

// Takes over the chosen training: which series are drawn, which filters apply and what they offer,
// then reloads the graph.
void TDlgTrainingGraph::ComboTrainingChange() {
    try {
        CQuery& q = DataModuleDB->QueryTraining;
        if (q.IsEmpty() || ComboTraining->currentIndex() < 0) return;
        const int id = ComboTraining->currentData().toInt();
        bool found = false;
        // Leaves the shared query standing on the chosen training, since the flags below are read
        // from its current row.
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName("TrainingID").AsInteger() == id) {
                found = true;
                break;
            }
        if (!found) return;
        HasScore = q.FieldByName("ResultMarkFlg").AsBoolean();
        HasTime = q.FieldByName("ResultTimeFlg").AsBoolean();
        const bool flags[3] = {q.FieldByName("Kind1Flg").AsBoolean(),
                               q.FieldByName("Kind2Flg").AsBoolean(),
                               q.FieldByName("LevelFlg").AsBoolean()};
        chart::Chart& c = DBChartTrainingHist->GetChart();
        // The side whose series is switched off gets the wider margin, 8 instead of 3.
        c.MarginLeft = HasScore ? 3 : 8;
        c.MarginRight = HasTime ? 3 : 8;
        c.SeriesList[0].Active = HasScore;
        c.SeriesList[1].Active = HasTime;
        QComboBox* combos[3] = {ComboKind1, ComboKind2, ComboLevel};
        for (int i = 0; i < 3; ++i) {
            QComboBox* cb = combos[i];
            // The enabled state doubles as the filter switch: CommonWhere and the chart title skip
            // a disabled combo. Disabling one for some other reason would also drop its condition.
            cb->setEnabled(flags[i]);
            cb->setStyleSheet(flags[i] ? QString()
                                       : QStringLiteral("QComboBox { background: #d4d0c8; }"));
            // Cleared even when the filter is unused, so no entries of the previous training
            // remain.
            cb->clear();
            if (!flags[i]) continue;
            const std::string tid = std::to_string(id);
            CQuery* para = nullptr;
            if (i == 0) {
                DataModuleDB->OpenTrainingKind1(tid);
                para = &DataModuleDB->QueryTrainingKind1;
            }
            if (i == 1) {
                DataModuleDB->OpenTrainingKind2(tid);
                para = &DataModuleDB->QueryTrainingKind2;
            }
            if (i == 2) {
                DataModuleDB->OpenTrainingLevel(tid);
                para = &DataModuleDB->QueryTrainingLevel;
            }
            // The name is what the user sees; the number kept as item data is what CommonWhere
            // compares.
            for (para->First(); !para->Eof(); para->Next())
                cb->addItem(Q(para->FieldByName("Name").AsString()),
                            para->FieldByName("No").AsInteger());
            if (cb->count() > 0) cb->setCurrentIndex(0);
        }
    } catch (...) {
        ShowErrorFor(std::current_exception());
        // Stops here, as the filters may be only partly filled.
        return;
    }
    LoadGraphScale();
}

// Builds the condition and its parameters together. p is replaced, not extended, and its order
// must follow the question marks: with Kind1, Level and the dates in use it holds user, training,
// Kind1, Level, start and end, six values. Callers append their own parameters after these.
std::string TDlgTrainingGraph::CommonWhere(std::vector<std::optional<std::string>>& p) const {
    std::string w = " WHERE UserID = CAST(? AS integer) AND TrainingID = CAST(? AS integer)";
    p = {UserID, std::to_string(ComboTraining->currentData().toInt())};
    const char* cols[3] = {"Kind1", "Kind2", "Level"};
    QComboBox* combos[3] = {ComboKind1, ComboKind2, ComboLevel};
    for (int i = 0; i < 3; ++i)
        if (combos[i]->isEnabled()) {
            w += std::string(" AND ") + cols[i] + " = CAST(? AS integer)";
            p.push_back(std::to_string(combos[i]->currentData().toInt()));
        }
    // Both ends are included. The dates are passed as eight digits, year first, so they sort as
    // text in the order of the calendar.
    if (CheckBoxDate->isChecked()) {
        w += " AND TrainingDate BETWEEN ? AND ?";
        p.push_back(S(DateTimePickerStart->date().toString(QStringLiteral("yyyyMMdd"))));
        p.push_back(S(DateTimePickerEnd->date().toString(QStringLiteral("yyyyMMdd"))));
    }
    return w;
}

namespace {
// One row per day with the best score, cut down to a whole number: 87.6 becomes 87. MAX skips
// NULLs, so only a day with no score at all yields NULL.
std::string ScoreSql(const std::string& where) {
    return "SELECT " + GraphDateSql("TrainingDate") +
           " AS DispDate, "
           "CAST(FLOOR(MAX(ResultMark)) AS integer) AS MaxResult FROM tbl_TrainingHistory" +
           where + " GROUP BY TrainingDate ORDER BY TrainingDate";
}
// One row per day with the shortest time in seconds, 12345 becoming 12.3. The result column has no
// alias and LoadGraphPage reads it as MIN, so a change to the outer function or an alias must be
// matched there.
std::string TimeSql(const std::string& where) {
    return "SELECT " + GraphDateSql("TrainingDate") +
           " AS DispDate, "
           "MIN(ROUND(ResultTime / 1000.0, 1)) FROM tbl_TrainingHistory" +
           where + " GROUP BY TrainingDate ORDER BY TrainingDate";
}
}  // namespace

// Runs the queries without paging to learn the number of days and the longest bar of time the
// right axis must hold, then shows the first page.
void TDlgTrainingGraph::LoadGraphScale() {
    try {
        if (DataModuleDB->QueryTraining.IsEmpty() || ComboTraining->currentIndex() < 0) return;
        std::vector<std::optional<std::string>> p;
        const std::string where = CommonWhere(p);
        int days = 0;
        if (HasScore) {
            // The queries get their database here, so LoadGraphPage depends on this method having
            // run first.
            QueryTrainingHistScore.Database = &DataModuleDB->Database;
            QueryTrainingHistScore.Close();
            QueryTrainingHistScore.SQL = ScoreSql(where);
            QueryTrainingHistScore.SetParams(p);
            QueryTrainingHistScore.Open();
            // The query groups by date, so its rows are the days.
            days = QueryTrainingHistScore.RecordCount();
        }
        if (HasTime) {
            QueryTrainingHistTime.Database = &DataModuleDB->Database;
            QueryTrainingHistTime.Close();
            // Takes the largest of the daily shortest times over all pages, so the right axis
            // keeps one scale while paging: days of 12.3, 8.0 and 20.5 give 20.5. With no rows
            // COALESCE makes it 0.
            QueryTrainingHistTime.SQL =
                "SELECT COALESCE(MAX(t), 0) AS MaxTime FROM (SELECT ROUND(MIN(ResultTime) / "
                "1000.0, 1) AS t FROM tbl_TrainingHistory" +
                where + " GROUP BY TrainingDate) d";
            QueryTrainingHistTime.SetParams(p);
            QueryTrainingHistTime.Open();
            MaxTime = static_cast<float>(QueryTrainingHistTime.FieldByName("MaxTime").AsFloat());
            QueryTrainingHistTime.Close();
            QueryTrainingHistTime.SQL = TimeSql(where);
            QueryTrainingHistTime.SetParams(p);
            QueryTrainingHistTime.Open();
            // Replaces the count from the score query. Both share the condition and the grouping,
            // so the number is the same.
            days = QueryTrainingHistTime.RecordCount();
        }
        Pager->Restart(days, 10);
    } catch (...) {
        ShowErrorFor(std::current_exception());
        // After a failure no page is drawn, since the page count and the axis may not match the
        // filters.
        return;
    }
    LoadGraphPage(1);
}

// Reads one page of days and redraws the chart; pages count from 1.
void TDlgTrainingGraph::LoadGraphPage(int page) {
    try {
        std::vector<std::optional<std::string>> p;
        const std::string where = CommonWhere(p);
        const std::string paging = " OFFSET CAST(? AS bigint) LIMIT 10";
        // Pushed last because the paging clause ends the statement. The 10 here, in LIMIT, in
        // Pager->Restart and in the bottom axis maximum is the same page size, so all must change
        // together.
        p.push_back(std::to_string(PageOffset(page, 10)));
        chart::Chart& c = DBChartTrainingHist->GetChart();
        bool anyRows = false;
        // Both are emptied, even the one not in use, so nothing of the previous training or page
        // is left.
        c.SeriesList[0].Clear();
        c.SeriesList[1].Clear();
        if (HasScore) {
            QueryTrainingHistScore.Close();
            QueryTrainingHistScore.SQL = ScoreSql(where) + paging;
            QueryTrainingHistScore.SetParams(p);
            QueryTrainingHistScore.Open();
            // A day whose runs hold no score shows its date and no bar: not known is not 0.
            for (QueryTrainingHistScore.First(); !QueryTrainingHistScore.Eof();
                 QueryTrainingHistScore.Next()) {
                const CField& mark = QueryTrainingHistScore.FieldByName("MaxResult");
                const QString day = Q(QueryTrainingHistScore.FieldByName("DispDate").AsString());
                if (mark.IsNull())
                    c.SeriesList[0].AddUnknown(day);
                else
                    c.SeriesList[0].Add(mark.AsFloat(), day);
            }
            anyRows = anyRows || !QueryTrainingHistScore.IsEmpty();
        }
        if (HasTime) {
            QueryTrainingHistTime.Close();
            QueryTrainingHistTime.SQL = TimeSql(where) + paging;
            QueryTrainingHistTime.SetParams(p);
            QueryTrainingHistTime.Open();
            for (QueryTrainingHistTime.First(); !QueryTrainingHistTime.Eof();
                 QueryTrainingHistTime.Next()) {
                // A day without a time is likewise passed on as unknown, not as 0 seconds.
                const CField& time = QueryTrainingHistTime.FieldByName("MIN");
                const QString day = Q(QueryTrainingHistTime.FieldByName("DispDate").AsString());
                if (time.IsNull())
                    c.SeriesList[1].AddUnknown(day);
                else
                    c.SeriesList[1].Add(time.AsFloat(), day);
            }
            anyRows = anyRows || !QueryTrainingHistTime.IsEmpty();
        }
        // Without rows the bottom axis shows no labels.
        c.Bottom.Labels = anyRows;
        QString title = ComboTraining->currentText();
        // Only the filters in force are named in the title.
        for (QComboBox* cb : {ComboKind1, ComboKind2, ComboLevel})
            if (cb->isEnabled()) title += QStringLiteral("　") + cb->currentText();
        title += QStringLiteral("　トレーニング履歴 （") + Q(UserName) + QStringLiteral("）");
        c.Title = title;
        // Stays at ten places even when the last page holds fewer days.
        c.Bottom.Maximum = 10;
        c.Left.Automatic = false;
        c.Left.Maximum = 100;
        c.Right.Automatic = false;
        // MaxTime is refreshed only for trainings with a time; for the others it keeps an older
        // value, but the time series is inactive then.
        c.Right.Maximum = TimeAxisMaximum(MaxTime);
        // Reported only after the reads have succeeded, so a failed load does not move the pager
        // to the new page.
        Pager->Shown(page);
        DBChartTrainingHist->update();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

// Export and print are given the chart view itself, whose series hold only the page on screen.
void TDlgTrainingGraph::ButtonExportClick() { ExportChart(this, DBChartTrainingHist); }
void TDlgTrainingGraph::ButtonGraphPrintClick() { PrintChart(this, DBChartTrainingHist); }

}  // namespace manager
