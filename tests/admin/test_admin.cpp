// The administration program's own parts: its catalogue, its state file, its table of commands.
#include <gtest/gtest.h>

#include <set>

#include "admin/Commands.h"
#include "admin/Installstate.h"
#include "admin/Messages.h"

namespace {

// Every text a person reads is Japanese: each holds characters outside ASCII, beyond the
// values put in.
TEST(AdminMessages, EveryTextIsThereAndJapanese) {
    for (int i = 0; i < static_cast<int>(admin::Msg::kCount); ++i) {
        const std::string text = admin::RawText(static_cast<admin::Msg>(i));
        bool japanese = false;
        for (unsigned char c : text) japanese |= c >= 0x80;
        EXPECT_TRUE(japanese) << "text " << i << ": " << text;
    }
}

TEST(AdminMessages, ValuesGoWhereTheTextSays) {
    EXPECT_EQ(admin::Text(admin::Msg::NoSuchMachine, {"nosuch", "tab1, office"}),
              "「nosuch」という機械はありません。参加している機械: tab1, office");
}

// What is written is read back the same; a line it does not know is refused, not dropped.
TEST(AdminState, ReadsBackWhatItWrites) {
    admin::CInstallState s;
    s.Served = {"10.0.0.1", "fd00::2"};
    s.CrlNumber = 7;
    s.Machines.push_back({"tab-1", {"10.0.0.5"}, "c2FsdA==", true, false});
    s.Machines.push_back({"office", {}, "", true, true});
    s.Certificates.push_back({"1A2B", "office", true});
    admin::CInstallState back;
    ASSERT_TRUE(back.Parse(s.Format()));
    EXPECT_EQ(back.Format(), s.Format());
    EXPECT_EQ(back.Machines.size(), 2u);
    EXPECT_TRUE(back.Machines[1].Revoked);
    for (const char* bad : {"served", "machine=a;b", "crl_number=x", "other=1"})
        EXPECT_FALSE(back.Parse(std::string(bad) + "\n")) << bad;
}

// Each command name is once in its group, each group once in the table.
TEST(AdminCommands, NamesAreUnique) {
    std::set<std::string> groups;
    for (const auto& g : admin::CommandGroups()) {
        EXPECT_TRUE(groups.insert(g.Name).second) << g.Name;
        std::set<std::string> names;
        for (const auto& c : g.Commands()) EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
        EXPECT_FALSE(names.empty()) << g.Name;
    }
}

}  // namespace
