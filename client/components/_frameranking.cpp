#include "client/components/_frameranking.h"

#include <cstdio>

#include "client/components/Panel.h"
#include "client/components/_framebase.h"
#include "platform/Colors.h"

namespace client {

namespace {

constexpr int TitleHeight = 36;
constexpr int HeaderHeight = 30;
constexpr int RowHeight = 32;
constexpr uint32_t TitleColor = 12288;
const char* const kTitle = "過去ランキング";

TPanel* MakeCell(CFullSizeLayout& layout, QWidget* parent, const QString& name,
                 const QString& caption, int x, int y, int w, int h, uint32_t color, int px) {
    auto* p = new TPanel(parent, name);
    layout.Add(p, QRect(x, y, w, h), px);
    p->setGeometry(x, y, w, h);
    p->SetColor(color);
    p->SetFontColor(platform::clWhite);
    p->SetBevel(TPanel::bvRaised, 1);
    p->setFont(FrameFont(px));
    p->SetCaption(caption);
    return p;
}

QString Format(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return QString::fromUtf8(buf);
}

}  // namespace

TFrameRanking::TFrameRanking(QWidget* owner, const QString& name) : QWidget(owner) {
    setObjectName(name.isEmpty() ? QStringLiteral("FrameRanking") : name);
    resize(682, 226);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    layout_.SetSize(size(), size());
    PanelRankTitle = MakeCell(layout_, this, QStringLiteral("PanelRankTitle"),
                              QString::fromUtf8(kTitle), 0, 0, 682, TitleHeight, TitleColor, 28);

    struct Column {
        const char* prefix;
        const char* header;
        int width;
        TPanel** cells;
    } columns[] = {
        {"PanelRankNo", "順位", 80, PanelRankNo},
        {"PanelRankTensuu", "点数", 130, PanelRankTensuu},
        {"PanelRankTimeMS", "消費時間", 170, PanelRankTimeMS},
        {"PanelRankDate", "日付", 170, PanelRankDate},
        {"PanelRankTime", "時刻", 132, PanelRankTime},
    };
    int x = 0;
    for (const Column& c : columns) {
        const QString prefix = QString::fromLatin1(c.prefix);
        MakeCell(layout_, this, prefix + QStringLiteral("Header"), QString::fromUtf8(c.header), x,
                 TitleHeight, c.width, HeaderHeight, 8224125, 24);
        for (int i = 0; i < 5; ++i)
            c.cells[i] = MakeCell(layout_, this, prefix + QString::number(i + 1), QString(), x,
                                  TitleHeight + HeaderHeight + i * RowHeight, c.width, RowHeight,
                                  OtherRowColor, 24);
        x += c.width;
    }
    for (int i = 0; i < 5; ++i) PanelRankNo[i]->SetCaption(QString::number(i + 1));
}

void TFrameRanking::ShowNotSaved() {
    PanelRankTitle->SetColor(CurrentRowColor);
    PanelRankTitle->SetCaption(QStringLiteral("今回の結果は保存できず、ランキングにありません"));
}

void TFrameRanking::ShowKept() {
    PanelRankTitle->SetColor(CurrentRowColor);
    PanelRankTitle->SetCaption(QStringLiteral("結果は預かり中で、まだランキングにありません"));
}

void TFrameRanking::ShowRanking(int count, const RankingRow rows[5], const PlayResult& current,
                                bool showScore, bool showTime) {
    PanelRankTitle->SetColor(TitleColor);
    PanelRankTitle->SetCaption(QString::fromUtf8(kTitle));
    for (int i = 0; i < 5; ++i) {
        bool isCurrent = false;
        if (i < count) {
            const RankingRow& r = rows[i];
            const int mark = static_cast<int>(r.ResultMark);
            isCurrent =
                r.TrainingDate == current.TrainingDate && r.TrainingTime == current.TrainingTime &&
                r.ResultTime == current.ResultTime && mark == static_cast<int>(current.ResultMark);
            PanelRankTensuu[i]->SetCaption(showScore ? QString::number(mark)
                                                     : QStringLiteral("---"));
            PanelRankTimeMS[i]->SetCaption(showTime ? Format("%.1f 秒", r.ResultTime / 1000.0)
                                                    : QStringLiteral("---"));
            const int d = r.TrainingDate;
            PanelRankDate[i]->SetCaption(
                QString::asprintf("%04d/%02d/%02d", d / 10000, d / 100 % 100, d % 100));
            const int t = r.TrainingTime;
            PanelRankTime[i]->SetCaption(
                QString::asprintf("%02d:%02d:%02d", t / 10000, t / 100 % 100, t % 100));
        } else {
            PanelRankTensuu[i]->SetCaption(QString());
            PanelRankTimeMS[i]->SetCaption(QString());
            PanelRankDate[i]->SetCaption(QString());
            PanelRankTime[i]->SetCaption(QString());
        }
        const uint32_t color = isCurrent ? CurrentRowColor : OtherRowColor;
        for (TPanel* p : {PanelRankNo[i], PanelRankTensuu[i], PanelRankTimeMS[i], PanelRankDate[i],
                          PanelRankTime[i]})
            p->SetColor(color);
    }
}

}  // namespace client
