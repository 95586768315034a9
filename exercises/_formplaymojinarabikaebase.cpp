/*
 * Holds what the two forms of the word puzzle share, with the mode, training key and caption
 * passed in by the derived constructor. BeginPlay brings the conditions into range, lays out the
 * letter slots and starts Run with the word list for that length. Run ends in RunFinished, which
 * stores the right answers and shows the result.
 */
#include "exercises/_formplaymojinarabikaebase.h"

#include "client/Dbmain.h"
#include "client/components/Panel.h"

namespace client {

using exercises::CMojiNarabikaeGame;

TFormPlayMojiNarabikaeBase::TFormPlayMojiNarabikaeBase(QWidget* owner, Mode mode, const char* key,
                                                       const QString& caption)
    : TFormBasePlay(owner), Run(&Random, this, &Stopwatch) {
    SetCaption(caption);
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run);
    SetPageMode(mode);
    Run.OnFinished = [this] { RunFinished(); };
    SetExplainPicture(QStringLiteral(":/exercises/words/mojinarabikae.png"));
    SetTraining(key);
}

QString TFormPlayMojiNarabikaeBase::ParamKindName(int kind) {
    if (kind == 3) return QStringLiteral("文字数");
    return TFormBasePlay::ParamKindName(kind);
}

QString TFormPlayMojiNarabikaeBase::ParamValueText(int kind) {
    if (kind == 3) return CMojiNarabikaeGame::LevelName(Conditions.Level);
    return TFormBasePlay::ParamValueText(kind);
}

void TFormPlayMojiNarabikaeBase::BeginPlay() {
    // A menu item may carry a level or speed outside the range: the nearest one plays.
    Conditions.Level = CMojiNarabikaeGame::ClampLevel(Conditions.Level);
    // Speed matters in the High mode alone; in the other mode the stored value is left as it is.
    if (PageMode() == Mode::High)
        Conditions.Speed = CMojiNarabikaeGame::ClampSpeed(Conditions.Speed);
    SetTitle(QStringLiteral("%1　　[%2]")
                 .arg(Caption(), CMojiNarabikaeGame::LevelName(Conditions.Level)));
    LayoutSlots(Conditions.Level);
    Playing = true;
    const int letters = CMojiNarabikaeGame::Letters(Conditions.Level);
    // The lists are ordered by word length from MinLetters up, so the shortest words are at index
    // 0 and words one letter longer at index 1. Level must be clamped before this, as the index
    // follows from it. Without DBMain Run gets a null list.
    const std::vector<std::string>* words =
        DBMain ? &DBMain->MojiNarabikae
                      .Words[static_cast<size_t>(letters - CMojiNarabikaeGame::MinLetters)]
               : nullptr;
    Run.Begin(PageMode(), Conditions.Level, Conditions.Speed, Conditions.Count, words);
}

void TFormPlayMojiNarabikaeBase::RunFinished() {
    Playing = false;
    Result.ResultAnswer = Run.Right();
    ShowResult(false);
}

}  // namespace client
