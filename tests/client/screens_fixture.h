#pragma once
// A whole client on a fresh database: the main window with the login screen,
// the data module, and helpers to click through the screens as a user does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/Dbplayparam.h"
#include "client/Registerscreens.h"
#include "client/_datamoduledb.h"
#include "client/_formmain.h"
#include "client/components/Labelbutton.h"
#include "client/components/_framecheck.h"
#include "exercises/Registerexercises.h"
#include "exercises/_formplayclick123.h"
#include "exercises/kit/Playimage.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Password.h"
#include "tests/support/PersonInput.h"
#include "tests/support/TestDb.h"

namespace screenstest {

// Pressed as a person does, through the window (tests/support PersonInput); the test fails
// naming what took the press when the control does not get it.
inline void Click(QWidget* w, QPoint pos) {
    const ::testing::AssertionResult pressed = solvane::test::Press(w, pos);
    if (!pressed) ADD_FAILURE() << pressed.message();
}

inline void Click(QWidget* w) { Click(w, QPoint(-1, -1)); }

// Lets posted window messages (screen closes) arrive.
inline void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

enum class Mode { Server, Tablet };

class ClientSession {
public:
    // A server session on its own fresh database, or on `database` (another process's) when
    // one is named: Exec and Scalar are then the other process's to use. The working directory
    // is a fresh one, or workDir when named (kept after the session, for the next start).
    explicit ClientSession(Mode mode, const std::string& database = "",
                           const QString& workDir = QString())
        : mode_(mode),
          // Only a directory of its own: a child process ended by a signal never removes one.
          work_(workDir.isEmpty() ? std::make_unique<QTemporaryDir>() : nullptr),
          dir_(work_ ? work_->path() : workDir) {
        if (mode_ == Mode::Server && !database.empty()) {
            qputenv("SOLVANE_PG_DBNAME", QByteArray::fromStdString(database));
        } else if (mode_ == Mode::Server) {
            db_ = std::make_unique<solvane::test::FreshDatabase>("scr");
            qputenv("SOLVANE_PG_DBNAME", QByteArray::fromStdString(db_->name()));
        } else {
            qputenv("SOLVANE_PG_DBNAME", "velmora");
        }
        // The client reads its settings file and tablet file from the working directory.
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(dir_);
        if (mode_ == Mode::Tablet) {
            solvane::test::MakeTabletDb(dir_.toStdString());
            WriteFile("ZENTClient.ini", "[ClientInfo]\r\nTabletMode=1\r\n");
        } else {
            WriteFile("ZENTClient.ini", "[ClientInfo]\r\nTabletMode=0\r\n");
        }
        client::ClearScreenFactories();
        client::RegisterClientScreens();
        client::RegisterExerciseScreens();
        dataModule_ = std::make_unique<client::TDataModuleDB>();
        client::DataModuleDB = dataModule_.get();
    }

    ~ClientSession() {
        delete main_;
        Settle();
        client::CDBMain* m = client::CDBMain::Instance();
        m->ClearPatient();
        m->ClearStaff();
        m->TeachRequested = false;
        client::DataModuleDB = nullptr;
        dataModule_.reset();
        QDir::setCurrent(oldDir_);
        if (sqlite_) sqlite3_close(sqlite_);
    }

    Mode mode() const { return mode_; }
    const std::string& DatabaseName() const { return db_->name(); }

    // A tablet given its file by db/make-tablet-db from this session's server database: from
    // here on the client, Exec and Scalar work on the file.
    void MakeTabletFromServer() {
        ASSERT_EQ(mode_, Mode::Server);
        solvane::test::MakeTabletDbFrom(dir_.toStdString(), db_->name());
        WriteFile("ZENTClient.ini", "[ClientInfo]\r\nTabletMode=1\r\n");
        qputenv("SOLVANE_PG_DBNAME", "velmora");
        mode_ = Mode::Tablet;
        client::DataModuleDB = nullptr;
        dataModule_ = std::make_unique<client::TDataModuleDB>();
        client::DataModuleDB = dataModule_.get();
    }

    // Runs a statement written for PostgreSQL; for the tablet file its
    // booleans become the file's 'True'/'False' texts.
    bool Exec(std::string sql) {
        if (mode_ == Mode::Server) return db_->exec(sql);
        ReplaceWord(sql, "true", "'True'");
        ReplaceWord(sql, "false", "'False'");
        char* err = nullptr;
        const int rc = sqlite3_exec(Sqlite(), sql.c_str(), nullptr, nullptr, &err);
        if (err) {
            ADD_FAILURE() << err << " in " << sql;
            sqlite3_free(err);
        }
        return rc == SQLITE_OK;
    }

    std::string Scalar(const std::string& sql) {
        if (mode_ == Mode::Server) {
            PGconn* c = db_->adminConnect();
            std::string v = solvane::test::QueryScalar(c, sql);
            PQfinish(c);
            return v;
        }
        sqlite3_stmt* st = nullptr;
        std::string v;
        if (sqlite3_prepare_v2(Sqlite(), sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            v = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(st);
        return v;
    }

    int Count(const std::string& table, const std::string& where = "") {
        return std::stoi(
            Scalar("SELECT COUNT(*) FROM " + table + (where.empty() ? "" : " WHERE " + where)));
    }

    // A patient of institution 1 with a login state row, as statements for Exec.
    static std::string PatientSql(int userId, const std::string& loginId,
                                  const std::string& password, const std::string& family,
                                  const std::string& name, const std::string& kana,
                                  const std::string& message = "") {
        const std::string hash =
            password.empty() ? std::string() : platform::HashPassword(password);
        return "INSERT INTO mst_User (UserID, LoginID, Passwd, InstitutionID, FamilyNameKana, "
               "NameKana, "
               "FamilyName, Name, AdminFlg, TrainerFlg, TextFontSize, Deleted) VALUES (" +
               std::to_string(userId) + ", '" + loginId + "', '" + hash + "', 1, '" + kana +
               "', '', '" + family + "', '" + name + "', false, false, 2, false); " +
               "INSERT INTO mst_UserStatus (UserID, TrainerMessage, MessageRead, Logined, "
               "LoginDate, LoginTime) "
               "VALUES (" +
               std::to_string(userId) + ", '" + message + "', " + (message.empty() ? "0" : "1") +
               ", 0, 0, 0); ";
    }

    void AddPatient(int userId, const std::string& loginId, const std::string& password,
                    const std::string& family, const std::string& name, const std::string& kana,
                    const std::string& message = "") {
        ASSERT_TRUE(Exec(PatientSql(userId, loginId, password, family, name, kana, message)));
    }

    // Patient 2 ("p1", 山田 花子) stored and set as logged in without the
    // login screen, the catalogue loaded and at its default conditions.
    void SetPatientLoggedIn() {
        ASSERT_EQ(client::CDBMain::Instance()->LoadAll(), 0);
        client::ResetTrainingConditions();
        AddPatient(2, "p1", "pw1234", "山田", "花子", "ヤマダ");
        client::CDBMain::Instance()->SetPatient(2, 1, "p1", "山田", "花子", "ヤマダ", "ハナコ");
    }

    void LinkStaffToInstitution(int staffId) {
        ASSERT_TRUE(
            Exec("INSERT INTO mst_TrainerInstitution (TrainerUserID, InstitutionID) VALUES (" +
                 std::to_string(staffId) + ", 1)"));
    }

    client::TFormMain* Start() {
        main_ = new client::TFormMain();
        main_->resize(1024, 768);
        main_->show();
        Settle();
        return main_;
    }

    client::TFormMain* Main() const { return main_; }

    template <class T = QWidget>
    T* Find(const QString& name) const {
        // The visible one: hidden screens below the current one share names.
        const auto all = main_->findChildren<T*>(name);
        for (T* w : all)
            if (w->isVisible()) return w;
        return all.isEmpty() ? nullptr : all.first();
    }

    void ClickButton(const QString& name) {
        QWidget* w = Find<QWidget>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        ASSERT_TRUE(solvane::test::Press(w)) << name.toStdString();
        Settle();
    }

    // The manual login a patient or staff member makes: 手動ログイン, ID, password, ログイン.
    void LogInManually(const QString& id, const QString& password) {
        ClickButton(QStringLiteral("LabelButtonManual"));
        QLineEdit* user = Find<QLineEdit>(QStringLiteral("EditUserID"));
        ASSERT_NE(user, nullptr);
        ASSERT_TRUE(solvane::test::Type(user, id));
        ASSERT_TRUE(solvane::test::Type(Find<QLineEdit>(QStringLiteral("EditPassword")), password));
        ClickButton(QStringLiteral("LabelButtonLogin"));
    }

    // The main window's function button 0 (and its confirmation, when asked).
    void FunctionButton(bool confirm = false, int index = 0) {
        client::TLabelButton* b = index == 0 ? main_->LabelButtonFunc : main_->LabelButtonFuncEx;
        ASSERT_TRUE(solvane::test::Press(b));
        Settle();
        if (confirm) {
            ASSERT_TRUE(solvane::test::Press(main_->FrameCheck1->LabelButtonYes));
            Settle();
        }
    }

    client::TFormPlayClick123* Click123() const {
        for (auto* f : main_->findChildren<client::TFormPlayClick123*>())
            if (f->isVisible()) return f;
        return nullptr;
    }

    // Touches every circle in order, the clock advancing ms before the last.
    void PlayClick123(platform::ScopedFakeClock& clock, uint32_t ms) {
        client::TFormPlayClick123* f = Click123();
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->Page, client::PAGE_PLAY);
        const auto& circles = f->Game().Circles;
        const int n = static_cast<int>(circles.size());
        for (int i = 0; i < n; ++i) {
            if (i == n - 1) clock.advance(ms);
            const auto& c = circles[i];
            ASSERT_TRUE(
                solvane::test::Press(f->ImagePlay, QPoint(c.Left + c.Radius, c.Top + c.Radius)))
                << "circle " << i + 1;
        }
        Settle();
    }

private:
    static void ReplaceWord(std::string& s, const std::string& word, const std::string& by) {
        size_t pos = 0;
        while ((pos = s.find(word, pos)) != std::string::npos) {
            const bool left = pos == 0 || (!isalnum(static_cast<unsigned char>(s[pos - 1])) &&
                                           s[pos - 1] != '\'');
            const size_t end = pos + word.size();
            const bool right =
                end >= s.size() || (!isalnum(static_cast<unsigned char>(s[end])) && s[end] != '\'');
            if (left && right) {
                s.replace(pos, word.size(), by);
                pos += by.size();
            } else {
                pos = end;
            }
        }
    }

    sqlite3* Sqlite() {
        if (!sqlite_) sqlite3_open((dir_ + "/velmora.db").toUtf8().constData(), &sqlite_);
        return sqlite_;
    }

    void WriteFile(const char* name, const char* text) {
        FILE* f = fopen(name, "wb");
        fputs(text, f);
        fclose(f);
    }

    Mode mode_;
    std::unique_ptr<solvane::test::FreshDatabase> db_;
    std::unique_ptr<QTemporaryDir> work_;
    QString dir_;
    QString oldDir_;
    std::unique_ptr<client::TDataModuleDB> dataModule_;
    client::TFormMain* main_ = nullptr;
    sqlite3* sqlite_ = nullptr;
};

}  // namespace screenstest
