// HOLM's boxes are read at arm's length beside its pages: its large face and
// buttons a finger hits, for every kind of box and for the boxes it shows.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <filesystem>

#include "HostFixture.h"
#include "client/components/Labelbutton.h"
#include "platform/Application.h"
#include "platform/MessageBoxLook.h"
#include "standalone/Winmain.h"
#include "standalone/_formbaseplay.h"
#include "standalone/_formseiseki.h"

using namespace holm;
namespace fs = std::filesystem;

namespace {

constexpr int kMinButtonHeight = 60;

// Measures one box as the seam would show it; returns its text's face.
int MeasureBox(const QString& text, const QString& caption, platform::MsgIcon icon,
               platform::MsgButtons buttons, platform::MsgDefault def, const QString& png = {}) {
    auto box = platform::MakeMessageBox(nullptr, text, caption, icon, buttons, def);
    box->show();
    QApplication::processEvents();
    EXPECT_FALSE(box->buttons().isEmpty());
    for (QAbstractButton* b : box->buttons()) {
        EXPECT_GE(b->height(), kMinButtonHeight) << b->text().toStdString();
        EXPECT_GE(b->font().pixelSize(), 40);
        EXPECT_GE(b->width(), QFontMetrics(b->font()).horizontalAdvance(b->text()));
    }
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    EXPECT_NE(label, nullptr);
    if (!label) return 0;
    // Its buttons within reach: the box is no taller than the screen.
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        EXPECT_LE(box->height(), s->availableGeometry().height()) << text.toStdString();
    }
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (!dir.isEmpty() && !png.isEmpty()) box->grab().save(QDir(dir).filePath(png));
    return label->font().pixelSize();
}

struct LookGuard {
    explicit LookGuard(QSize screen) { platform::SetMessageBoxLook(HolmMessageBoxLook(screen)); }
    ~LookGuard() { platform::SetMessageBoxLook({}); }
};

class PlayProbe : public TFormBasePlay {
public:
    using TFormBasePlay::SaveResult;
    using TFormBasePlay::TFormBasePlay;
};

}  // namespace

// Every icon, every set of buttons and every default the seam has, on the
// screen sizes HOLM runs at: HOLM's 36 px face (scaled up with the screen,
// never down) and buttons at least 60 px high with 40 px captions.
TEST(HolmBoxes, EveryKindOfBoxIsInTheLargeFace) {
    ASSERT_TRUE(platform::InstallJapanese());
    const struct {
        QSize screen;
        int text;
    } screens[] = {{QSize(800, 600), 36}, {QSize(1024, 768), 36}, {QSize(1280, 1024), 45}};
    for (const auto& s : screens) {
        LookGuard look(s.screen);
        for (int i = 0; i <= static_cast<int>(platform::MsgIcon::Question); ++i)
            for (int b = 0; b <= static_cast<int>(platform::MsgButtons::YesNoCancel); ++b)
                for (int d = 0; d <= static_cast<int>(platform::MsgDefault::Third); ++d) {
                    SCOPED_TRACE(testing::Message() << s.screen.width() << " icon " << i
                                                    << " buttons " << b << " default " << d);
                    EXPECT_EQ(MeasureBox(QStringLiteral("全成績データを削除します。\n"
                                                        "本当によろしいですか？"),
                                         QStringLiteral("確認"), static_cast<platform::MsgIcon>(i),
                                         static_cast<platform::MsgButtons>(b),
                                         static_cast<platform::MsgDefault>(d)),
                              s.text);
                }
    }
}

// The boxes HOLM's own paths show (a damaged results file, the fatal start,
// 全消去's question and what it could not delete, a failed save), each as
// the person sees it.
TEST_F(HostTest, EveryBoxHolmShowsIsInTheLargeFace) {
    ASSERT_TRUE(platform::InstallJapanese());
    Start();
    // 全消去: its question, and two files it cannot delete
    for (const uint16_t id : {4, 19}) {
        ASSERT_EQ(host->DBMain.User.AddResult(id, 0, 0, 0, 0, 0, 0), 0);
        const std::string file = host->DBMain.User.ResultFilePath(id);
        fs::remove(file);
        fs::create_directories(file + "/inside");
    }
    // 成績 opened on a results file with a record that is no run and a cut last one
    const std::string damaged = host->DBMain.User.ResultFilePath(1);
    ASSERT_EQ(host->DBMain.User.AddResult(1, 0, 1000, 0, 0, 0, 0), 0);
    WriteAll(damaged, ReadAll(damaged) + std::string(32, '\x7f') + std::string(13, '\x01'));
    host->Command(2);
    auto* s = Current<TFormSeiseki>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(boxes.Count(), 1u);
    boxes.QueueAnswer(platform::MsgResult::Yes);
    Click(s->LabelButtonDelete);
    // a save that fails: the question to try again
    const std::string result = host->DBMain.User.ResultFilePath(1);
    fs::create_directories(result);
    {
        PlayProbe play(host.get());
        play.AttachStore(&host->DBMain);
        boxes.QueueAnswer(platform::MsgResult::No);
        play.SaveResult(1, 0, 1000, 0, 0, 0);
    }
    // a start that cannot read the profile
    const std::string profile = host->DBMain.User.UserFilePath;
    host.reset();
    fs::remove(profile);
    fs::create_directories(profile);
    Start();

    const std::vector<platform::RecordedMessageBox> shown = boxes.Boxes();
    ASSERT_GE(shown.size(), 5u);
    LookGuard look(QSize(1024, 768));
    int n = 0;
    for (const platform::RecordedMessageBox& b : shown) {
        SCOPED_TRACE(b.text.toStdString());
        const QString png = QStringLiteral("holm-box-%1.png").arg(++n);
        const int face = MeasureBox(b.text, b.caption, b.icon, b.buttons, b.defaultButton, png);
        // a list of files may take a smaller face to fit the screen (here 800 x 600), never a
        // small one; a short box keeps the large face
        EXPECT_GE(face, 22);
        if (b.text.count(QLatin1Char('\n')) < 4) {
            EXPECT_EQ(face, 36);
        }
    }
}
