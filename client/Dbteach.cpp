#include "client/Dbteach.h"

#include "platform/Clock.h"

namespace client {

SystemTime LocalSystemTime() {
    const QDateTime now = platform::LocalNow();
    const QDate d = now.date();
    const QTime t = now.time();
    SystemTime st;
    st.Year = static_cast<uint16_t>(d.year());
    st.Month = static_cast<uint16_t>(d.month());
    st.DayOfWeek = static_cast<uint16_t>(d.dayOfWeek() % 7);  // Qt: 7 = Sunday
    st.Day = static_cast<uint16_t>(d.day());
    st.Hour = static_cast<uint16_t>(t.hour());
    st.Minute = static_cast<uint16_t>(t.minute());
    st.Second = static_cast<uint16_t>(t.second());
    st.Milliseconds = static_cast<uint16_t>(t.msec());
    return st;
}

void CDBTeach::Start(const std::string& trainingDate, const std::string& trainingTime,
                     int32_t groupHistoryNo) {
    TrainingDate = trainingDate;
    TrainingTime = trainingTime;
    GroupHistoryNo = groupHistoryNo;
    Clock.Start();
    EndMs = 0;
    Count = 0;
    HistoryNos.clear();
    StartTime = LocalSystemTime();
    Running = true;
}

void CDBTeach::Stop() {
    // The clock goes on: a save that failed is tried again later with the
    // time until then.
    EndMs = Clock.Elapsed();
    EndTime = LocalSystemTime();
}

void CDBTeach::Reset() {
    GroupHistoryNo = 0;
    Clock.Reset();
    EndMs = 0;
    Count = 0;
    HistoryNos.clear();
    Running = false;
    StartTime = SystemTime{};
    EndTime = SystemTime{};
}

void CDBTeach::CountUp() {
    if (Running) ++Count;
}

void CDBTeach::AddHistoryNo(int32_t historyNo) {
    if (Running) HistoryNos.push_back(historyNo);
}

static int RoundedSeconds(uint32_t ms) { return static_cast<int>((uint64_t{ms} + 500) / 1000); }

int CDBTeach::GetSeconds() const { return RoundedSeconds(EndMs); }

int CDBTeach::GetSecondsNow() const { return RoundedSeconds(Clock.Elapsed()); }

}  // namespace client
