#pragma once
// The record of one running guided training.
#include <cstdint>
#include <string>
#include <vector>

#include "client/content/Timecount.h"

namespace client {

// Local wall-clock time, field by field.
struct SystemTime {
    uint16_t Year = 0;
    uint16_t Month = 0;
    uint16_t DayOfWeek = 0;  // 0 = Sunday
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint16_t Milliseconds = 0;
};

SystemTime LocalSystemTime();

class CDBTeach {
public:
    CDBTeach() { Reset(); }

    void Start(const std::string& trainingDate, const std::string& trainingTime,
               int32_t groupHistoryNo);
    void Stop();
    void Reset();
    void CountUp();
    void AddHistoryNo(int32_t historyNo);
    // On the run clock: the time a question holds the window never counts.
    int GetSeconds() const;
    int GetSecondsNow() const;

    std::string TrainingDate;  // 'YYYYMMDD' from the server at the start
    std::string TrainingTime;  // 'HHMMSS'
    std::string Comment;
    int32_t GroupHistoryNo = 0;
    CTimeCount Clock;    // runs from the start
    uint32_t EndMs = 0;  // the clock's reading at the last Stop
    int32_t Count = 0;
    // HistoryNo of every run saved during this guided training, so a new
    // GroupHistoryNo moves exactly these runs.
    std::vector<int32_t> HistoryNos;
    bool Running = false;
    SystemTime StartTime;
    SystemTime EndTime;
};

}  // namespace client
