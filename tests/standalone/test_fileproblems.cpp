// Every file HOLM reads, writes or deletes that it cannot use is told with
// the file, the reason and what to do; results that cannot be read are never
// shown as none.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "platform/FileLayer.h"
#include "platform/SafeFolder.h"
#include "standalone/Fileproblem.h"
#include "standalone/_formbaseplay.h"
#include "standalone/_formseiseki.h"

using namespace holm;
namespace fs = std::filesystem;

namespace {

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

QString Full(const std::string& relative) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(relative)));
}

class PlayProbe : public TFormBasePlay {
public:
    using TFormBasePlay::SaveResult;
    using TFormBasePlay::TFormBasePlay;
};

}  // namespace

// Over every errno the system has: a reason and a remedy in Japanese, the
// file named, and "reinstall" only for a content file that is missing or
// damaged: the person's data is not part of the installation.
TEST(FileProblemTexts, EveryReasonNamesTheFileAndReinstallsOnlyMissingContent) {
    const std::string path = "/home/carer/holm/data/999999/US999999.dat";
    // The file layer's own refusals beside every errno: none of them is an unexpected error.
    const std::vector<int> layer = {platform::kNotRegularFileError, platform::kNotOwnFileError,
                                    platform::kTooLargeError, platform::kIncompleteFileError,
                                    platform::kUnsafeFolderError};
    const std::vector<int> inPart = {kLastRecordCut, kNotRuns, kProfileRepaired, kProfileCut};
    std::vector<int> errors = {kNoUserYet, kContentDamaged, kNotCp932Text, platform::kNotAnyText,
                               platform::kNotCp932Char};
    errors.insert(errors.end(), inPart.begin(), inPart.end());
    errors.insert(errors.end(), layer.begin(), layer.end());
    for (int e = 1; e < 134; ++e) errors.push_back(e);
    for (const int e : errors)
        for (const FileUse use : {FileUse::Read, FileUse::Write, FileUse::Delete})
            for (const FileOwner whose : {FileOwner::Data, FileOwner::Program}) {
                SCOPED_TRACE(testing::Message() << "errno " << e << " use " << static_cast<int>(use)
                                                << " owner " << static_cast<int>(whose));
                const FileProblem p = DescribeFileProblem(path, e, use, whose);
                EXPECT_TRUE(Has(p.What, ("「" + path + "」").c_str()));
                EXPECT_FALSE(p.Reason.empty());
                EXPECT_FALSE(p.Remedy.empty());
                const QString text = QString::fromStdString(p.Text());
                // Japanese throughout, the system's words only beside ours
                EXPECT_TRUE(text.contains(QStringLiteral("理由：")));
                EXPECT_TRUE(text.contains(QStringLiteral("対処：")));
                const bool reinstall =
                    whose == FileOwner::Program && (e == ENOENT || e == kContentDamaged);
                EXPECT_EQ(Has(p.Text(), "再インストール"), reinstall) << p.Text();
                if (std::find(layer.begin(), layer.end(), e) != layer.end() ||
                    std::find(inPart.begin(), inPart.end(), e) != inPart.end()) {
                    EXPECT_FALSE(Has(p.Reason, "予期しない")) << p.Text();
                }
                // Read in part is not "not read": the rest is in use.
                if (use == FileUse::Read) {
                    EXPECT_EQ(Has(p.What, "の一部を"),
                              std::find(inPart.begin(), inPart.end(), e) != inPart.end())
                        << p.What;
                }
            }
    // The ones a person meets, with what to do.
    EXPECT_TRUE(Has(DescribeFileProblem(path, EISDIR, FileUse::Read).Text(), "フォルダー"));
    EXPECT_TRUE(Has(DescribeFileProblem(path, EISDIR, FileUse::Read).Remedy, "削除"));
    EXPECT_TRUE(Has(DescribeFileProblem(path, EACCES, FileUse::Read).Remedy, "持ち主"));
    EXPECT_TRUE(Has(DescribeFileProblem(path, EACCES, FileUse::Delete).Remedy, "フォルダー"));

    // A folder every account may write into: the folder is named, and why.
    const std::string open = testing::TempDir() + "holm-open-" + std::to_string(getpid());
    fs::create_directories(open);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const FileProblem unsafe =
        DescribeFileProblem(open + "/US999999.dat", platform::kUnsafeFolderError, FileUse::Write);
    EXPECT_TRUE(Has(unsafe.Reason, ("「" + FullPath(open) + "」").c_str())) << unsafe.Text();
    EXPECT_TRUE(Has(unsafe.Reason, "アカウント")) << unsafe.Text();
    EXPECT_TRUE(Has(unsafe.Remedy, "このアカウントだけ")) << unsafe.Text();
    fs::remove_all(open);
}

// A folder in the place of any file HOLM opens at its start (its profile
// and every content file, as the program lists them) stops it with one box
// naming that file and the reason; a missing content file is the one case
// for reinstalling.
TEST_F(HostTest, EveryStartFileInTroubleIsToldWithItsReason) {
    Start();
    ASSERT_TRUE(host->Started());
    ASSERT_FALSE(host->StartFailed());
    std::vector<std::pair<std::string, FileOwner>> files = {
        {host->DBMain.User.UserFilePath, FileOwner::Data}};
    for (const std::string& f : CDBMain::ContentFiles()) files.push_back({f, FileOwner::Program});
    host.reset();
    ASSERT_GT(files.size(), 10u);
    for (const auto& [file, whose] : files) {
        for (const bool folder : {true, false}) {
            if (!folder && whose == FileOwner::Data) continue;  // a missing profile is made anew
            SCOPED_TRACE(file + (folder ? " (a folder)" : " (missing)"));
            const std::string kept = file + ".kept";
            fs::rename(file, kept);
            if (folder) fs::create_directories(file + "/inside");
            boxes.Clear();
            Start();
            EXPECT_TRUE(host->StartFailed());
            ASSERT_EQ(boxes.Count(), 1u) << "one box for the one cause";
            const QString text = boxes.Last().text;
            EXPECT_TRUE(text.contains(QStringLiteral("「%1」").arg(Full(file))))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("理由：")));
            EXPECT_EQ(text.contains(QStringLiteral("再インストール")), !folder)
                << text.toStdString();
            if (folder) {
                EXPECT_TRUE(text.contains(QStringLiteral("同じ名前のフォルダー")))
                    << text.toStdString();
            }
            host.reset();
            fs::remove_all(file);
            fs::rename(kept, file);
        }
    }
}

// The results file of every training that cannot be read: told with the file
// and the reason when the training is chosen, and its list says so instead of
// showing no results.
TEST_F(HostTest, AnUnreadableResultsFileIsToldAndNeverShownAsNone) {
    Start();
    host->Command(2);
    auto* s = Current<TFormSeiseki>();
    ASSERT_NE(s, nullptr);
    for (int i = 0; i < 14; ++i) {
        const uint16_t id = static_cast<uint16_t>(s->LabelButtonMenu[i]->Tag);
        SCOPED_TRACE(id);
        const std::string file = host->DBMain.User.ResultFilePath(id);
        ASSERT_EQ(host->DBMain.User.AddResult(id, 0, 0, 0, 0, 0, 0), 0);
        fs::remove(file);
        fs::create_directories(file);
        boxes.Clear();
        Click(s->LabelButtonTrainingName);
        Click(s->LabelButtonMenu[i]);
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.Last().text.contains(Full(file))) << boxes.Last().text.toStdString();
        EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("同じ名前のフォルダー")));
        EXPECT_NE(s->PanelPageNo->Caption(), QStringLiteral("0 ／ 0"));
        EXPECT_TRUE(s->LabelReadError->isVisible());
        EXPECT_TRUE(s->LabelReadError->text().contains(QStringLiteral("読み込めませんでした")));
        fs::remove_all(file);
        Click(s->LabelButtonTrainingName);
        Click(s->LabelButtonMenu[i]);
        EXPECT_FALSE(s->LabelReadError->isVisible());
        EXPECT_EQ(s->PanelPageNo->Caption(), QStringLiteral("0 ／ 0"));
    }
}

// 全消去 deletes what it can and names every file it could not delete, of
// every training, not only the one on screen; the list shows what remains.
TEST_F(HostTest, DeletingAllNamesEveryFileThatStayed) {
    Start();
    std::vector<std::string> stuck;
    for (const TrainingBlockTemplate& t : TrainingBlockTemplates) {
        ASSERT_EQ(host->DBMain.User.AddResult(t.TrainingID, 0, 0, 0, 0, 0, 0), 0);
        if (t.TrainingID % 2 == 0) {
            // a folder in its place is never deleted as if it were the results
            const std::string file = host->DBMain.User.ResultFilePath(t.TrainingID);
            fs::remove(file);
            fs::create_directories(file + "/inside");
            stuck.push_back(file);
        }
    }
    host->Command(2);
    auto* s = Current<TFormSeiseki>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->TrainingID, 1);
    boxes.Clear();
    boxes.QueueAnswer(platform::MsgResult::Yes);
    Click(s->LabelButtonDelete);
    ASSERT_EQ(boxes.Count(), 2u);
    const QString text = boxes.Last().text;
    for (const TrainingBlockTemplate& t : TrainingBlockTemplates) {
        const std::string file = host->DBMain.User.ResultFilePath(t.TrainingID);
        const bool left = std::find(stuck.begin(), stuck.end(), file) != stuck.end();
        EXPECT_EQ(text.contains(Full(file)), left) << file;
        EXPECT_EQ(fs::exists(file), left) << file;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("%1 件").arg(stuck.size())));
    EXPECT_TRUE(text.contains(QStringLiteral("対処：")));
    EXPECT_EQ(s->ListViewSeiseki->topLevelItemCount(), 0);
    // A training whose file stayed shows that it stayed.
    Click(s->LabelButtonTrainingName);
    Click(s->LabelButtonMenu[2]);  // 計算（暗算三択）, TrainingID 4
    EXPECT_TRUE(s->LabelReadError->isVisible());
}

// A results file that cannot be written: the question to try again names the
// file and the reason.
TEST_F(HostTest, ASaveThatFailsNamesTheFileAndTheReason) {
    Start();
    const std::string file = host->DBMain.User.ResultFilePath(1);
    fs::create_directories(file);
    PlayProbe play(host.get());
    play.AttachStore(&host->DBMain);
    boxes.QueueAnswer(platform::MsgResult::No);
    EXPECT_EQ(play.SaveResult(1, 0, 1000, 0, 0, 0), EISDIR);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().text.contains(Full(file))) << boxes.Last().text.toStdString();
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("同じ名前のフォルダー")));
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("もう一度保存しますか？")));
}

// Every box for a file HOLM could read only in part, or read and replaced,
// names the file by its full path, says what HOLM did and carries the reason
// and what to do; none of them asks for reinstalling (the file is there).
TEST_F(HostTest, EveryBoxForADamagedFileCarriesTheReasonAndWhatToDo) {
    const std::string results = "data/999999/SE999999_0001.dat";
    const struct {
        const char* name;
        std::string file;
        std::function<void()> damage;  // before the start
        std::function<void()> visit;   // after it, to the screen that reads the file
        const char* did;               // what HOLM did about it
    } cases[] = {
        {"a profile repaired", "data/999999/US999999.dat",
         [] {
             WriteAll("data/999999/US999999.dat",
                      ReadAll("data/999999/US999999.dat").substr(0, 1500));
         },
         nullptr, "新しいファイルを作りました"},
        {"content replaced by the built-in data", "sysdata/kotowaza.txt",
         [] { WriteAll("sysdata/kotowaza.txt", "\x81\r\n"); }, nullptr,
         "組み込みのデータを使います"},
        {"a reading list not Shift_JIS", "sysdata/dokusyo/index.txt",
         [] { WriteAll("sysdata/dokusyo/index.txt", "title1\x81\r\n\r\n1.txt\r\n\r\n"); }, nullptr,
         "文章を選べません"},
        {"records that are no run", results,
         [&] { WriteAll(results, ReadAll(results) + std::string(32, '\x7f')); },
         [this] { host->Command(2); }, "表示しています"},
        {"a last record cut", results,
         [&] { WriteAll(results, ReadAll(results) + std::string(20, '\x01')); },
         [this] { host->Command(2); }, "表示しています"},
    };
    // A first run leaves the profile and one result of クリック１２３.
    Start();
    ASSERT_EQ(host->DBMain.User.AddResult(1, 0, 1000, 0, 0, 0, 0), 0);
    host.reset();
    const std::string keptDir = dir.path() + "/../kept-" + std::to_string(getpid());
    fs::remove_all(keptDir);
    fs::copy(".", keptDir, fs::copy_options::recursive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        fs::copy(keptDir, ".", fs::copy_options::recursive);
        c.damage();
        boxes.Clear();
        Start();
        ASSERT_FALSE(host->StartFailed());
        if (c.visit) c.visit();
        ASSERT_EQ(boxes.Count(), 1u);
        const QString told = boxes.Last().text;
        EXPECT_TRUE(told.contains(QStringLiteral("「%1」").arg(Full(c.file))))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.did))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("\n理由：")) ||
                    told.contains(QStringLiteral("\n　理由：")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("\n対処："))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("再インストール"))) << told.toStdString();
        host.reset();
    }
    fs::remove_all(keptDir);
}
