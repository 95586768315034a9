#pragma once
// Set-up shared by the people screen tests: a fresh database, the data
// module connected, "admin" logged in, boxes answered through the seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "manager/shell/_formmain.h"
#include "platform/MessageBox.h"
#include "tests/manager/ManagerEnv.h"

namespace ptest {

struct FakeMain : manager::IMainForm {
    std::vector<std::string> log;
    void RequestKartePrint(int u) override { log.push_back("karte " + std::to_string(u)); }
    void RequestProgressPrint(int u, const std::string& d, const std::string& s, int p,
                              const std::string& c, bool l) override {
        log.push_back("progress " + std::to_string(u) + " " + d + " " + s + " " +
                      std::to_string(p) + " " + c + (l ? " 1" : " 0"));
    }
    void RequestRehaHistPrint(int u, const std::string& f, const std::string& t) override {
        log.push_back("reha " + std::to_string(u) + " " + f + " " + t);
    }
    void CloseReportDialogs() override { log.push_back("close"); }
    void SetTitle(const std::string& t) override { title = t; }
    std::string title;
};

// Runs fn on the next modal dialog once it is shown.
inline void OnNextModal(std::function<void(QWidget*)> fn, int tries = 200) {
    QTimer::singleShot(5, [fn, tries] {
        QWidget* w = QApplication::activeModalWidget();
        if (w)
            fn(w);
        else if (tries > 0)
            OnNextModal(fn, tries - 1);
    });
}

inline platform::MsgResult Yes() { return platform::MsgResult::Yes; }
inline platform::MsgResult No() { return platform::MsgResult::No; }

class PeopleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!solvane::test::PgConfigured()) {
            solvane::test::SkipOrFailWithoutPg();
            return;
        }
        env = std::make_unique<mtest::ManagerEnv>();
        ASSERT_TRUE(env->Connect());
        env->Dm().UserID = "1";
        env->Dm().LoginID = "admin";
        env->Dm().AdminFlg = true;
    }
    void TearDown() override { env.reset(); }

    // Errors shown so far, by text.
    std::vector<QString> Texts() const {
        std::vector<QString> t;
        for (auto& b : rec.Boxes()) t.push_back(b.text);
        return t;
    }
    std::string S(const std::string& sql) { return env->Scalar(sql); }

    void AddInstitution(int id, const std::string& code, const std::string& name,
                        bool deleted = false) {
        env->Exec(
            "INSERT INTO mst_Institution (InstitutionID, InstitutionCode, Name, ZipCode, "
            "PrefectureCD, "
            "Address1, Deleted) VALUES (" +
            std::to_string(id) + ", '" + code + "', '" + name + "', '100-0001', 13, '千代田1', " +
            (deleted ? "true" : "false") + ")");
    }
    void AddPerson(int id, const std::string& login, const std::string& kana, int inst,
                   bool admin = false, bool trainer = false, bool deleted = false) {
        env->Exec(
            "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, "
            "NameKana, FamilyName, "
            "Name, Birthday, Sex, SchoolEducation, DominantHand, AdminFlg, TrainerFlg, Deleted) "
            "VALUES (" +
            std::to_string(id) + ", '" + login + "', '', " + std::to_string(inst) + ", '" + kana +
            "', 'ハナコ', '山田', '花子', '19400315', 2, 1, 1, " + (admin ? "true" : "false") +
            ", " + (trainer ? "true" : "false") + ", " + (deleted ? "true" : "false") + ")");
    }

    std::unique_ptr<mtest::ManagerEnv> env;
    platform::ScopedMessageBoxRecorder rec;
};

}  // namespace ptest
