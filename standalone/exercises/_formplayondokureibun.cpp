#include "standalone/exercises/_formplayondokureibun.h"

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/Paths.h"
#include "standalone/Dbmain.h"
#include "standalone/Screentable.h"

namespace holm {

TFormPlayOndokuReibun::TFormPlayOndokuReibun(QWidget* owner) : TFormBasePlay(owner) {
    setObjectName(QStringLiteral("FormPlayOndokuReibun"));
    BuildPages(this, PanelInput, PanelPlay, PlayColor, 0);
    MessageParent = this;
    LabelButtonStart->hide();
    // The trainer keeps no bookmarks.
    LabelButtonSave->hide();
    UsePlayMode("OndokuReibun", {{PlayField::Kind, &SizeSelect, 1, 3, 2}});
    StoreSize = [this](int) { StorePlayMode(); };
    OnTextChosen = [this] { LabelButtonStartClick(); };
    TextNotOpenedText = [this](int) { return QString::fromStdString(TextProblem().Text()); };
    SetMode(1);
}

void TFormPlayOndokuReibun::Register() {
    RegisterScreen(SK_ONDOKU_REIBUN, [](QWidget* o) {
        auto* s = new TFormPlayOndokuReibun(o);
        s->SetMode(1);
        return s;
    });
    RegisterScreen(SK_DOKUSYO, [](QWidget* o) {
        auto* s = new TFormPlayOndokuReibun(o);
        s->SetMode(2);
        return s;
    });
}

void TFormPlayOndokuReibun::SetMode(int mode) {
    HostMode = mode == 2 ? 2 : 1;
    ArrangeForMode(HostMode == 1 ? 0 : 1);
    LabelButtonPageSet->setVisible(HostMode == 2);
    SetStore(TReibunPages::Store);
}

void TFormPlayOndokuReibun::AttachStore(CDBMain* store) {
    TFormBasePlay::AttachStore(store);
    if (store) SetContentStore(HostMode == 1 ? &store->Reibun : &store->Dokusyo);
}

void TFormPlayOndokuReibun::SetContentStore(client::CDBOndokuReibun* store) { SetStore(store); }

FileProblem TFormPlayOndokuReibun::TextProblem() const {
    const client::CDBOndokuReibun* store = TReibunPages::Store;
    const std::string name = store ? store->EntryFileName(CurrentText) : std::string();
    // A name that cannot be a file of the folder: the list itself is wrong.
    if (!store || !platform::IsPlainFileName(name))
        return DescribeFileProblem(store ? store->IndexPath : std::string(), kContentDamaged,
                                   FileUse::Read, FileOwner::Program);
    const std::string path = store->Directory + name;
    const int error = ReadProblem(path);
    // It reads, so what it holds is not text the screen can show.
    return DescribeFileProblem(path, error != 0 ? error : kNotCp932Text, FileUse::Read,
                               FileOwner::Program);
}

void TFormPlayOndokuReibun::BeginPlay() {
    if (!OpenText()) {
        ShowInputPanel();
        return;
    }
    // The host's button leads back to this screen's list while a text is open.
    SetFunctionButton(0, HostMode == 1 ? HC_REIBUN_LIST : HC_DOKUSYO_LIST, QStringLiteral("戻る"));
}

}  // namespace holm
