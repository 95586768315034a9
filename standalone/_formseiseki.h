#pragma once
// The results browser: the saved runs of one training, newest first, a page
// at a time, and the deletion of all results.
#include <QString>
#include <cstdint>

#include "standalone/Dbseiseki.h"
#include "standalone/_formbase.h"

class QLabel;
class QTreeWidget;

namespace client {
class TLabelButton;
class TPanel;
}  // namespace client

namespace holm {

struct TrainingBlockTemplate;

class TFormSeiseki : public TFormBase {
    Q_OBJECT
public:
    static constexpr int MaxRowsPerPage = 30;  // the read buffer
    enum Column {
        ColNone0,
        ColDate,
        ColKind,
        ColLevel,
        ColSpeed,
        ColScore,
        ColTime,
        ColNone7,
        ColumnCount
    };

    explicit TFormSeiseki(QWidget* owner);

    void LabelButtonMenuClick(client::TLabelButton* sender);
    void LabelButtonTrainingNameClick();
    void LabelButtonSelectCloseClick();
    void LabelButtonPageMouseDown(client::TLabelButton* sender, Qt::MouseButton button, int x,
                                  int y);
    void LabelButtonDeleteClick();
    void LabelButtonExitClick();
    void ShowSeisekiPage();

    static QString KindText(const TrainingBlockTemplate& t, int index);
    static QString LevelText(const TrainingBlockTemplate& t, int index);
    int ScoreColumnWidth(uint16_t trainingId) const;
    int TimeColumnWidth(uint16_t trainingId) const;

    client::TPanel* Panel1;
    QLabel* Label1;
    client::TLabelButton* LabelButtonTrainingName;
    client::TPanel* PanelList;
    QTreeWidget* ListViewSeiseki;
    client::TPanel* PanelSelect;
    client::TLabelButton* LabelButtonMenu[14];
    client::TLabelButton* LabelButtonSelectClose;
    client::TLabelButton* LabelButtonPagePrev;
    client::TPanel* PanelPageNo;
    client::TLabelButton* LabelButtonPageNext;
    QLabel* LabelDefSize;
    client::TLabelButton* LabelButtonDelete;
    client::TLabelButton* LabelButtonExit;

    uint16_t TrainingID = 1;
    int32_t Page = 1;
    int32_t PageCount = 0;
    int32_t RowsPerPage = 1;
    int32_t Total = 0;    // the runs shown, damaged records left out
    int32_t Skipped = 0;  // damaged records of the chosen training
    int ReadError = 0;    // the chosen training's file is there and unreadable
    int CutBytes = 0;     // its last record is cut short (the whole ones are shown)
    QLabel* LabelReadError;
    bool SavedPrevEnabled = false;
    bool SavedNextEnabled = false;

protected:
    void FormShow() override;

private:
    void SetPageButton(client::TLabelButton* b, bool enabled);
    QString TrainingCaption(uint16_t trainingId) const;
    int HeaderWidth(int column) const;
};

}  // namespace holm
