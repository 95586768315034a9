/*
 * Exercises the manager's stored settings and the dialog that asks for the server name. The tests
 * on InTempDir move the process into an empty directory first, because the settings objects are
 * given no path and work on files found from there. They write through one object or helper, then
 * check the result in the raw file and through a fresh read, so a value held only in memory would
 * not pass. The dialog tests need no directory: they press the real buttons and look at the
 * recorded message boxes and the Accepted flag.
 */
#include <gtest/gtest.h>
#include <odbcinst.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fstream>
#include <sstream>

#include "manager/shell/Dbmain.h"
#include "manager/shell/_dlgserveraddr.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tests/manager/ManagerEnv.h"
#include "tests/manager/Screenpress.h"

using namespace manager;

namespace {
// A file that cannot be opened gives an empty string, so a search in the result fails as an
// ordinary expectation.
std::string ReadAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Runs the test body with the working directory in a fresh temp dir.
class InTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the switch, since TearDown also runs when the assertion below fails.
        old_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override {
        // Ends the shared object while the temp dir is still current, so the next test does not
        // inherit its state.
        CDBMain::Release();
        // The directory is left before dir_ is destroyed, as Windows cannot remove a current
        // directory.
        QDir::setCurrent(old_);
    }
    QTemporaryDir dir_;
    QString old_;
};
}  // namespace

TEST_F(InTempDir, GuiStateDefaultsThenSavesBothKeys) {
    CDBGuiState gs;
    gs.LoadGuiState();
    // Neither start value is a default, so outputs left untouched would show.
    int period = -1, level = -1;
    gs.GetGuiState(period, level);
    EXPECT_EQ(period, 1);
    EXPECT_EQ(level, 0);

    // Both values differ from the defaults 1 and 0, so falling back to those cannot pass for a
    // successful load below.
    gs.SetGuiState(2, 1);
    const std::string ini = dir_.filePath("ZENTManager.ini").toStdString();
    EXPECT_EQ(platform::ReadIniString(ini, "GuiState", "ProgrsPrintKikan", ""), "2");
    EXPECT_EQ(platform::ReadIniString(ini, "GuiState", "ProgrsPrintShowLevel", ""), "1");
    EXPECT_NE(ReadAll(ini).find("[GuiState]"), std::string::npos);

    CDBGuiState again;
    again.LoadGuiState();
    again.GetGuiState(period, level);
    EXPECT_EQ(period, 2);
    EXPECT_EQ(level, 1);
}

TEST_F(InTempDir, MainObjectIsOneAndInitSucceedsWithoutFiles) {
    CDBMain* a = CDBMain::Instance();
    EXPECT_EQ(a, CDBMain::Instance());
    EXPECT_EQ(a->Init(), 0);
    int period = 0, level = 1;
    a->GuiState.GetGuiState(period, level);
    EXPECT_EQ(period, 1);
    EXPECT_EQ(level, 0);
}

TEST_F(InTempDir, ServerNameIsReadAndWrittenInTheDataSourceFile) {
    mtest::WriteDataSource(dir_.path().toStdString(), "db-host-1", "5999", "velmora");
    // An older installation's data source, with the driver's log files on.
    for (const char* key : {"CommLog", "Debug"})
        ASSERT_TRUE(SQLWritePrivateProfileString("VELMORA", key, "1", "odbc.ini"));
    CDBServer server;
    char buf[260];
    ASSERT_TRUE(server.GetServerName(buf, sizeof buf));
    EXPECT_STREQ(buf, "db-host-1");
    char tiny[5];
    server.GetServerName(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "db-h");  // size-1 bytes and the terminator
    EXPECT_EQ(server.GetServerName(), "db-host-1") << "a short read cut what is read next";

    server.SetServerName(" other host ");
    // The search accepts blanks around the name in the file; the trimming is checked on the read
    // further down.
    const std::string file = ReadAll(dir_.filePath("odbc.ini").toStdString());
    EXPECT_NE(file.find("other host"), std::string::npos);
    EXPECT_EQ(server.GetDataSourceValue("Port"), "5999");  // the rest of the data source stays
    EXPECT_EQ(server.GetDataSourceValue("Database"), "velmora");
    EXPECT_EQ(server.GetServerName(), "other host");  // the profile reader trims, as Windows does
    EXPECT_EQ(server.GetDataSourceValue("CommLog"), "0");  // the driver's logs are off again
    EXPECT_EQ(server.GetDataSourceValue("Debug"), "0");
}

TEST(DlgServerAddr, BlankNameShowsE085AndKeepsTheDialogOpen) {
    platform::ScopedMessageBoxRecorder rec;
    TDlgServerAddr dlg;
    dlg.show();
    // Pasted because a Tab key press moves the focus in Qt instead of entering a character.
    mtest::PasteOver(dlg.EditIPAddr, "   \t");
    mtest::Push(dlg.BitBtnSet);
    ASSERT_EQ(rec.Count(), 1u);
    EXPECT_NE(rec.Last().text.indexOf(QStringLiteral("  - 「サーバー名」は必須入力です。")), -1);
    EXPECT_TRUE(rec.Last().text.startsWith(QStringLiteral("以下のエラーが発生しました。")));
    EXPECT_FALSE(dlg.Accepted);
    EXPECT_TRUE(dlg.isVisible());

    mtest::TypeOver(dlg.EditIPAddr, " host1 ");
    mtest::Push(dlg.BitBtnSet);
    // Still the one box from the blank attempt: the accepted press adds none.
    EXPECT_EQ(rec.Count(), 1u);
    EXPECT_TRUE(dlg.Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.EditIPAddr->text(), " host1 ");  // stored unchanged by the caller
}

TEST(DlgServerAddr, CancelLeavesItUnaccepted) {
    TDlgServerAddr dlg;
    dlg.show();
    mtest::TypeOver(dlg.EditIPAddr, "host");
    mtest::Push(dlg.findChild<QPushButton*>("BitBtnCancel"));
    EXPECT_FALSE(dlg.Accepted);
}
