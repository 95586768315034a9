#pragma once
// Set-up shared by the training-content tests: the people fixture (fresh
// database, data module connected, admin logged in, boxes recorded) plus
// small rows of trainings and menus and a way to make one statement fail.
#include <QAbstractButton>
#include <QTest>
#include <string>

#include "tests/manager/Peoplefixture.h"
#include "tests/support/PersonInput.h"

namespace ctest {

// A person's press on the button, at its place on its window.
inline void Click(QAbstractButton* b) { EXPECT_TRUE(solvane::test::Press(b)); }

class ContentTest : public ptest::PeopleTest {
protected:
    // A training of our own with the given flags ("1"/"0" each for Kind1,
    // Kind2, Level, Speed, Count) and counts.
    void AddTraining(int id, const std::string& name, const std::string& flags, int defaultCount,
                     int minCount, int maxCount, int sortNo = 100) {
        auto flag = [&](int i) { return std::string(flags[i] == '1' ? "true" : "false"); };
        env->Exec(
            "INSERT INTO mst_Training (TrainingID, TrainingName, GroupFlg, SortNO, Kind1Flg, "
            "Kind2Flg, LevelFlg, SpeedFlg, CountFlg, DefaultCount, MinCount, MaxCount) VALUES (" +
            std::to_string(id) + ", '" + name + "', true, " + std::to_string(sortNo) + ", " +
            flag(0) + ", " + flag(1) + ", " + flag(2) + ", " + flag(3) + ", " + flag(4) + ", " +
            (defaultCount < 0 ? std::string("NULL") : std::to_string(defaultCount)) + ", " +
            std::to_string(minCount) + ", " + std::to_string(maxCount) + ")");
    }
    void AddPara(int trainingId, int attribute, int no, const std::string& name, int sortNo,
                 bool deleted = false) {
        env->Exec(
            "INSERT INTO mst_TrainingPara (TrainingID, ParaAttribute, No, Name, SortNO, Deleted) "
            "VALUES (" +
            std::to_string(trainingId) + ", " + std::to_string(attribute) + ", " +
            std::to_string(no) + ", '" + name + "', " + std::to_string(sortNo) + ", " +
            (deleted ? "true" : "false") + ")");
    }
    void AddMenu(int id, int sortNo, const std::string& name, int attribute, bool used = true,
                 bool deleted = false) {
        env->Exec(
            "INSERT INTO mst_TrainingGroup (TrainingGroupID, SortNo, Name, Name2, Note, "
            "TrainingAttribute, Used, Deleted) VALUES (" +
            std::to_string(id) + ", " + std::to_string(sortNo) + ", '" + name + "', '', 'メモ" +
            std::to_string(id) + "', " + std::to_string(attribute) + ", " +
            (used ? "true" : "false") + ", " + (deleted ? "true" : "false") + ")");
    }
    // Values: TrainingID, Kind1, Kind2, Level, Speed, Count, LoopCondition, Loop.
    void AddItem(int groupId, int detailNo, const std::string& values) {
        env->Exec(
            "INSERT INTO mst_TrainingGroupDetail (TrainingGroupID, DetailNo, TrainingID, Kind1, "
            "Kind2, Level, Speed, Count, LoopCondition, Loop, LevelupLevel, LevelupSpeed) VALUES "
            "(" +
            std::to_string(groupId) + ", " + std::to_string(detailNo) + ", " + values + ", 0, 0)");
    }
    // Every statement on table that matches the row condition (on NEW, or OLD
    // for a delete) fails with a server error from now on.
    void FailWhen(const std::string& table, const std::string& op, const std::string& condition) {
        const std::string fn = "fail_" + table + "_" + op;
        const std::string row = op == "DELETE" ? "OLD" : "NEW";
        env->Exec("CREATE FUNCTION " + fn + "() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF " +
                  condition + " THEN RAISE EXCEPTION 'refused for the test'; END IF; RETURN " +
                  row + "; END $$");
        env->Exec("CREATE TRIGGER " + fn + " BEFORE " + op + " ON " + table +
                  " FOR EACH ROW EXECUTE FUNCTION " + fn + "()");
    }
    void StopFailing(const std::string& table, const std::string& op) {
        env->Exec("DROP TRIGGER fail_" + table + "_" + op + " ON " + table);
    }
    int Count(const std::string& table, const std::string& where) {
        return std::stoi(S("SELECT COUNT(*) FROM " + table + " WHERE " + where));
    }
    // The box texts recorded so far, joined with "|".
    std::string BoxLog() const {
        std::string log;
        for (const QString& t : Texts()) log += (log.empty() ? "" : "|") + t.toStdString();
        return log;
    }
};

// The error box of a composite message with these catalogue texts, in order.
inline std::string Composite(std::initializer_list<const char*> lines) {
    std::string s = "以下のエラーが発生しました。\n\n";
    for (const char* l : lines) s += std::string("  - ") + l + "\n";
    return s + "\n該当項目を修正してください。";
}

}  // namespace ctest
