#pragma once
// Reading texts aloud (mode 1) and reading books (mode 2) on the stand-alone
// trainer: the shared reading pages over the index of the mode's own folder;
// the text size is remembered, nothing else is kept.
#include "exercises/pages/Reibunpages.h"
#include "standalone/Fileproblem.h"
#include "standalone/_formbaseplay.h"

namespace holm {

class TFormPlayOndokuReibun : public TFormBasePlay, public exercises::TReibunPages {
    Q_OBJECT
public:
    explicit TFormPlayOndokuReibun(QWidget* owner);
    static void Register();

    // 1 文章の音読, 2 文章の読書.
    void SetMode(int mode);
    // The host owns the index.
    void SetContentStore(client::CDBOndokuReibun* store);
    void AttachStore(CDBMain* store) override;
    void BeginPlay() override;

    int HostMode = 1;

private:
    // Why the chosen text did not open: its file, the reason, what to do.
    FileProblem TextProblem() const;
    // The positions file the pages read for an opened text: one that is there
    // and cannot be used is told once a start (none at all is no fault).
    void TellPositionsProblem();
};

}  // namespace holm
