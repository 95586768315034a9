#pragma once
// The client's exercise screens driven through their widgets, with the random
// source, the clock and the timers in the test's hands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "PersonPress.h"
#include "client/Dbforminfo.h"
#include "client/Dbmain.h"
#include "client/Dbplayparam.h"
#include "client/_formbase.h"
#include "client/_formmain.h"
#include "client/content/Random.h"
#include "platform/Clock.h"

namespace exercisetest {

using namespace client;

inline void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Saves a picture of a page when SOLVANE_PNG_DIR names a folder.
inline void Grab(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("SOLVANE_PNG_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

template <class T>
T* Find(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// The screen docked in a shown main window, as the client shows it, so that
// the function buttons and the confirmation are there.
template <class T>
T* DockInMainWindow(TFormMain& main) {
    main.resize(1024, 768);
    main.show();
    // The window's own size as the screen gives it, before anything is pressed on it.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* p = new T(&main);
    main.ChildScreen.AttachScreen(main.PanelMainClient, p, false);
    return p;
}

class ExerciseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetTrainingConditions();
        CDBMain::Instance()->ClearPatient();
        root = new TFormBase(nullptr);
        root->resize(924, 628);
        root->show();
    }
    void TearDown() override {
        delete root;
        Settle();
        CRandomGenerator::SetSource({});
        CDBMain::Instance()->ClearPatient();
        ClearScreenFactories();
    }
    static PlayConditions Conditions(int id, int kind, int level, int speed, int count) {
        PlayConditions c;
        c.TrainingID = id;
        c.Kind1 = kind;
        c.Level = level;
        c.Speed = speed;
        c.Count = count;
        return c;
    }
    template <class T>
    T* Open() {
        auto* p = new T(root);
        p->setGeometry(0, 0, 924, 628);
        p->show();
        return p;
    }
    static void LogInPatient() {
        CDBMain::Instance()->SetPatient(7, 1, "p7", "山田", "花子", "ヤマダ", "ハナコ");
    }

    TFormBase* root = nullptr;
    platform::ScopedFakeClock clock{1000};
};

}  // namespace exercisetest
