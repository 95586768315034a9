// End to end with the simulated reader: a finger enrolled in the shared
// table logs its patient in at the login screen; another finger does not.
#include "client/_formlogin.h"
#include "finger_helpers.h"
#include "screens_fixture.h"

using namespace screenstest;
namespace sim = fingersdk::sim;

namespace {

class FingerLogin : public ::testing::Test {
protected:
    void SetUp() override {
        SOLVANE_REQUIRE_PG_OR_SKIP();
        session = std::make_unique<ClientSession>(Mode::Server);
        ASSERT_TRUE(client::CDBMain::Instance()->Finger.Open());
        ASSERT_TRUE(sim::AttachReader(QDir::currentPath().toStdString()));
        sim::WaitForPnpEvents();
    }
    void TearDown() override {
        session.reset();
        sim::RemoveReader();
        sim::ClearPresented();
        sim::WaitForPnpEvents();
    }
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

}  // namespace
