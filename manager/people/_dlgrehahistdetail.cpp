/*
 * Shows one guided training session and saves changes to its comment. ShowGroupTraining runs two
 * statements one after the other through the single Query1: first the trainings for the list, then
 * the session's own record. It also keeps the keys, the stored comment and the line with the
 * session's times, which ButtonCommentUpdClick needs, so it has to run before a save. The stored
 * comment carries both the typed text and that time line: the line is split off for display and
 * put back on saving.
 */
#include "manager/people/_dlgrehahistdetail.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <cmath>
#include <cstdio>

#include "manager/people/Historytext.h"
#include "manager/people/Peopleui.h"
#include "manager/shell/Commonfunc.h"
#include "manager/shell/Storequestion.h"
#include "manager/shell/_datamoduledb.h"
#include "manager/shell/_datamodulemsg.h"
#include "platform/CommaText.h"
#include "platform/TextLimit.h"

namespace manager {

using namespace ui;

// Query1 is bound to the shared database at construction, or to none if the data module does not
// exist yet.
TDlgRehaHistDetail::TDlgRehaHistDetail(QWidget* owner)
    : QDialog(owner), Query1(DataModuleDB ? &DataModuleDB->Database : nullptr) {
    setObjectName("DlgRehaHistDetail");
    setWindowTitle(QStringLiteral("認知症リハビリ履歴"));
    setFixedSize(665, 462);
    QGroupBox* g = GroupBox1 = Make<QGroupBox>(this, "GroupBox1", 8, 6, 649, 410);
    g->setTitle(QStringLiteral("認知症リハビリ履歴 訓練内容"));
    LabelOtherPerson = MakeBesideTitle(g, "LabelOtherPerson");
    Label(g, QStringLiteral("日付："), 14, 26);
    LabelDate = Make<QLabel>(g, "LabelDate", 60, 26, 100, 18);
    LabelDate->setText(QStringLiteral("yyyy/mm/dd"));
    Label(g, QStringLiteral("開始時刻："), 170, 26);
    LabelStartTime = Make<QLabel>(g, "LabelStartTime", 240, 26, 70, 18);
    Label(g, QStringLiteral("終了時刻："), 320, 26);
    LabelStopTime = Make<QLabel>(g, "LabelStopTime", 390, 26, 70, 18);
    Label(g, QStringLiteral("実施時間："), 470, 26);
    LabelTime = Make<QLabel>(g, "LabelTime", 540, 26, 100, 18);
    ListRehabiliHist = Make<QTreeWidget>(g, "ListRehabiliHist", 12, 50, 625, 200);
    SetupReportList(ListRehabiliHist);
    SetColumns(ListRehabiliHist, {{"トレーニング名", 130, Qt::AlignLeft},
                                  {"種類", 90, Qt::AlignHCenter},
                                  {"難易度", 70, Qt::AlignHCenter},
                                  {"速度", 70, Qt::AlignHCenter},
                                  {"問題数", 70, Qt::AlignHCenter},
                                  {"点数", 60, Qt::AlignHCenter},
                                  {"消費時間", 70, Qt::AlignHCenter}});
    Label(g, QStringLiteral("評価コメント"), 14, 260);
    LabelCutShort = Make<QLabel>(g, "LabelCutShort", 110, 258, 527, 20);
    LabelCutShort->setText(QStringLiteral("【途中で終了】終了時刻は、最後に記録された時刻です。"));
    LabelCutShort->setStyleSheet(QStringLiteral("color: #c00000;"));
    LabelCutShort->hide();
    MemoComment = Make<QPlainTextEdit>(g, "MemoComment", 12, 280, 625, 120);
    MemoComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The limit is set on the memo alone. The time line added on saving is not in the memo, so the
    // stored text can be longer than what was typed.
    platform::LimitTextField(MemoComment, {.Max = 400, .Name = QStringLiteral("評価コメント")});
    ButtonCommentUpd =
        Button(this, "ButtonCommentUpd", QStringLiteral("評価コメント更新"), 440, 424, 120);
    BitBtnClose = Button(this, "BitBtnClose", QStringLiteral("閉じる"), 566, 424);
    connect(ButtonCommentUpd, &QPushButton::clicked, this, [this] { ButtonCommentUpdClick(); });
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TDlgRehaHistDetail::ShowGroupTraining(const std::string& userId,
                                           const std::string& groupHistoryNo) {
    UserID = userId;
    GroupHistoryNo = groupHistoryNo;
    // Emptied first, so that a session without a time record is not saved with the line of the
    // session shown before.
    TeachTimeLine.clear();
    try {
        TrainingHistorySql s = CCommonFunc::BuildTrainingHistorySql(userId, groupHistoryNo);
        Query1.Close();
        // The extra column brings the unformatted time for the rounding below. It adds no
        // placeholder, so the parameters still fit.
        Query1.SQL = s.Select + ", a.ResultTime AS ResultMs" + s.FromOrder;
        std::vector<std::optional<std::string>> p(s.Params.begin(), s.Params.end());
        Query1.SetParams(p);
        Query1.Open();
        ListRehabiliHist->clear();
        for (Query1.First(); !Query1.Eof(); Query1.Next()) {
            std::string count = Query1.FieldByName("CountName").AsString();
            // CountName3 stands in only when the name is empty and the training uses a count. The
            // test for zero questions comes after this, so it blanks either source.
            if (count.empty() && Query1.FieldByName("CountFlg").AsBoolean())
                count = Query1.FieldByName("CountName3").AsString();
            if (count == "0問") count.clear();
            QString score, time;
            // Score and time stay blank, rather than 0, for a training whose flags say they are
            // not measured.
            if (Query1.FieldByName("ResultMarkFlg").AsBoolean())
                score = Q(Query1.FieldByName("ResultMark").AsString());
            if (Query1.FieldByName("ResultTimeFlg").AsBoolean()) {
                char buf[32];
                // Rounds to tenths of a second before printing: 12345 becomes 123.45, then 123,
                // then 12.3. Rounding first sends halves up, as 12350 gives 12.4, where printing
                // 12.35 directly would depend on its binary form.
                std::snprintf(buf, sizeof buf, "%.1f秒",
                              std::round(Query1.FieldByName("ResultMs").AsFloat() / 100.0) / 10.0);
                time = Q(buf);
            }
            AddRow(ListRehabiliHist,
                   {Q(Query1.FieldByName("TrainingName").AsString()),
                    Q(Query1.FieldByName("Kind1Name").AsString() + " " +
                      Query1.FieldByName("Kind2Name").AsString()),
                    Q(Query1.FieldByName("LevelName").AsString()),
                    Q(Query1.FieldByName("SpeedName").AsString()), Q(count), score, time},
                   QVariant());
        }
        Query1.Close();
        // Whole seconds are split by integer division, so 125 reads as 2 分 5 秒. IS FALSE holds
        // only for a stored false; a NULL in Completed does not count as cut short.
        Query1.SQL =
            "SELECT TrainingDate, Comment, (TrainingSecond / 60) || ' 分 ' || (TrainingSecond % "
            "60) || ' 秒' AS "
            "TrainingMin, CASE WHEN Completed IS FALSE THEN 1 ELSE 0 END AS CutShort "
            "FROM tbl_TrainingGroupHistory WHERE UserID = CAST(? AS integer) AND "
            "GroupHistoryNo = CAST(? AS integer)";
        Query1.SetParams({userId, groupHistoryNo});
        Query1.Open();
        if (Query1.IsEmpty()) return;
        // Keeps NULL apart from an empty text: no value for NULL, an empty string for a stored
        // empty comment.
        StoredComment.reset();
        if (!Query1.FieldByName("Comment").IsNull())
            StoredComment = Query1.FieldByName("Comment").AsString();
        // Seven fields are asked for because the labels read indexes 1 to 3 for the start and 4 to
        // 6 for the end. Without a record both labels stay blank.
        MarkedComment m =
            SplitMarkedComment(Query1.FieldByName("Comment").AsString(), kTeachTimeMarker, 7);
        LabelStartTime->clear();
        LabelStopTime->clear();
        if (!m.Record.empty()) {
            // The line is kept as it was found, not rebuilt from its fields, for the next save.
            TeachTimeLine = m.RecordLine;
            LabelStartTime->setText(Q(m.Record[1] + ":" + m.Record[2] + ":" + m.Record[3]));
            LabelStopTime->setText(Q(m.Record[4] + ":" + m.Record[5] + ":" + m.Record[6]));
        }
        // The session's own date, as stored: a text that is no date is shown, cut to the label
        // with the whole of it in the tooltip.
        const std::string date = Query1.FieldByName("TrainingDate").AsString();
        const QString shown = Q(ShownDate(date));
        LabelDate->setText(
            LabelDate->fontMetrics().elidedText(shown, Qt::ElideRight, LabelDate->width()));
        // Only a text that is neither empty nor a proper date gets the tooltip.
        LabelDate->setToolTip(IsStoredDate(date) || date.empty() ? QString() : StoredDateTip(date));
        LabelTime->setText(Q(Query1.FieldByName("TrainingMin").AsString()));
        LabelCutShort->setVisible(Query1.FieldByName("CutShort").AsInteger() == 1);
        QStringList lines;
        for (auto& l : m.Lines) lines << Q(l);
        // The memo gets only the lines outside the time record, joined by plain newlines; saving
        // joins them with CR LF.
        MemoComment->setPlainText(lines.join(QLatin1Char('\n')));
        Query1.Close();
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TDlgRehaHistDetail::ButtonCommentUpdClick() {
    // Refused before anything is asked or stored; the typed comment stays.
    if (!Msg().CheckCp932({{"評価コメント", S(MemoComment->toPlainText())}})) return;
    if (AskToStore(this, "Q012") != mrYes) return;
    std::vector<std::string> lines = MemoLines(S(MemoComment->toPlainText()));
    // The times shown above are read from this line in the comment, so leaving it out would lose
    // them with the first save.
    if (!TeachTimeLine.empty()) lines.push_back(TeachTimeLine);
    // An unedited memo writes back the stored value itself, since splitting and joining could
    // change line ends or turn NULL into an empty text.
    const std::optional<std::string> comment =
        platform::EditedByUser(MemoComment) ? JoinLinesCrLf(lines) : StoredComment;
    try {
        RunInTransaction(DataModuleDB->Database, [&] {
            Query1.Close();
            Query1.SQL =
                "UPDATE tbl_TrainingGroupHistory SET Comment = ? WHERE UserID = CAST(? AS integer) "
                "AND "
                "GroupHistoryNo = CAST(? AS integer)";
            Query1.SetParams({comment, UserID, GroupHistoryNo});
            // Exactly one row must change. Otherwise the exception leaves the transaction, the
            // success message is skipped and the error is shown.
            if (Query1.ExecSQL() != 1) throw EDatabaseError("the guided training is gone");
        });
        Msg().ShowMsg("I011");
    } catch (...) {
        ShowErrorFor(std::current_exception());
    }
}

void TDlgRehaHistDetail::ShowOtherPerson(const QString& person) {
    ShowBesideTitle(GroupBox1, LabelOtherPerson, person);
}

}  // namespace manager
