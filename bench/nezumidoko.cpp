// Step lateness of the card shuffle animation: the screens' timer chain arms
// every step as a precise one-shot timer that posts the step message, and the
// handler moves four card images as the screen does. Lateness is the time from the moment a
// step was due to the moment its handler ran; the goal is well under one
// 60 Hz frame (16.7 ms).
#include "exercises/core/NezumiDoko.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <random>
#include <vector>

#include "exercises/core/NezumiDokoAnimator.h"

using exercises::CNezumiDokoGame;

namespace {

class Board : public QWidget {
public:
    explicit Board(int questions)
        : questions_(questions),
          rng_(7),
          animator_(
              game_, [this](int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); },
              [this](const CNezumiDokoGame::Outcome& out) { OnStep(out); }) {
        resize(924, 628);
        const std::array<QRect, 4> homes = {QRect(178, 144, 160, 110), QRect(586, 144, 160, 110),
                                            QRect(586, 440, 160, 110), QRect(178, 440, 160, 110)};
        game_.SetLayout(homes, QSize(100, 100),
                        {QRect(412, 296, 100, 100), QRect(412, 296, 100, 100)},
                        {QRect(348, 296, 100, 100), QRect(476, 296, 100, 100)});
        for (auto*& c : cards_) {
            c = new QLabel(this);
            c->setScaledContents(true);
        }
        for (auto*& a : animals_) {
            a = new QLabel(this);
            a->setScaledContents(true);
        }
        animals_[0]->setPixmap(QPixmap::fromImage(pictures_.Mouse));
        animals_[1]->setPixmap(QPixmap::fromImage(pictures_.Cat));
        clock_.start();
    }

    void Run(QEventLoop* loop) {
        loop_ = loop;
        game_.NewQuestion(2, 10);
        animator_.RunNow();
    }

    std::vector<double> lateness_;

private:
    void OnStep(const CNezumiDokoGame::Outcome& out) {
        const qint64 now = clock_.nsecsElapsed();
        if (dueNs_ != 0) lateness_.push_back(static_cast<double>(now - dueNs_) / 1e6);
        dueNs_ = out.DelayMs > 0 ? now + static_cast<qint64>(out.DelayMs) * 1000000 : 0;
        for (int i = 0; i < 4; ++i) {
            const auto& c = game_.CardAt(i);
            cards_[static_cast<size_t>(i)]->setGeometry(c.Bounds);
            cards_[static_cast<size_t>(i)]->setVisible(c.Visible);
        }
        // Card faces are redrawn only when their look changes, as the screen does.
        if (game_.CardAt(0).Shown != look_ || out.Happened == CNezumiDokoGame::Event::Verdict) {
            look_ = game_.CardAt(0).Shown;
            for (int i = 0; i < 4; ++i)
                cards_[static_cast<size_t>(i)]->setPixmap(QPixmap::fromImage(
                    exercises::RenderNezumiCard(game_.CardAt(i), QSize(100, 100), pictures_)));
        }
        for (int a = 0; a < 2; ++a) {
            animals_[static_cast<size_t>(a)]->setGeometry(game_.AnimalRect(a));
            animals_[static_cast<size_t>(a)]->setVisible(game_.AnimalVisible(a));
        }
        if (out.Happened == CNezumiDokoGame::Event::AnswersStart) {
            // answer at once: the mouse's and the cat's cards
            for (int animal = 1; animal <= 2; ++animal)
                for (int i = 0; i < 4; ++i)
                    if (game_.CardAt(i).Content == animal) game_.Choose(i);
            animator_.RunNow();
        } else if (out.Happened == CNezumiDokoGame::Event::QuestionOver) {
            if (--questions_ <= 0) {
                loop_->quit();
                return;
            }
            game_.NewQuestion(2, 10);
            animator_.RunNow();
        }
    }

    CNezumiDokoGame game_;
    exercises::NezumiPictures pictures_;
    std::array<QLabel*, 4> cards_{};
    std::array<QLabel*, 2> animals_{};
    CNezumiDokoGame::Look look_ = CNezumiDokoGame::Look::Face;
    int questions_;
    std::mt19937 rng_;
    exercises::CNezumiDokoAnimator animator_;
    QEventLoop* loop_ = nullptr;
    QElapsedTimer clock_;
    qint64 dueNs_ = 0;
};

void BM_NezumiDokoStepLateness(benchmark::State& state) {
    std::vector<double> all;
    for (auto _ : state) {
        Board board(static_cast<int>(state.range(0)));
        board.show();
        QEventLoop loop;
        board.Run(&loop);
        loop.exec();
        all.insert(all.end(), board.lateness_.begin(), board.lateness_.end());
    }
    std::sort(all.begin(), all.end());
    if (all.empty()) return;
    state.counters["steps"] = static_cast<double>(all.size());
    state.counters["median_late_ms"] = all[all.size() / 2];
    state.counters["p99_late_ms"] = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    state.counters["worst_late_ms"] = all.back();
}
// Level 10, mouse and cat: 35 swaps of 10 frames of 20 ms per question.
BENCHMARK(BM_NezumiDokoStepLateness)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
