#pragma once
// What the hold tests of both configurations move and look for: the clocks of
// a window, driven as a test drives them, and the panels of a screen that ask.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <functional>
#include <vector>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/Questionhold.h"
#include "platform/Clock.h"
#include "platform/OneShotTimer.h"

namespace holdchecks {

inline void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// The window's clocks as a test moves them: the tick counter, every one-shot
// timer no hold takes, every timer of the window that counts.
class Clocks {
public:
    Clocks(QWidget* window, platform::ScopedManualOneShots& shots, platform::ScopedFakeClock& clock)
        : window_(window), shots_(shots), clock_(clock) {}

    // Returns how many timers and one-shots fired; at most `shots` one-shots
    // (the frames of an animation) fire.
    int Advance(uint32_t ms, int shots = 40) {
        clock_.advance(ms);
        int fired = 0;
        for (int i = 0; i < shots && shots_.fireNext(); ++i) {
            ++fired;
            QApplication::sendPostedEvents();
        }
        // Each counting timer's time is up, as its event tells it.
        for (const QPointer<QTimer>& t : Counting()) {
            if (!t || !t->isActive()) continue;
            const auto counted = QObject::connect(t, &QTimer::timeout, [&fired] { ++fired; });
            QTimerEvent up(t->timerId());
            QCoreApplication::sendEvent(t, &up);
            QObject::disconnect(counted);
        }
        Settle();
        return fired;
    }

    std::vector<QPointer<QTimer>> Counting() const {
        std::vector<QPointer<QTimer>> out;
        for (QTimer* t : window_->findChildren<QTimer*>())
            if (t->isActive()) out.emplace_back(t);
        return out;
    }

    int HeldShots() const {
        int n = 0;
        for (const auto& p : shots_.pending()) n += p.Held;
        return n;
    }

private:
    QWidget* window_;
    platform::ScopedManualOneShots& shots_;
    platform::ScopedFakeClock& clock_;
};

inline QString TextOf(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* p = qobject_cast<const client::TPanel*>(w)) return p->Caption();
    return {};
}

// The panels under `window` that ask: a sentence that ends in a question mark
// standing with its answers on a panel of its own, over a page. A sentence
// whose answers are the page's own (the exercise's question) is not one;
// `isScreen` tells a screen of the program, whose pages are where its own
// questions stand.
inline std::vector<QWidget*> PanelsThatAsk(QWidget* window,
                                           const std::function<bool(const QWidget*)>& isScreen) {
    std::vector<QWidget*> found;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString text = TextOf(w).trimmed();
        if (!text.endsWith(QStringLiteral("？")) && !text.endsWith(QLatin1Char('?'))) continue;
        QWidget* panel = w;
        while (panel && panel != window && panel->findChildren<client::TLabelButton*>().size() < 2)
            panel = panel->parentWidget();
        if (!panel || isScreen(panel) || isScreen(panel->parentWidget())) continue;
        if (std::find(found.begin(), found.end(), panel) == found.end()) found.push_back(panel);
    }
    return found;
}

// The question the hold knows that holds `panel`: the panel or a frame around it.
inline QWidget* HoldingQuestion(QWidget* panel, QWidget* window) {
    for (QWidget* w = panel; w && w != window; w = w->parentWidget())
        if (client::IsHoldingQuestion(w)) return w;
    return nullptr;
}

}  // namespace holdchecks
