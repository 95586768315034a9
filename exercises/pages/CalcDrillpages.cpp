/*
 * Builds the pages of an arithmetic drill and shows its run's progress on them, with answers
 * either picked from three buttons or typed into an edit. BuildPages must come before the rest,
 * and BuildResultList before a run lists its questions, since judgements are also written into
 * that list. ArrangeMode sets the flag three_, which decides the parts ShowQuestion fills and the
 * input that is accepted. Input passes through the click handlers or AnswerEvent to the run, which
 * reports back through the view overrides. List row i belongs to question i throughout.
 */
#include "exercises/pages/CalcDrillpages.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <initializer_list>

#include "client/components/Labelbutton.h"
#include "client/components/Panel.h"
#include "client/components/_frame20select.h"
#include "client/components/_frameinputdigit.h"
#include "client/content/Commonresource.h"
#include "exercises/kit/Pagebuilders.h"

namespace exercises {

using namespace kit;
using client::TLabelButton;

namespace {
// The question label, the edit and the label that replaces the edit share this top and height so
// that they stand on one line; the edit is inset by 5 pixels above and below.
constexpr int QuestionTop = 90;
constexpr int QuestionHeight = 110;
constexpr int EditWidth = 240;

// Rows as high as the list makes them: the line's room above and below the
// glyphs may go, so that ten rows stand on the page at a readable face.
class TRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int RowHeight = 0;  // 0: the face's own line

    // Only the height is replaced. The width stays the text's own, because resizeColumnToContents
    // relies on it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (RowHeight > 0) size.setHeight(RowHeight);
        return size;
    }
};

// The height a row's glyphs take in `font`: its brackets reach highest and lowest.
int InkHeight(const QFont& font) {
    // tightBoundingRect measures the drawn glyphs alone, without the ascent and descent room that
    // a line of the face includes.
    return QFontMetrics(font).tightBoundingRect(QStringLiteral("(0123456789)＝正解")).height();
}
}  // namespace

// modes is a set of bits. The widgets of a mode that is not asked for stay null, so code shared by
// both modes has to test them before use.
void TCalcDrillPages::BuildPages(QWidget* form, QWidget* input, QWidget* play, uint32_t pageColor,
                                 CCalcDrillRun* run, int modes) {
    run_ = run;
    play_ = play;
    const int pageWidth = play->width();

    // Conditions page: seven kinds in two rows, twenty levels.
    Label2 = MakeLabel(input, QStringLiteral("Label2"),
                       QStringLiteral("計算方式を選択してください"), 20, 6, 884, 50, 36);
    QStringList kinds;
    for (int i = 1; i <= CCalcDrill::KindCount; ++i) kinds << CCalcDrill::KindCaption(i);
    const auto kindButtons = MakeSelectButtons(input, KindSelect, QStringLiteral("LabelButtonKind"),
                                               kinds, {20, 58, 214, 62, 222, 66, 4, 36});
    // Needs exactly KindCount buttons, as std::copy does not check the size of LabelButtonKind.
    std::copy(kindButtons.begin(), kindButtons.end(), LabelButtonKind);
    Label1 = MakeLabel(input, QStringLiteral("Label1"), QStringLiteral("レベルを選択してください"),
                       20, 196, 884, 50, 36);
    FrameLevelSelect = new client::TFrame20Select(input, QStringLiteral("FrameLevelSelect"));
    FrameLevelSelect->setAutoFillBackground(false);
    FrameLevelSelect->move((input->width() - FrameLevelSelect->width()) / 2, 250);

    // Play page: the parts every drill shows.
    PanelMondaiNo =
        MakePanel(play, QStringLiteral("PanelMondaiNo"), QString(), 20, 10, 200, 60, 0x800000);
    LabelComment = MakeLabel(play, QStringLiteral("LabelComment"), QString(), 236, 10, 680, 60, 30);

    if (modes & ThreeChoiceMode) {
        PanelMondai = MakePanel(play, QStringLiteral("PanelMondai"), QString(), 20, 84, 884, 130,
                                0x000000, 80);
        Panel3Taku =
            MakePanel(play, QStringLiteral("Panel3Taku"), QString(), 20, 228, 560, 390, pageColor);
        static const char16_t* const Marks[3] = {u"①", u"②", u"③"};
        for (int i = 0; i < 3; ++i) {
            LabelNo[i] = MakeLabel(Panel3Taku, QStringLiteral("LabelNo%1").arg(i + 1),
                                   QString::fromUtf16(Marks[i]), 0, 10 + i * 126, 90, 110, 64,
                                   Qt::AlignCenter);
            auto* b = MakeButton(Panel3Taku, QStringLiteral("LabelButtonAns%1").arg(i + 1),
                                 QString(), 100, 10 + i * 126, 440, 110, ButtonColor, 72);
            // Tags run from 100 to 102; LabelButtonAnsClick subtracts the 100 again.
            b->Tag = 100 + i;
            QObject::connect(b, &TLabelButton::clicked, form,
                             [this, b] { LabelButtonAnsClick(b); });
            LabelButtonAns[i] = b;
        }
    }
    if (modes & TypedMode) {
        LabelMondai = MakeLabel(play, QStringLiteral("LabelMondai"), QString(), 20, QuestionTop,
                                442, QuestionHeight, 80, Qt::AlignRight | Qt::AlignVCenter);
        EditKotae = MakeAnswerEdit(play, QStringLiteral("EditKotae"), 462, QuestionTop + 5,
                                   EditWidth, QuestionHeight - 10, 72);
        // The form's event filter has to pass these events to AnswerEvent, otherwise Enter would
        // not submit the typed answer.
        EditKotae->installEventFilter(form);
        // Lies over the edit and takes its place once an answer is submitted.
        LabelKotae = MakeLabel(play, QStringLiteral("LabelKotae"), QString(), 462, QuestionTop,
                               EditWidth, QuestionHeight, 80);
        LabelMondai->setProperty("sizedToText", true);  // NextQuestion fits it to the question
        LabelKotae->setStyleSheet(
            QStringLiteral("color: rgb(0, 255, 0); background: transparent;"));
        LabelKotae->hide();
        FrameInputDigit1 = new client::TFrameInputDigit(play, QStringLiteral("FrameInputDigit1"));
        FrameInputDigit1->move((pageWidth - FrameInputDigit1->width()) / 2, 336);
    }

    // The position given here is provisional: ArrangeMode places both judgement labels to suit the
    // answer mode.
    LabelHantei = MakeLabel(play, QStringLiteral("LabelHantei"), QString(), 0, 0, 160, 150, 140,
                            Qt::AlignCenter);
    LabelHantei->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    LabelHantei->hide();
    LabelHanteiA = MakeLabel(play, QStringLiteral("LabelHanteiA"), QString(), 0, 0, 320, 70, 36,
                             Qt::AlignCenter);
    LabelHanteiA->setStyleSheet(QStringLiteral("color: yellow; background: transparent;"));
    LabelHanteiA->setWordWrap(true);
    LabelHanteiA->hide();

    PanelReviseQuery = MakeQuestionPanel(play, QStringLiteral("PanelReviseQuery"), QString(), 112,
                                         150, 700, 330, 0x800000);
    PanelReviseQuery->SetBevel(client::TPanel::bvRaised, 2);
    LabelReviseCommnet = MakeLabel(PanelReviseQuery, QStringLiteral("LabelReviseCommnet"),
                                   QString(), 20, 24, 660, 60, 40, Qt::AlignCenter);
    Label4 =
        MakeLabel(PanelReviseQuery, QStringLiteral("Label4"),
                  QStringLiteral("間違い直しを行いますか？"), 20, 96, 660, 60, 40, Qt::AlignCenter);
    LabelButtonNextActionReviseOK =
        MakeButton(PanelReviseQuery, QStringLiteral("LabelButtonNextActionReviseOK"),
                   QStringLiteral("はい"), 120, 204, 200, 90, ButtonColor);
    // 1 stands for yes and 0 for no when LabelButtonNextActionReviseClick reads the tag.
    LabelButtonNextActionReviseOK->Tag = 1;
    LabelButtonNextActionReviseCencel =
        MakeButton(PanelReviseQuery, QStringLiteral("LabelButtonNextActionReviseCencel"),
                   QStringLiteral("いいえ"), 380, 204, 200, 90, 8404992);
    LabelButtonNextActionReviseCencel->Tag = 0;
    for (TLabelButton* b : {LabelButtonNextActionReviseOK, LabelButtonNextActionReviseCencel})
        QObject::connect(b, &TLabelButton::clicked, form,
                         [this, b] { LabelButtonNextActionReviseClick(b); });
    PanelReviseQuery->hide();

    TimerWait = MakeTimer(form, QStringLiteral("TimerWait"));
    QObject::connect(TimerWait, &QTimer::timeout, form, [this] { TimerWaitTimer(); });
    run_->AttachTimer(TimerWait);
    // Has to come last, since it uses the comment label, the judgement labels and the second-pass
    // panel without null tests. A form built with BothModes starts with three choices, as 3 & 1 is
    // not zero.
    ArrangeMode(modes & ThreeChoiceMode);
}

void TCalcDrillPages::BuildResultList(QWidget* output, int x, int y, int w, int h, int facePx) {
    // Keeps the full-size font apart from the list's, so that SizeResultList starts from it each
    // time and the shrinking does not add up from run to run.
    LabelDefSize =
        MakeLabel(output, QStringLiteral("LabelDefSize"), QString(), 0, 0, 10, 10, facePx);
    LabelDefSize->hide();
    ListViewKekka = new QTreeWidget(output);
    ListViewKekka->setObjectName(QStringLiteral("ListViewKekka"));
    ListViewKekka->setColumnCount(COL_COUNT);
    ListViewKekka->setHeaderHidden(true);
    ListViewKekka->setRootIsDecorated(false);
    ListViewKekka->setSelectionMode(QAbstractItemView::NoSelection);
    ListViewKekka->setFocusPolicy(Qt::NoFocus);
    ListViewKekka->setFont(LabelDefSize->font());
    ListViewKekka->setStyleSheet(
        QStringLiteral("QTreeWidget { background: black; border: 1px solid gray; }"));
    ListViewKekka->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view may take one row's height for all of them, which is also what SizeResultList
    // assumes when it measures row 0.
    ListViewKekka->setUniformRowHeights(true);
    // A view does not own its delegate, so the list is made its parent to have it deleted.
    // SizeResultList casts the delegate back to this type without a check.
    ListViewKekka->setItemDelegate(new TRowDelegate(ListViewKekka));
    ListViewKekka->setGeometry(x, y, w, h);
}

void TCalcDrillPages::ArrangeMode(bool threeChoice) {
    // The request yields to what was built: without Panel3Taku the mode is typed, and without
    // LabelMondai it is three-choice, whatever the argument says.
    three_ = threeChoice && Panel3Taku;
    if (!LabelMondai) three_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{PanelMondai, Panel3Taku})
        if (w) w->setVisible(three_);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelMondai, EditKotae, FrameInputDigit1})
        if (w) w->setVisible(!three_);
    // Not shown with the other typed parts, because it belongs to the time after an answer.
    if (LabelKotae) LabelKotae->hide();
    LabelComment->setText(three_ ? QStringLiteral("答えをクリックまたは、数字で入力してください。")
                                 : QStringLiteral("答えを入力してください。"));
    // With three choices the judgement stands to the right of the answer panel, which ends at x =
    // 580; with typed answers it stands below the question line.
    if (three_) {
        LabelHantei->setGeometry(640, 250, 200, 170);
        LabelHanteiA->setGeometry(590, 440, 320, 100);
    } else {
        LabelHantei->setGeometry(30, 200, 170, 150);
        LabelHanteiA->setGeometry(210, 236, 690, 80);
    }
    // Keeps the second-pass question above the play page's other widgets, which it overlaps.
    PanelReviseQuery->raise();
}

void TCalcDrillPages::ShowChoices(int kind, int level) {
    // Values out of range are brought into it before a button is selected.
    KindSelect.Select(CCalcDrill::ClampKind(kind));
    FrameLevelSelect->SetSelect(CCalcDrill::ClampLevel(level));
}

int TCalcDrillPages::ReadKind(int current) const {
    // 0 means that nothing is selected, so the caller's kind is kept.
    return KindSelect.Selected > 0 ? KindSelect.Selected : current;
}

int TCalcDrillPages::ReadLevel(int current) const {
    return FrameLevelSelect->Select.Selected > 0 ? FrameLevelSelect->Select.Selected : current;
}

QColor TCalcDrillPages::ListViewKekkaCustomDrawSubItem(int column) {
    switch (column) {
        case COL_ANSWER:
            return QColor(0x00, 0xFF, 0x00);
        case COL_MARK:
            return QColor(0xFF, 0x00, 0x00);
        case COL_RIGHT_ANSWER:
            return QColor(0xFF, 0xFF, 0x00);
        default:
            return Qt::white;
    }
}

// Call it after the list is filled, since both the font and the column widths are measured from
// the rows present. An empty list skips the fitting and keeps the full-size font.
void TCalcDrillPages::SizeResultList() {
    // The ten rows of a run fit without a scroll bar: LabelDefSize's face, or
    // the largest below it whose rows fit, never under two thirds of it (24 px
    // on a 1024 × 768 screen). A row need not be as high as the face's line
    // (in some faces half as high again as its glyphs): only as its glyphs.
    QFont font = LabelDefSize->font();
    // Integer division rounds down: a 36 pixel face may shrink to 24, a 35 pixel one to 23.
    const int least = font.pixelSize() * 2 / 3;
    // Beyond ten rows the fitting still counts ten, and the rest are reached by scrolling.
    const int rows = std::min(ListViewKekka->topLevelItemCount(), 10);
    // The frame takes its width at the top and at the bottom.
    const int room = ListViewKekka->height() - 2 * ListViewKekka->frameWidth();
    // Measuring changes the list's font as a side effect, because sizeHintForRow works with the
    // font that is set. The smaller of line height and glyph height counts, as the delegate can
    // squeeze out the line's spare room.
    const auto rowHeight = [this](const QFont& face) {
        ListViewKekka->setFont(face);
        return std::min(ListViewKekka->sizeHintForRow(0), InkHeight(face));
    };
    auto* delegate = static_cast<TRowDelegate*>(ListViewKekka->itemDelegate());
    // A height forced by an earlier call would otherwise be measured in place of the face's own.
    delegate->RowHeight = 0;
    // Goes down one pixel at a time until the rows fit or the least size is reached. Ten rows of
    // 31 pixels in a room of 300 need 310, so the next smaller face is tried.
    while (rows > 0 && font.pixelSize() > least && rows * rowHeight(font) > room)
        font.setPixelSize(font.pixelSize() - 1);
    // Needed after the loop too: on reaching the least size, or with no rows, the final font has
    // not been set by the measuring.
    ListViewKekka->setFont(font);
    ListViewKekka->doItemsLayout();
    // The loop may have accepted a face by its glyph height alone, or stopped at the least size,
    // so the real rows can still be too high. Rounding down keeps the total within the room: 378 /
    // 10 gives 37, or 370 in all.
    if (rows > 0 && rows * ListViewKekka->sizeHintForRow(0) > room) {
        delegate->RowHeight = room / rows;
        ListViewKekka->doItemsLayout();
    }
    // This column holds only empty text, so its width is fixed instead of measured.
    ListViewKekka->setColumnWidth(COL_CAPTION, 24);
    for (int c = COL_NUMBER; c < COL_COUNT; ++c) ListViewKekka->resizeColumnToContents(c);
    // The answer stands apart from its mark.
    ListViewKekka->setColumnWidth(COL_ANSWER,
                                  ListViewKekka->columnWidth(COL_ANSWER) +
                                      QFontMetrics(font).horizontalAdvance(QLatin1Char(' ')));
}

void TCalcDrillPages::SetListText(int row, int column, const QString& text) {
    // topLevelItem gives null for a row that does not exist, and the text is then dropped.
    if (QTreeWidgetItem* item = ListViewKekka->topLevelItem(row)) item->setText(column, text);
}

// Rows are added in question order, which lets ShowJudgement use a question's index as its row.
void TCalcDrillPages::ListQuestions(const std::vector<CalcQuestion>& questions) {
    ListViewKekka->clear();
    PanelReviseQuery->hide();
    for (int i = 0; i < static_cast<int>(questions.size()); ++i) {
        const CalcQuestion& q = questions[static_cast<size_t>(i)];
        // Passing the list to the constructor appends the item and gives the list ownership of it;
        // clear() deletes the items of the previous run.
        auto* item = new QTreeWidgetItem(ListViewKekka);
        item->setText(COL_CAPTION, QString());
        item->setText(COL_NUMBER, CCalcDrill::NumberText(i));
        item->setText(COL_LEFT, QString::number(q.Left));
        item->setText(COL_OPERATOR,
                      QStringLiteral(" %1 ").arg(CCalcDrill::OperatorSymbol(q.Operator)));
        item->setText(COL_RIGHT, QString::number(q.Right));
        item->setText(COL_EQUALS, QStringLiteral(" ＝ "));
        // Holds the right answer at first; ShowJudgement overwrites it with the user's.
        item->setText(COL_ANSWER, QString::number(q.Answer));
        item->setText(COL_MARK, QString());
        item->setText(COL_RIGHT_LABEL, QStringLiteral(" 正解 "));
        item->setText(COL_RIGHT_ANSWER, QString::number(q.Answer));
        // The colour is tied to the column, not the text, so later calls of SetListText need not
        // set it again.
        for (int c = 0; c < COL_COUNT; ++c)
            item->setForeground(c, ListViewKekkaCustomDrawSubItem(c));
    }
}

// index counts from 0 and the caption from 1. values is read only with three choices.
void TCalcDrillPages::ShowQuestion(int index, const CalcQuestion& q, const int values[3]) {
    const QString text = CCalcDrill::QuestionText(q);
    PanelMondaiNo->SetCaption(QString::asprintf("第%d問", index + 1));
    PanelMondaiNo->show();
    if (three_) {
        PanelMondai->SetCaption(text);
        PanelMondai->show();
        for (int i = 0; i < 3; ++i) {
            TLabelButton* b = LabelButtonAns[i];
            b->SetCaption(QString::number(values[i]));
            b->SetColor(ButtonColor);
            // Clears the marking that LabelButtonAnsClick left on the chosen button, which would
            // otherwise show the next time the buttons are disabled.
            b->SetDisabledColor(0x808080, 0xFFFFFF);
            b->setEnabled(true);
        }
        Panel3Taku->show();
    } else {
        LabelMondai->setText(text);
        // A question no wider than half the page ends at the page's centre.
        const int pageWidth = play_->width();
        const int width = QFontMetrics(LabelMondai->font()).horizontalAdvance(text) + 4;
        // On a page 900 wide, a question of 300 starts at 150 and ends at the centre, 450. One of
        // 500 with an edit of 240 starts at 160, so that the edit ends at the page's right edge;
        // max keeps a still longer one from starting left of the page.
        const int left = width <= pageWidth / 2
                             ? pageWidth / 2 - width
                             : std::max(0, pageWidth - width - EditKotae->width());
        LabelMondai->setGeometry(left, LabelMondai->y(), width, LabelMondai->height());
        LabelMondai->show();
        // Both follow the question's right end, so the submitted text appears where it was typed.
        EditKotae->move(left + width, EditKotae->y());
        LabelKotae->move(left + width, LabelKotae->y());
        EditKotae->clear();
        EditKotae->setEnabled(true);
        EditKotae->show();
        LabelKotae->hide();
        FrameInputDigit1->show();
        if (play_->isVisible()) EditKotae->setFocus();
    }
    LabelComment->show();
    LabelHantei->hide();
    LabelHanteiA->hide();
}

// Expects State and UserAnswer to be set already. During the second pass a wrong answer brings a
// message about trying again in place of the right answer.
void TCalcDrillPages::ShowJudgement(int index, const CalcQuestion& q, bool secondPass) {
    const bool right = q.State == CALC_RIGHT;
    SetListText(index, COL_ANSWER, QString::number(q.UserAnswer));
    if (right) {
        LabelHantei->setText(QStringLiteral("○"));
        // A right answer needs no correction beside it, so both cells are emptied; after a wrong
        // one they keep what ListQuestions wrote.
        SetListText(index, COL_RIGHT_LABEL, QString());
        SetListText(index, COL_RIGHT_ANSWER, QString());
        LabelHanteiA->hide();
    } else {
        LabelHantei->setText(QStringLiteral("×"));
        LabelHanteiA->setText(secondPass ? QStringLiteral("不正解です。やり直します。")
                                         : QString::asprintf("正解は %d", q.Answer));
        LabelHanteiA->show();
    }
    client::PlayResultSound(right);
    // Copies the mark from the label, so it has to follow the setText calls above.
    SetListText(index, COL_MARK, LabelHantei->text());
    LabelHantei->show();
    LabelComment->hide();
}

// Serves both modes by skipping the parts that were not built. The question number stays visible.
void TCalcDrillPages::HideQuestion() {
    for (QWidget* w : std::initializer_list<QWidget*>{PanelMondai, Panel3Taku, LabelMondai,
                                                      EditKotae, LabelKotae, FrameInputDigit1,
                                                      LabelHantei, LabelHanteiA, LabelComment})
        if (w) w->hide();
}

void TCalcDrillPages::AskSecondPass(int wrong) {
    LabelReviseCommnet->setText(QString::asprintf("不正解が %d 問ありました。", wrong));
    PanelReviseQuery->show();
    PanelReviseQuery->raise();
}

void TCalcDrillPages::TimerWaitTimer() { TimerWaitStep(TimerWait, play_, *run_); }

void TCalcDrillPages::LabelButtonAnsClick(TLabelButton* sender) {
    // The clicked signal is not the only way in: keys arrive here through
    // ApplicationEvents1Message.
    if (!three_ || !run_->Accepting() || play_->isHidden()) return;
    const int index = sender->Tag - 100;
    if (index < 0 || index > 2) return;
    // The buttons are marked and disabled before the run hears of the answer, so the view calls
    // that follow find the choice already settled.
    for (int i = 0; i < 3; ++i) {
        LabelButtonAns[i]->SetDisabledColor(i == index ? ButtonColor : 0x808080, 0xFFFFFF);
        LabelButtonAns[i]->setEnabled(false);
    }
    run_->AnswerButton(index);
}

// The result decides what the edit receives: false lets the key through, true discards it. While
// the run accepts answers, a plain 7 returns false and is typed; at other times it is swallowed.
bool TCalcDrillPages::EditKotaeKeyPress(QKeyEvent* e) {
    const int key = e->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9 &&
        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return !run_->Accepting();
    if (key == Qt::Key_Backspace) return !run_->Accepting();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && run_->Accepting() && !three_ &&
        !play_->isHidden()) {
        // An empty answer is no answer: the question stays open and its time runs on.
        const QString text = EditKotae->text();
        if (text.isEmpty()) return true;
        // The label must take the text before the run judges it, as the edit is hidden from here
        // until the next question.
        LabelKotae->setText(text);
        LabelKotae->show();
        EditKotae->hide();
        run_->Answer(CCalcDrill::ParseAnswer(text));
    }
    // Remaining keys are discarded, letters and Ctrl or Alt with a digit among them, so typing
    // yields digits only.
    return true;
}

bool TCalcDrillPages::ApplicationEvents1Message(QObject*, QEvent* event) {
    const int button = AnswerKeyIndex(event);
    // The test of three_ also guarantees that the answer buttons exist. Returning false lets the
    // event go on to its receiver.
    if (button < 0 || !three_ || !run_->Accepting() || !play_->isVisible()) return false;
    LabelButtonAnsClick(LabelButtonAns[button]);
    return true;
}

bool TCalcDrillPages::AnswerEvent(QObject* watched, QEvent* event) {
    // Key presses in the edit are settled here and never tried as answer buttons. The null test
    // covers forms without the typed mode.
    if (EditKotae && watched == EditKotae && event->type() == QEvent::KeyPress)
        return EditKotaeKeyPress(static_cast<QKeyEvent*>(event));
    return ApplicationEvents1Message(watched, event);
}

void TCalcDrillPages::LabelButtonNextActionReviseClick(TLabelButton* sender) {
    // Accepts a click only while the run is waiting for this decision, so a second click on either
    // button has no effect once it is made.
    if (play_->isHidden() || !PanelReviseQuery->isVisible() || !run_->AskingSecondPass()) return;
    PanelReviseQuery->hide();
    // The hook runs before the run is told, so a derived form can prepare its page before the
    // second pass begins. A no skips the hook but is still reported to the run.
    if (sender->Tag == 1) BeforeSecondPass();
    run_->ChooseSecondPass(sender->Tag == 1);
}

}  // namespace exercises
