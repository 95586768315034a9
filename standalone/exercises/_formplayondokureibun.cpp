#include "standalone/exercises/_formplayondokureibun.h"

#include <cerrno>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/content/Textlines.h"
#include "platform/Cp932.h"
#include "platform/FileLayer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "standalone/Dbmain.h"
#include "standalone/Screentable.h"

namespace holm {

namespace {

// The older positions file the reading store reads (its name is the store's);
// no program writes it, so it is the person's, never reinstalled.
constexpr const char* PositionsFile = "./reibun.ini";

// 0 when the file is not there or reads as text; else why not.
int PositionsFileProblem() {
    std::string bytes;
    int error = 0;
    if (!platform::ReadWholeFile(PositionsFile, platform::FileKind::Content, bytes, &error))
        return error == ENOENT ? 0 : (error != 0 ? error : EIO);
    std::string line;
    for (const std::string& raw : client::SplitLines(bytes))
        if (!platform::TryFromCp932(raw, line)) return kNotCp932Text;
    return 0;
}

}  // namespace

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
    TellPositionsProblem();
}

void TFormPlayOndokuReibun::TellPositionsProblem() {
    CDBMain* const main = TFormBase::Store;
    if (!main || main->PositionsFileTold) return;
    const int error = PositionsFileProblem();
    if (error == 0) return;
    main->PositionsFileTold = true;
    const FileProblem p = DescribeFileProblem(PositionsFile, error, FileUse::Read);
    const QString did =
        error == kNotCp932Text
            ? QStringLiteral("読めない行に覚えてある文字の大きさとページは使いません。")
            : QStringLiteral("覚えてある文字の大きさとページは使わずに表示します。");
    platform::ShowMessageBox(
        MessageParent,
        QStringLiteral("%1\n%2\n\n理由：%3\n対処：%4")
            .arg(QString::fromStdString(p.What), did, QString::fromStdString(p.Reason),
                 QString::fromStdString(p.Remedy)),
        QStringLiteral("ソルネ"), platform::MsgIcon::Warning);
}

}  // namespace holm
