#pragma once
// The dialog in which one item of a training menu is chosen: the training
// and, as far as it has them, its kinds, difficulty, speed and number of
// questions, offered from the shared master tables.
#include <QDialog>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace manager {

// One item of a menu: ten values, each with the text shown for it.
struct TTrainingInfo {
    int TrainingID = 0;
    std::string TrainingName;
    int Kind1 = 0;
    std::string Kind1Name;
    int Kind2 = 0;
    std::string Kind2Name;
    int Level = 0;
    std::string LevelName;
    int Speed = 0;
    std::string SpeedName;
    int Count = 0;
    std::string CountName;
    int LoopCondition = 0;
    std::string LoopConditionName;
    int Loop = 0;
    std::string LoopName;
    int LevelupLevel = 0;
    std::string LevelupLevelName;
    int LevelupSpeed = 0;
    std::string LevelupSpeedName;
    bool Changed = false;  // OK took conditions a person chose (an untouched OK keeps the item)
};

class TDlgTrainingDetail : public QDialog {
    Q_OBJECT
public:
    explicit TDlgTrainingDetail(QWidget* owner = nullptr);

    QGroupBox* GroupBox1;
    QComboBox* ComboTraining;
    QComboBox* ComboKind1;
    QComboBox* ComboKind2;
    QComboBox* ComboLevel;
    QComboBox* ComboSpeed;
    QComboBox* ComboCount;
    QLineEdit* EditCount;
    QLabel* LabelCountUnit;
    QLabel* LabelStoredValue;  // a stored condition outside today's choices
    QPushButton* BitBtnSet;
    QPushButton* BitBtnCancel;

    // Keeps the record and fills the dialog from it; the record is written
    // only by a successful OK.
    void LoadItem(TTrainingInfo* info);
    void LoadParameters();
    bool ValidateItem();

    void ComboTrainingChange();
    void BitBtnSetClick();
    void EditCountExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PositionTraining(int index);
    TTrainingInfo* info_ = nullptr;
    bool touched_ = false;  // a person chose in a combo since the item was loaded
};

}  // namespace manager
