#pragma once
// Small screens that the tests register under registry names.
#include <QString>
#include <vector>

#include "client/Dbforminfo.h"
#include "client/_formbase.h"
#include "client/components/Panel.h"
#include "platform/Fonts.h"

namespace coretest {

class TestScreen : public client::TFormBase {
    Q_OBJECT
public:
    explicit TestScreen(QWidget* owner, const QString& caption = QStringLiteral("テスト画面"))
        : client::TFormBase(owner) {
        SetCaption(caption);
        Box = new client::TPanel(this, QStringLiteral("Box"));
        Box->setGeometry(10, 20, 100, 50);
        Box->setFont(platform::MakeFont(QStringLiteral("ＭＳ Ｐゴシック"), -40));
        Box->SetCaption(caption);
        Box->SetColor(0x804000);
        Box->SetFontColor(0xFFFFFF);
        SetDesignSize(924, 628);
        ++Alive;
    }
    ~TestScreen() override { --Alive; }

    void OnChildClosing() override { Events.push_back(QStringLiteral("closing")); }
    void OnChildClosed() override { Events.push_back(QStringLiteral("closed")); }
    void Command(int command) override {
        Commands.push_back(command);
        client::TFormBase::Command(command);
    }

    client::TPanel* Box;
    std::vector<QString> Events;
    std::vector<int> Commands;
    int Shows = 0;
    static inline int Alive = 0;

protected:
    void FormShow() override { ++Shows; }
};

// Registers test screens under the given names for the life of the object.
class ScopedTestScreens {
public:
    explicit ScopedTestScreens(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const QString name = QString::fromLatin1(n);
            client::RegisterScreen(name,
                                   [name](QWidget* owner) { return new TestScreen(owner, name); });
        }
    }
    ~ScopedTestScreens() { client::ClearScreenFactories(); }
};

}  // namespace coretest
