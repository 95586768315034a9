#pragma once
// The counting and arithmetic screens on the stand-alone play base, driven
// through the host: a run plays to its result and lands in the results file.
#include <QTest>

#include "HostFixture.h"
#include "platform/Clock.h"
#include "standalone/Dbseiseki.h"
#include "standalone/_formmenuplay.h"

class CountingTest : public HostTest {
protected:
    template <class T>
    T* Open(int menuTag) {
        if (!Current<holm::TFormMenuPlay>()) host->Command(1);
        host->Command(menuTag);
        return Current<T>();
    }

    // The one record of a training's results file.
    holm::SeisekiRecord OnlyResult(uint16_t trainingId) {
        holm::SeisekiRecord rec[2] = {};
        int total = 0;
        EXPECT_EQ(host->DBMain.User.ReadResults(trainingId, 0, 2, rec, &total), 1);
        EXPECT_EQ(total, 1);
        return rec[0];
    }

    // The answer typed into its field and sent with Enter.
    static void Type(QWidget* edit, const QString& text,
                     std::source_location where = std::source_location::current()) {
        exercisetest::Type(edit, text, where);
        KeyOnWindow(edit, Qt::Key_Return);
    }

    // A key pressed on the field's window, as a person does, with no check that it reaches the
    // field: a drill takes Return and the letters of its answer field in an application filter.
    static void KeyOnWindow(QWidget* field, Qt::Key key,
                            std::source_location where = std::source_location::current()) {
        if (field->window()->focusWidget() != field)
            ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
                << "the keys go elsewhere, not to " << field->objectName().toStdString();
        QTest::keyClick(field->window()->windowHandle(), key);
    }

    // Runs the screen's one-shot timer through the judgement and, when one
    // follows, the short pause before the next question.
    template <class T>
    static void AfterAnswer(T* s) {
        s->TimerWaitTimer();
        if (s->TimerWait->isActive()) s->TimerWaitTimer();
    }

    platform::ScopedFakeClock clock{1000};
};
