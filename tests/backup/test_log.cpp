#include <stdexcept>

#include "BackupFixture.h"
#include "platform/Cp932.h"

using namespace backup;

namespace backuptest {

using LogFileTest = BackupFixture;

TEST_F(LogFileTest, MissingLogIsCreatedEmpty) {
    const std::string p = (startDir() + "/ZENTBackup.log").toStdString();
    EXPECT_TRUE(LoadLogFile(p).empty());
    std::string bytes = "x";
    ASSERT_TRUE(platform::ReadFileBytes(p, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(LogFileTest, LinesAreCp932WithCrLf) {
    const std::string p = path("ZENTBackup.log").toStdString();
    const std::string l1 = MakeLogLine(QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7)), 12, true);
    const std::string l2 = MakeLogLine(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), 0, false);
    EXPECT_EQ(l1, "\"2024/04/01 09:05:07\",12,成功");
    EXPECT_EQ(l2, "\"2024/12/31 23:59:59\",0,失敗");

    // An earlier last line without its line break is kept whole.
    ASSERT_TRUE(platform::WriteFileAtomic(p, platform::ToCp932(l1)));
    ASSERT_TRUE(AppendLogFile(p, l2));
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(p, bytes));
    EXPECT_EQ(bytes, platform::ToCp932(l1) + "\r\n" + platform::ToCp932(l2) + "\r\n");
    EXPECT_EQ(LoadLogFile(p), (std::vector<std::string>{l1, l2}));
}

TEST_F(LogFileTest, UnreadableLogStopsTheStart) {
    const std::string p = path("ZENTBackup.log").toStdString();
    ASSERT_TRUE(platform::WriteFileAtomic(p, "\"2024/04/01 09:00:00\",1,\x90\r\n\xFF\xFF\r\n"));
    EXPECT_THROW(LoadLogFile(p), std::runtime_error);
    EXPECT_THROW(LoadLogFile(path("no/such/dir/ZENTBackup.log").toStdString()), std::runtime_error);

    // The window does not come up over a log it cannot read.
    ASSERT_TRUE(
        platform::WriteFileAtomic((startDir() + "/ZENTBackup.log").toStdString(), "\xFF\xFF\r\n"));
    EXPECT_THROW(TMainForm form, std::runtime_error);
}

TEST_F(LogFileTest, MainWindowLoadsTheLogOfItsStartDirectory) {
    const std::string l1 = MakeLogLine(QDateTime(QDate(2024, 4, 1), QTime(9, 0)), 3, true);
    ASSERT_TRUE(platform::WriteFileAtomic((startDir() + "/ZENTBackup.log").toStdString(),
                                          platform::ToCp932(l1) + "\r\n"));
    TMainForm form;
    EXPECT_EQ(form.StartDirectory, startDir());
    EXPECT_EQ(form.Log, std::vector<std::string>{l1});
}

}  // namespace backuptest
