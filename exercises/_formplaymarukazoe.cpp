/*
 * Connects the circle-counting run to the client's pages. BeginPlay starts Run with level, speed
 * and count; Run then asks for a pause through OnPause, which starts the base's question wait, and
 * NextQuestion has it ask again. When the run ends, its right answers go into Result before the
 * result page is shown.
 */
#include "exercises/_formplaymarukazoe.h"

#include "client/Dbforminfo.h"
#include "client/components/Panel.h"
#include "exercises/Countingparts.h"

namespace client {

TFormPlayMaruKazoe::TFormPlayMaruKazoe(QWidget* owner) : TFormBasePlay(owner), Run(&Random, this) {
    counting::InitCountingResources();
    setObjectName(QStringLiteral("FormPlayMaruKazoe"));
    SetCaption(QStringLiteral("【丸を数える】 トレーニング"));
    BuildPages(this, PanelPageInput, PanelPagePlay, PageColor, &Run, 304);
    Run.OnPause = [this] { StartQuestionWait(); };
    Run.OnFinished = [this] {
        Result.ResultAnswer = Run.Right();
        ShowResult(false);
    };
    SetExplainPicture(QStringLiteral(":/exercises/counting/marukazoe.png"));
    SetTraining("MaruKazoe");
}

void TFormPlayMaruKazoe::Register() {
    RegisterScreen(QStringLiteral("PlayMaruKazoe"),
                   [](QWidget* owner) { return new TFormPlayMaruKazoe(owner); });
}

void TFormPlayMaruKazoe::LoadInputPage() { ShowChoices(Conditions.Level, Conditions.Speed); }

void TFormPlayMaruKazoe::SaveInputPage() {
    Conditions.Level = ReadLevel(Conditions.Level);
    Conditions.Speed = ReadSpeed(Conditions.Speed);
}

void TFormPlayMaruKazoe::BeginPlay() {
    // The %s of asprintf expects UTF-8, hence the conversion; the temporary bytes live until the
    // call is over.
    SetTitle(QString::asprintf("%s　　[レベル%d, 速度%d]", Caption().toUtf8().constData(),
                               Conditions.Level, Conditions.Speed));
    Result.ResultAnswer = 0;
    Progress = 0;
    Playing = true;
    Run.Begin(Conditions.Level, Conditions.Speed, Conditions.Count);
}

// Events that AnswerEvent takes as answers stop here; the rest go on to the base class.
bool TFormPlayMaruKazoe::eventFilter(QObject* watched, QEvent* event) {
    if (AnswerEvent(watched, event)) return true;
    return TFormBasePlay::eventFilter(watched, event);
}

}  // namespace client
