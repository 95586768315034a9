// End to end with the simulated reader: a finger enrolled in the shared
// table logs its patient in at the login screen; another finger does not.
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <utility>

#include "client/_formlogin.h"
#include "finger_helpers.h"
#include "screens_fixture.h"

using namespace screenstest;
namespace sim = fingersdk::sim;

namespace {

// Runs `then` once, when a release reaches `w` and before w takes it.
class OnRelease : public QObject {
public:
    OnRelease(QWidget* w, std::function<void()> then) : then_(std::move(then)) {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonRelease && then_) std::exchange(then_, nullptr)();
        return false;
    }

private:
    std::function<void()> then_;
};

class FingerLogin : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        session = std::make_unique<ClientSession>(Mode::Server);
        ASSERT_TRUE(client::CDBMain::Instance()->Finger.Open());
        // A folder of its own: a session's working directory goes with the session, and the
        // reader with its folder.
        ASSERT_TRUE(sim::AttachReader(readerFolder_.path().toStdString()));
        sim::WaitForPnpEvents();
    }
    void TearDown() override {
        session.reset();
        sim::RemoveReader();
        sim::ClearPresented();
        sim::WaitForPnpEvents();
    }
    QTemporaryDir readerFolder_;
    std::unique_ptr<ClientSession> session;
    platform::ScopedMessageBoxRecorder boxes;
};

TEST_F(FingerLogin, PresentedFingerLogsThePatientIn) {
    session->AddPatient(9301, "p9301", "", "指紋", "太郎", "ｼ");
    session->AddPatient(9302, "p9302", "", "別人", "次郎", "ﾍ");
    const auto templ = fingerhelp::Capture(true, 81);
    const auto other = fingerhelp::Capture(true, 83);
    ASSERT_FALSE(templ.empty());
    ASSERT_TRUE(client::DataModuleDB->SaveFingerprint(9301, templ.data(), int32_t(templ.size())));
    ASSERT_TRUE(client::DataModuleDB->SaveFingerprint(9302, other.data(), int32_t(other.size())));

    session->Start();
    auto* login = session->Find<client::TFormLogin>(QStringLiteral("FormLogin"));
    ASSERT_NE(login, nullptr);
    client::CDBMain* m = client::CDBMain::Instance();

    // A finger nobody enrolled: no login, the capture goes on.
    sim::PresentFinger(82);
    ASSERT_TRUE(fingerhelp::PumpUntil([] { return sim::PresentedCount() == 0; }));
    Settle();
    EXPECT_FALSE(m->IsPatientSet());

    sim::PresentFinger(81);
    ASSERT_TRUE(fingerhelp::PumpUntil([&] { return m->IsPatientSet(); }));
    EXPECT_EQ(m->Patient.UserID, 9301);
    Settle();
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FingerLogin, FingerEventsQueuedBeforeALoginAreDropped) {
    enum class Kind { Patient, Staff, Guest };
    struct Case {
        Kind kind;
        const char* menu;
        int32_t patient;  // who is logged in afterwards (0: nobody)
    };
    const Case cases[] = {{Kind::Patient, "FormMenuUser", 9301},
                          {Kind::Staff, "FormMenuAdmin", 0},
                          {Kind::Guest, "FormMenuGuest", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        session.reset();
        session = std::make_unique<ClientSession>(Mode::Server);
        ASSERT_TRUE(client::CDBMain::Instance()->Finger.Open());
        session->AddPatient(9301, "p9301", "pw9301", "指紋", "太郎", "ｼ");
        session->AddPatient(9302, "p9302", "", "別人", "次郎", "ﾍ");
        const auto templ = fingerhelp::Capture(true, 83);
        ASSERT_FALSE(templ.empty());
        ASSERT_TRUE(
            client::DataModuleDB->SaveFingerprint(9302, templ.data(), int32_t(templ.size())));
        const auto features = fingerhelp::Capture(false, 83);  // the other patient's finger
        ASSERT_FALSE(features.empty());

        session->Start();
        auto* login = session->Find<client::TFormLogin>(QStringLiteral("FormLogin"));
        ASSERT_NE(login, nullptr);
        login->TimerFingerTimer();  // templates loaded, capture running
        if (c.kind != Kind::Guest) {
            session->ClickButton(QStringLiteral("LabelButtonManual"));
            const bool staff = c.kind == Kind::Staff;
            ASSERT_TRUE(solvane::test::Type(
                login->EditUserID, staff ? QStringLiteral("admin") : QStringLiteral("p9301")));
            ASSERT_TRUE(solvane::test::Type(
                login->EditPassword,
                staff ? QString::fromStdString(solvane::test::Env("SOLVANE_TEST_ADMIN_PASSWORD"))
                      : QStringLiteral("pw9301")));
        }
        const QString button = c.kind == Kind::Guest ? QStringLiteral("LabelButtonGuest")
                                                     : QStringLiteral("LabelButtonLogin");
        // Already in the queue when the login hides the screen: the reader's messages come as
        // the button is let go, before it takes the release.
        OnRelease post(session->Find(button), [login, features] {
            platform::PostMessageTo(login, client::WM_FINGER_FEATURES,
                                    reinterpret_cast<intptr_t>(new std::vector<uint8_t>(features)),
                                    static_cast<intptr_t>(features.size()));
            platform::PostMessageTo(login, client::WM_FINGER_ATTACHED);
        });
        session->ClickButton(button);
        QPointer<QWidget> menu = session->Find(QString::fromLatin1(c.menu));
        ASSERT_FALSE(menu.isNull());
        Settle();

        client::CDBMain* m = client::CDBMain::Instance();
        ASSERT_FALSE(menu.isNull()) << "the open menu was replaced";
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(m->IsPatientSet() ? m->Patient.UserID : 0, c.patient);
        EXPECT_EQ(m->IsStaffSet(), c.kind == Kind::Staff);
        EXPECT_EQ(session->Scalar("SELECT Logined FROM mst_UserStatus WHERE UserID = 9302"), "0");

        // No capture runs under the menu: a finger on the reader stays untaken.
        sim::PresentFinger(83);
        EXPECT_FALSE(fingerhelp::PumpUntil([] { return sim::PresentedCount() == 0; },
                                           std::chrono::milliseconds(1000)));
        Settle();
        EXPECT_FALSE(menu.isNull());
        EXPECT_EQ(m->IsPatientSet() ? m->Patient.UserID : 0, c.patient);
        sim::ClearPresented();
        EXPECT_EQ(boxes.Count(), 0u);
    }
}

}  // namespace
