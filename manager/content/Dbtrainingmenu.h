#pragma once
// Training menus in the shared database: the list of one attribute and its
// order, one menu with its items, the default menus, the offered-menu count
// and the storing. A stored menu is never changed in place: a new version is
// inserted under a new TrainingGroupID and the old row is marked deleted.
#include <optional>
#include <string>
#include <vector>

#include "manager/shell/Dbaccess.h"

namespace manager {

// One item of a menu: the values stored and the texts shown for them.
struct CTrainingMenuItem {
    int TrainingID = 0;
    int Kind1 = 0;
    int Kind2 = 0;
    int Level = 0;
    int Speed = 0;
    int Count = 0;
    std::string TrainingName;
    std::string Kind1Name;
    std::string Kind2Name;
    std::string LevelName;
    std::string SpeedName;
    std::string CountName;
    // The stored item this one was read from (0: a new one) and whether a person chose other
    // conditions for it: an item nobody changed is stored again as it was, every column.
    int StoredDetailNo = 0;
    bool Changed = false;
};

struct CTrainingMenu {
    int Attribute = 1;         // 1 recommended, 2 a patient's own, 4 default
    std::string GroupID;       // the stored version; "" for a menu not stored yet
    std::string PatientID;     // UserID of the patient (Attribute 2)
    std::string LoadedSortNo;  // "" for a new menu
    std::string Name;
    std::string Note;
    bool Used = true;
    std::vector<CTrainingMenuItem> Items;
    // Which of the stored version's values a person changed; a new version takes the others
    // from the stored row as they are (NULL and line breaks included).
    bool NameChanged = true;
    bool NoteChanged = true;
    bool UsedChanged = true;
};

struct CTrainingMenuListRow {
    int GroupID = 0;
    int SortNo = 0;
    std::string Name;
    std::string Note;
    std::string UsedMark;  // "○" offered, "×" not
    // A patient's own menu (ListPatientMenus): whose it is, as the staff find them.
    std::string PatientID;
    std::string PatientName;  // "山田 花子（yamada）"
    // A menu of a kind the list is not for: its stored kind, "1000（登録値）"; else "".
    std::string StoredAttribute;
};

class CDBTrainingMenu {
public:
    explicit CDBTrainingMenu(CDatabase* db) : query_(db) {}

    // Menus of the attribute that are not deleted, by SortNo; for the recommended menus (1)
    // also those no other list shows: of a kind other than 1, 2 and 4, or of kind 2 with no
    // patient linked.
    std::vector<CTrainingMenuListRow> ListMenus(int attribute);
    // Each live patient's own menu (the copies a file's import made among
    // them), by the patients' readings.
    std::vector<CTrainingMenuListRow> ListPatientMenus();
    // Exchanges the SortNo of two menus in one transaction.
    void SwapSortNo(int groupId1, int sortNo1, int groupId2, int sortNo2);

    // The patient's menu id from mst_Patient; "" when the patient has none.
    std::string PatientGroupID(const std::string& patientUserId);
    // Name, note, Used, SortNo and items of the menu (deleted or not), items
    // by DetailNo; false when there is no such menu. A count without a named
    // value shows as the number followed by "問" for a training that counts.
    bool ReadMenu(const std::string& groupId, CTrainingMenu& menu);

    // Menus offered of the attribute, the row groupId itself not counted.
    int CountOfferedMenus(int attribute, const std::string& exceptGroupId);

    // Steps that run inside the caller's transaction on the same database
    // (the exchange-file import uses them too). SaveAsNewGroup returns the
    // new TrainingGroupID; menu.GroupID is not changed.
    void RetireGroup(const CTrainingMenu& menu);
    std::string SaveAsNewGroup(const CTrainingMenu& menu);
    // The stored version menu.GroupID again under a new id, with what a person changed on it;
    // deleted is its Deleted flag as stored before it was retired ("t", "f" or none).
    std::string SaveAsNewVersion(const CTrainingMenu& menu,
                                 const std::optional<std::string>& deleted);

    // Whole stores, each in its own transaction (retried when another writer
    // took the same new key). They return the new id only after the commit,
    // so a failed store leaves the caller on the version still stored.
    std::string StoreNew(const CTrainingMenu& menu);
    std::string StoreVersion(const CTrainingMenu& menu);
    void Delete(const CTrainingMenu& menu);

private:
    CQuery query_;
};

}  // namespace manager
