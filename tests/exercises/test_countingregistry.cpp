// The counting and arithmetic screens are found in the registry by their
// screen names.
#include <gtest/gtest.h>

#include "ExerciseFixture.h"
#include "client/Dbforminfo.h"
#include "exercises/Registercounting.h"
#include "exercises/_formbaseplay.h"

using namespace client;

using namespace exercisetest;

namespace {
using Counting = ExerciseTest;
}  // namespace

TEST_F(Counting, RegisteredUnderTheirScreenNames) {
    RegisterCountingScreens();
    struct Case {
        const char* name;
        const char* objectName;
    };
    const Case cases[] = {{"PlayMaruKazoe", "FormPlayMaruKazoe"},
                          {"Play100Kazoe", "FormPlay100Kazoe"},
                          {"PlayCalc3Taku", "FormPlayCalc3Taku"},
                          {"PlayCalcAnzan", "FormPlayCalcAnzan"},
                          {"PlayCalc100Masu", "FormPlayCalc100Masu"}};
    for (const Case& c : cases) {
        TFormBase* s = CreateScreen(root, QString::fromLatin1(c.name));
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->objectName(), QString::fromLatin1(c.objectName));
        auto* play = qobject_cast<TFormBasePlay*>(s);
        ASSERT_NE(play, nullptr);
        ASSERT_NE(play->GetTraining(), nullptr);
        EXPECT_EQ(QStringLiteral("Play") + QString::fromLatin1(play->GetTraining()->Key),
                  QString::fromLatin1(c.name));
        delete s;
    }
}
