#pragma once
// Reading books on the client, and the base of reading aloud: the list of the
// training's texts, the chosen size kept for the patient, bookmarks in the
// reading mode; only reading aloud saves that it was done.
#include "exercises/_formbaseplay.h"
#include "exercises/pages/Reibunpages.h"

class QCloseEvent;

namespace client {

class TFormPlayDokusyo : public TFormBasePlay, public exercises::TReibunPages {
    Q_OBJECT
public:
    explicit TFormPlayDokusyo(QWidget* owner);
    static void Register();

    void Command(int command) override;
    void LabelButtonBunTitleClick();
    void LabelButtonExitClick();

    bool Started = false;
    bool OnTextPage = false;

protected:
    // The mode comes from the form's name, as the derived form gives it.
    TFormPlayDokusyo(QWidget* owner, const QString& name);
    void BeginPlay() override;
    void NextQuestion() override { ShowPageState(); }
    void closeEvent(QCloseEvent* e) override;

private:
    void Build(const QString& name);
    // The list after the explanation of a training menu's item; when no text
    // of the copy opens, the item is left with a message and the menu goes on.
    void ShowTextListOfItem();
};

}  // namespace client
