// Every file HOLM opens, at its start and while it runs, as the program
// itself opens them (watched, not listed here): missing, a folder in its
// place, unreadable or damaged, each is told with the file, and the reason and
// what to do, or, for the person's own data that is not there yet, not at all.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "HostFixture.h"
#include "WithoutReadOverride.h"
#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "exercises/pages/Reibunpages.h"
#include "platform/Cp932.h"
#include "standalone/Dbplaymode.h"
#include "standalone/_formseiseki.h"

using namespace holm;
namespace fs = std::filesystem;

namespace {

enum class Trouble { Missing, Folder, Unreadable, Damaged };

std::string Name(Trouble t) {
    switch (t) {
        case Trouble::Missing:
            return "Missing";
        case Trouble::Folder:
            return "Folder";
        case Trouble::Unreadable:
            return "Unreadable";
        case Trouble::Damaged:
            return "Damaged";
    }
    return {};
}

QString Full(const std::string& relative) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdString(relative)));
}

// The files opened in every folder of the working tree while it watches.
class OpenWatch {
public:
    OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& e : fs::recursive_directory_iterator("."))
            if (e.is_directory()) Add(e.path());
        Add(".");
    }
    ~OpenWatch() { close(fd_); }
    bool Ok() const { return fd_ >= 0 && !dirs_.empty(); }

    // The regular files opened since the last call (events are queued before
    // an open returns, so nothing opened so far is missed).
    std::set<std::string> Opened() {
        std::set<std::string> files;
        alignas(inotify_event) char buf[16384];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
                if (ev->len > 0 && !(ev->mask & IN_ISDIR)) {
                    const fs::path file = (fs::path(dirs_[ev->wd]) / ev->name).lexically_normal();
                    files.insert(file.string());
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
            }
        }
        return files;
    }

private:
    void Add(const fs::path& dir) {
        const int wd = inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
        if (wd >= 0) dirs_[wd] = dir.string();
    }
    int fd_;
    std::map<int, std::string> dirs_;
};

class EveryFileHolmOpens : public HostTest, public testing::WithParamInterface<Trouble> {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The bodies the fixture's reading lists name.
        for (const char* dir : {"sysdata/reibun/", "sysdata/dokusyo/"})
            for (const char* body : {"1.txt", "2.txt"})
                WriteAll(std::string(dir) + body, platform::ToCp932("春の風。\r\n"));
        // The older reading positions, which no program writes: read when there.
        WriteAll(kPositions, "[Reibun]\r\n1.txt=2,0\r\n");
    }
    static constexpr const char* kPositions = "reibun.ini";

    // One step of a session: the start, then each screen kind from the
    // screen table with what it reads while it runs (each reading text of
    // its list opened; each training's results chosen).
    void Step(int step) {
        if (step == 0) {
            Start();
            return;
        }
        const int kind = step - 1;
        host->ShowScreen(kind);
        QCoreApplication::sendPostedEvents();
        if (dynamic_cast<exercises::TReibunPages*>(host->CurrentScreen)) {
            // Asked again at each row: a click may have closed the screen it was.
            for (int row = 1;; ++row) {
                auto* pages = dynamic_cast<exercises::TReibunPages*>(host->CurrentScreen);
                if (!pages || row > pages->TextCount) break;
                auto* title = host->CurrentScreen->findChild<client::TLabelButton*>(
                    QStringLiteral("LabelButton%1").arg(row));
                if (!title || !title->isVisible()) continue;
                // An opened text turns the host's button to its way back to the list.
                const int before = host->LabelButtonFunc->Tag;
                Click(title);
                if (host->LabelButtonFunc->Tag != before) Click(host->LabelButtonFunc);
            }
        } else if (auto* s = qobject_cast<TFormSeiseki*>(host->CurrentScreen)) {
            for (client::TLabelButton* training : s->LabelButtonMenu) {
                if (!training || training->Tag <= 0) continue;
                Click(s->LabelButtonTrainingName);
                Click(training);
            }
        }
    }
    static int Steps() { return SK_COUNT + 1; }

    // The whole healthy tree, kept to come back to before each trouble.
    void Keep() {
        for (const auto& e : fs::directory_iterator("."))
            fs::copy(e.path(), fs::path(kept_.path().toStdString()) / e.path().filename(),
                     fs::copy_options::recursive);
    }
    void Restore() {
        for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
        for (const auto& e : fs::directory_iterator(kept_.path().toStdString()))
            fs::copy(e.path(), fs::path(".") / e.path().filename(), fs::copy_options::recursive);
    }

    static void Cause(Trouble t, const std::string& file) {
        switch (t) {
            case Trouble::Missing:
                fs::remove(file);
                break;
            case Trouble::Folder:
                fs::remove(file);
                fs::create_directories(file + "/inside");
                break;
            case Trouble::Unreadable:
                fs::permissions(file, fs::perms::none);
                break;
            case Trouble::Damaged: {
                // Its size kept, every byte one that no text and no record holds.
                const std::string bytes = ReadAll(file);
                WriteAll(file, std::string(bytes.size(), '\xff'));
                break;
            }
        }
    }

    QTemporaryDir kept_;
};

}  // namespace

TEST_P(EveryFileHolmOpens, IsToldWithTheFileTheReasonAndWhatToDo) {
    const Trouble trouble = GetParam();
    ASSERT_TRUE(kept_.isValid());
    // A first run makes the person's folder and a result of every training.
    Start();
    ASSERT_FALSE(host->StartFailed());
    for (const TrainingBlockTemplate& t : TrainingBlockTemplates)
        ASSERT_EQ(host->DBMain.User.AddResult(t.TrainingID, 0, 0, 0, 0, 0, 0), 0);
    const std::string own = fs::path(host->DBMain.User.UserFilePath).parent_path().string();
    host.reset();

    // What a healthy session opens, and at which step it first does.
    std::map<std::string, int> firstOpened;
    {
        OpenWatch watch;
        ASSERT_TRUE(watch.Ok());
        boxes.Clear();
        for (int step = 0; step < Steps(); ++step) {
            Step(step);
            for (const std::string& f : watch.Opened())
                if (fs::is_regular_file(f)) firstOpened.emplace(f, step);
        }
        host.reset();
        EXPECT_EQ(boxes.Count(), 0u) << "a sound installation tells nothing";
    }
    std::set<int> stepsSeen;
    for (const auto& [file, step] : firstOpened) stepsSeen.insert(step);
    // The profile, the content, the reading lists and texts, the results.
    ASSERT_GT(firstOpened.size(), 30u);
    for (const auto& [file, step] : firstOpened) RecordProperty(file, step);
    EXPECT_TRUE(stepsSeen.count(0) && stepsSeen.size() >= 4u) << "opened at the start and later";
    EXPECT_EQ(firstOpened.count(kPositions), 1u) << "read while a text is open";
    Keep();

    for (const auto& [file, step] : firstOpened) {
        SCOPED_TRACE(file + " (" + Name(trouble) + ", first opened at step " +
                     std::to_string(step) + ")");
        Restore();
        const bool ownData =
            fs::path(file).parent_path().lexically_normal() == fs::path(own).lexically_normal();
        // The person's data not there yet, and positions nobody kept, are no fault.
        const bool mayBeAbsent = ownData || file == kPositions;
        Cause(trouble, file);
        boxes.Clear();
        {
            const WithoutReadOverride asAnyAccount;
            ASSERT_TRUE(asAnyAccount.Ok());
            Step(0);
            if (step != 0 && !host->StartFailed()) Step(step);
            host.reset();
        }
        QString told;
        for (const platform::RecordedMessageBox& b : boxes.Boxes())
            if (b.text.contains(QStringLiteral("「%1」").arg(Full(file)))) told = b.text;
        if (trouble == Trouble::Missing && mayBeAbsent) {
            // Not there yet: made anew, no results so far, no positions kept.
            EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            continue;
        }
        if (told.isEmpty()) {
            ADD_FAILURE() << "no box names the file";
            continue;
        }
        if (trouble != Trouble::Damaged) {
            // What to do: the program's own missing file comes back by installing again.
            EXPECT_TRUE(told.contains(QStringLiteral("理由："))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("対処：")) ||
                        told.contains(QStringLiteral("再インストールする必要があります")))
                << told.toStdString();
        }
        if (trouble == Trouble::Folder) {
            EXPECT_TRUE(told.contains(QStringLiteral("同じ名前のフォルダー")));
        }
        if (trouble == Trouble::Unreadable) {
            EXPECT_TRUE(told.contains(QStringLiteral("権限")));
        }
        // The person's data and a text a relative edited do not come back by installing.
        EXPECT_EQ(told.contains(QStringLiteral("再インストール")),
                  trouble == Trouble::Missing && !ownData)
            << told.toStdString();
    }
    Restore();
}

INSTANTIATE_TEST_SUITE_P(Troubles, EveryFileHolmOpens,
                         testing::Values(Trouble::Missing, Trouble::Folder, Trouble::Unreadable,
                                         Trouble::Damaged),
                         [](const testing::TestParamInfo<Trouble>& i) { return Name(i.param); });
