/*
 * Reads menus for the lists and the editor, and stores an edited menu by retiring the old row and
 * writing a new one. ReadMenu notes in each item the DetailNo it came from; SaveAsNewVersion uses
 * that to copy stored rows inside the database and lay only the changed values over them, while
 * SaveAsNewGroup writes everything from the CTrainingMenu. StoreNew, StoreVersion and Delete open
 * the transaction that RetireGroup and the two SaveAs methods rely on. For a patient's menu
 * (Attribute 2) the link to the patient is moved in the same transaction. The one query_ is
 * shared, so a result is closed before other SQL is set.
 */
#include "manager/content/Dbtrainingmenu.h"

#include "manager/people/Keyretry.h"
#include "manager/shell/Commonfunc.h"

namespace manager {

namespace {

// One menu row left-joined with its items, the training names and the five
// named condition values, whatever their Deleted flag. An item of a training no row names
// shows the stored number.
const std::string kMenuSelect =
    "SELECT g.TrainingGroupID, g.SortNo, g.Name, g.Note, g.Used, g.TrainingAttribute, "
    "d.DetailNo, d.TrainingID, d.Kind1, d.Kind2, d.Level, d.Speed, d.Count, "
    "COALESCE(" +
    CodeNameSql("t.TrainingName", "d.TrainingID") +
    ", '') AS TrainingName, "
    "COALESCE(p1.Name, '') AS Kind1Name, COALESCE(p2.Name, '') AS Kind2Name, "
    "COALESCE(p3.Name, '') AS LevelName, COALESCE(p4.Name, '') AS SpeedName, "
    "COALESCE(p5.Name || '問', '') AS CountName, d.Count || '問' AS CountName3, "
    "COALESCE(t.CountFlg, false) AS CountFlg "
    "FROM mst_TrainingGroup g "
    "LEFT OUTER JOIN mst_TrainingGroupDetail d ON d.TrainingGroupID = g.TrainingGroupID "
    "LEFT OUTER JOIN mst_Training t ON t.TrainingID = d.TrainingID "
    "LEFT OUTER JOIN mst_TrainingPara p1 ON p1.TrainingID = d.TrainingID AND p1.ParaAttribute = 1 "
    "AND p1.No = d.Kind1 "
    "LEFT OUTER JOIN mst_TrainingPara p2 ON p2.TrainingID = d.TrainingID AND p2.ParaAttribute = 2 "
    "AND p2.No = d.Kind2 "
    "LEFT OUTER JOIN mst_TrainingPara p3 ON p3.TrainingID = d.TrainingID AND p3.ParaAttribute = 3 "
    "AND p3.No = d.Level "
    "LEFT OUTER JOIN mst_TrainingPara p4 ON p4.TrainingID = d.TrainingID AND p4.ParaAttribute = 4 "
    "AND p4.No = d.Speed "
    "LEFT OUTER JOIN mst_TrainingPara p5 ON p5.TrainingID = d.TrainingID AND p5.ParaAttribute = 5 "
    "AND p5.No = d.Count "
    "WHERE g.TrainingGroupID = CAST(? AS integer) ORDER BY d.DetailNo";

}  // namespace

namespace {

// The columns every menu list reads; the patient's two are filled by the list that has them.
CTrainingMenuListRow MenuRowOf(CQuery& q) {
    // Filled by position, so the order here must follow the members of CTrainingMenuListRow.
    // StoredAttribute, the last one, is not given and stays "".
    return {q.FieldByName("TrainingGroupID").AsInteger(),
            q.FieldByName("SortNo").AsInteger(),
            q.FieldByName("Name").AsString(),
            q.FieldByName("Note").AsString(),
            q.FieldByName("UsedName").AsString(),
            "",
            ""};
}

}  // namespace

// AttributeName is '' for a menu of the asked kind, because the CASE yields '' there and NULL for
// other kinds. Rows whose Deleted or TrainingAttribute is NULL match no condition and are not
// listed.
std::vector<CTrainingMenuListRow> CDBTrainingMenu::ListMenus(int attribute) {
    query_.Close();
    // The recommended menus' list also holds the menus no other list shows, each marked with
    // its stored kind: a kind no list is for (another program's, an older installation's), and
    // a patient's menu that no patient is linked to.
    query_.SQL =
        "SELECT TrainingGroupID, SortNo, Name, Note, "
        "CASE WHEN Used THEN '○' ELSE '×' END AS UsedName, " +
        CodeNameSql("CASE WHEN TrainingAttribute = " + std::to_string(attribute) + " THEN '' END",
                    "TrainingAttribute") +
        " AS AttributeName FROM mst_TrainingGroup "
        "WHERE (TrainingAttribute = CAST(? AS integer) OR (CAST(? AS integer) = 1 AND "
        "(TrainingAttribute NOT IN (1, 2, 4) OR (TrainingAttribute = 2 AND NOT EXISTS (SELECT 1 "
        "FROM mst_Patient p WHERE p.TrainingGroupID = mst_TrainingGroup.TrainingGroupID))))) "
        "AND Deleted = false "
        "ORDER BY SortNo, TrainingGroupID";
    // Bound twice: once as the kind to match, once as the switch for the extra menus. With 4 the
    // second test is false and only kind 4 comes back; with 1 a menu of kind 7 is listed as well.
    const std::string a = std::to_string(attribute);
    query_.SetParams({a, a});
    query_.Open();
    std::vector<CTrainingMenuListRow> rows;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        CTrainingMenuListRow r = MenuRowOf(query_);
        r.StoredAttribute = query_.FieldByName("AttributeName").AsString();
        rows.push_back(std::move(r));
    }
    query_.Close();
    return rows;
}

// Starts from mst_Patient, so a menu linked to two patients gives two rows, and a patient without
// a menu gives none. UnknownPatient is NULL exactly when the mst_User row was found. NULLIF turns
// empty name parts into NULL, which concat_ws skips, so a missing part leaves no stray blank.
// Persons without a user row sort last, as PostgreSQL puts NULL after other values.
std::vector<CTrainingMenuListRow> CDBTrainingMenu::ListPatientMenus() {
    query_.Close();
    // A menu linked to a person no row names stays listed, under the stored number.
    query_.SQL =
        "SELECT g.TrainingGroupID, g.SortNo, g.Name, g.Note, p.PatientUserID, "
        "CASE WHEN g.Used THEN '○' ELSE '×' END AS UsedName, "
        "concat_ws(' ', NULLIF(u.FamilyName, ''), NULLIF(u.Name, '')) AS PatientName, "
        "COALESCE(u.LoginID, '') AS LoginID, "
        "CASE WHEN u.UserID IS NULL THEN COALESCE(" +
        CodeNameSql("NULL", "p.PatientUserID") +
        ", '不明') END AS UnknownPatient FROM mst_Patient p "
        "JOIN mst_TrainingGroup g ON g.TrainingGroupID = p.TrainingGroupID "
        "LEFT OUTER JOIN mst_User u ON u.UserID = p.PatientUserID "
        "WHERE g.TrainingAttribute = 2 AND g.Deleted = false "
        "AND (u.UserID IS NULL OR u.Deleted = false) "
        "ORDER BY u.FamilyNameKana, u.NameKana, p.PatientUserID";
    query_.Params.clear();
    query_.Open();
    std::vector<CTrainingMenuListRow> rows;
    for (query_.First(); !query_.Eof(); query_.Next()) {
        CTrainingMenuListRow r = MenuRowOf(query_);
        r.PatientID = query_.FieldByName("PatientUserID").AsString();
        // A found user shows name and login ID; otherwise the text from UnknownPatient stands in
        // for both.
        r.PatientName = query_.FieldByName("UnknownPatient").IsNull()
                            ? query_.FieldByName("PatientName").AsString() + "（" +
                                  query_.FieldByName("LoginID").AsString() + "）"
                            : "利用者 " + query_.FieldByName("UnknownPatient").AsString();
        rows.push_back(std::move(r));
    }
    query_.Close();
    return rows;
}

// Writes the numbers the caller passes, crosswise, without reading them again: menu 5 at 1 and
// menu 8 at 2 end as 5 at 2 and 8 at 1.
void CDBTrainingMenu::SwapSortNo(int groupId1, int sortNo1, int groupId2, int sortNo2) {
    RunInTransaction(*query_.Database, [&] {
        const char* sql =
            "UPDATE mst_TrainingGroup SET SortNo = CAST(? AS integer) "
            "WHERE TrainingGroupID = CAST(? AS integer)";
        query_.Close();
        query_.SQL = sql;
        query_.SetParams({std::to_string(sortNo2), std::to_string(groupId1)});
        query_.ExecSQL();
        query_.SetParams({std::to_string(sortNo1), std::to_string(groupId2)});
        query_.ExecSQL();
    });
}

std::string CDBTrainingMenu::PatientGroupID(const std::string& patientUserId) {
    query_.Close();
    query_.SQL = "SELECT TrainingGroupID FROM mst_Patient WHERE PatientUserID = CAST(? AS integer)";
    query_.SetParams({patientUserId});
    query_.Open();
    // No patient row and a row with a NULL menu both give "". IsEmpty is tested first, so the
    // field is read only when there is a row.
    std::string id = query_.IsEmpty() || query_.FieldByName("TrainingGroupID").IsNull()
                         ? std::string()
                         : std::to_string(query_.FieldByName("TrainingGroupID").AsInteger());
    query_.Close();
    return id;
}

// The left joins return at least one row for an existing menu, so an empty result means there is
// no such menu, and menu is then left untouched. GroupID, Attribute, PatientID and the three
// Changed flags are not set here; they stay as the caller has them.
bool CDBTrainingMenu::ReadMenu(const std::string& groupId, CTrainingMenu& menu) {
    query_.Close();
    query_.SQL = kMenuSelect;
    query_.SetParams({groupId});
    query_.Open();
    if (query_.IsEmpty()) {
        query_.Close();
        return false;
    }
    // The menu's own columns repeat on every joined row, so the first row is enough for them.
    query_.First();
    menu.Name = query_.FieldByName("Name").AsString();
    menu.Note = query_.FieldByName("Note").AsString();
    menu.Used = query_.FieldByName("Used").AsBoolean();
    menu.LoadedSortNo = std::to_string(query_.FieldByName("SortNo").AsInteger());
    menu.Items.clear();
    for (; !query_.Eof(); query_.Next()) {
        if (query_.FieldByName("DetailNo").IsNull()) continue;  // a menu without items
        CTrainingMenuItem it;
        // Marks the item as stored, so that SaveAsNewVersion copies this row instead of building a
        // new one; Changed stays false until someone edits the item.
        it.StoredDetailNo = query_.FieldByName("DetailNo").AsInteger();
        it.TrainingID = query_.FieldByName("TrainingID").AsInteger();
        it.Kind1 = query_.FieldByName("Kind1").AsInteger();
        it.Kind2 = query_.FieldByName("Kind2").AsInteger();
        it.Level = query_.FieldByName("Level").AsInteger();
        it.Speed = query_.FieldByName("Speed").AsInteger();
        it.Count = query_.FieldByName("Count").AsInteger();
        it.TrainingName = query_.FieldByName("TrainingName").AsString();
        it.Kind1Name = query_.FieldByName("Kind1Name").AsString();
        it.Kind2Name = query_.FieldByName("Kind2Name").AsString();
        it.LevelName = query_.FieldByName("LevelName").AsString();
        it.SpeedName = query_.FieldByName("SpeedName").AsString();
        it.CountName = query_.FieldByName("CountName").AsString();
        // A Count of 10 with no named value shows as "10問", but only if the training's CountFlg is
        // set; otherwise the text stays empty.
        if (it.CountName.empty() && query_.FieldByName("CountFlg").AsBoolean())
            it.CountName = query_.FieldByName("CountName3").AsString();
        menu.Items.push_back(std::move(it));
    }
    query_.Close();
    return true;
}

int CDBTrainingMenu::CountOfferedMenus(int attribute, const std::string& exceptGroupId) {
    query_.Close();
    query_.SQL =
        "SELECT COUNT(*) AS Cnt FROM mst_TrainingGroup WHERE TrainingAttribute = CAST(? AS "
        "integer) AND Deleted = false AND Used = true";
    query_.SetParams({std::to_string(attribute)});
    // The condition and its parameter are added together to keep placeholders and values in step.
    // An empty id must skip both, since PostgreSQL cannot cast '' to integer.
    if (!exceptGroupId.empty()) {
        query_.SQL += " AND TrainingGroupID <> CAST(? AS integer)";
        query_.Params.push_back(exceptGroupId);
    }
    query_.Open();
    const int n = query_.FieldByName("Cnt").AsInteger();
    query_.Close();
    return n;
}

// Opens no transaction itself. When a save follows for a patient's menu, SetPatientTrainingGroup
// there links the patient to the new id.
void CDBTrainingMenu::RetireGroup(const CTrainingMenu& menu) {
    gCommonFunc.DeleteTrainingGroup(menu.GroupID);
    if (menu.Attribute == 2) gCommonFunc.DeletePatient(menu.PatientID);
}

// Each row is turned into jsonb, changed keys are laid over it with ||, where the right side wins,
// and jsonb_populate_record turns it back into a table row. The keys are lower case because
// PostgreSQL folds unquoted column names that way. Columns not named, such as SortNo and
// TrainingAttribute, come from the stored row, so LoadedSortNo plays no part.
std::string CDBTrainingMenu::SaveAsNewVersion(const CTrainingMenu& menu,
                                              const std::optional<std::string>& deleted) {
    const std::string id = gCommonFunc.GetNextTrainingGroupID();
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    // The stored row is copied whole, whatever columns it has; only what a person changed is
    // put over it.
    query_.Close();
    // The source row has already been retired when StoreVersion gets here, so its Deleted cannot
    // be copied and comes in as a parameter; an empty optional is stored as NULL.
    query_.SQL =
        "INSERT INTO mst_TrainingGroup SELECT (jsonb_populate_record(NULL::mst_TrainingGroup, "
        "to_jsonb(g) || jsonb_build_object('traininggroupid', CAST(? AS integer), 'deleted', "
        "CAST(? AS boolean)) "
        "|| CASE WHEN CAST(? AS boolean) THEN jsonb_build_object('name', CAST(? AS text)) ELSE "
        "'{}'::jsonb END || CASE WHEN CAST(? AS boolean) THEN jsonb_build_object('note', CAST(? AS "
        "text)) ELSE '{}'::jsonb END || CASE WHEN CAST(? AS boolean) THEN "
        "jsonb_build_object('used', "
        "CAST(? AS boolean)) ELSE '{}'::jsonb END)).* FROM mst_TrainingGroup g WHERE "
        "TrainingGroupID = CAST(? AS integer)";
    const bool used = menu.Attribute == 2 || menu.Used;
    // Flag and value are both bound whether or not the value changed; a false flag adds '{}' and
    // the stored value remains.
    query_.SetParams({id, deleted, flag(menu.NameChanged), menu.Name, flag(menu.NoteChanged),
                      menu.Note, flag(menu.UsedChanged), flag(used), menu.GroupID});
    // The INSERT takes its row from a SELECT, so a missing source gives zero rows and no SQL
    // error; the count has to be checked.
    if (query_.ExecSQL() != 1) throw EDatabaseError("the menu " + menu.GroupID + " is gone");
    // Items are numbered afresh from 1 in list order. If the second of three stored items was
    // removed, the one with StoredDetailNo 3 is read from DetailNo 3 and written as 2.
    int detailNo = 0;
    for (const CTrainingMenuItem& it : menu.Items) {
        ++detailNo;
        // An item added by hand has no stored row to copy, so all its values are passed.
        if (it.StoredDetailNo <= 0) {
            gCommonFunc.InsertTrainingGroupDetail(
                id, std::to_string(detailNo), std::to_string(it.TrainingID),
                std::to_string(it.Kind1), std::to_string(it.Kind2), std::to_string(it.Level),
                std::to_string(it.Speed), std::to_string(it.Count), "0", "1", "0", "0");
            continue;
        }
        query_.Close();
        // An unchanged item keeps every other column as stored. A changed one takes the six
        // conditions from the item and has its loop and level-up settings put back to 0, 1, 0 and
        // 0. The source is the old version's item, so retiring a menu must leave its item rows in
        // place.
        query_.SQL =
            "INSERT INTO mst_TrainingGroupDetail SELECT (jsonb_populate_record("
            "NULL::mst_TrainingGroupDetail, to_jsonb(d) || jsonb_build_object('traininggroupid', "
            "CAST(? AS integer), 'detailno', CAST(? AS integer)) || CASE WHEN CAST(? AS boolean) "
            "THEN jsonb_build_object('trainingid', CAST(? AS integer), 'kind1', CAST(? AS "
            "integer), "
            "'kind2', CAST(? AS integer), 'level', CAST(? AS integer), 'speed', CAST(? AS "
            "integer), "
            "'count', CAST(? AS integer), 'loopcondition', 0, 'loop', 1, 'leveluplevel', 0, "
            "'levelupspeed', 0) ELSE '{}'::jsonb END)).* FROM mst_TrainingGroupDetail d WHERE "
            "TrainingGroupID = CAST(? AS integer) AND DetailNo = CAST(? AS integer)";
        query_.SetParams({id, std::to_string(detailNo), flag(it.Changed),
                          std::to_string(it.TrainingID), std::to_string(it.Kind1),
                          std::to_string(it.Kind2), std::to_string(it.Level),
                          std::to_string(it.Speed), std::to_string(it.Count), menu.GroupID,
                          std::to_string(it.StoredDetailNo)});
        if (query_.ExecSQL() != 1)
            throw EDatabaseError("an item of the menu " + menu.GroupID + " is gone");
    }
    if (menu.Attribute == 2) gCommonFunc.SetPatientTrainingGroup(menu.PatientID, id);
    return id;
}

// Ignores StoredDetailNo and the Changed flags: all items are written from the values in menu,
// with the loop and level-up columns not carried over from any stored row.
std::string CDBTrainingMenu::SaveAsNewGroup(const CTrainingMenu& menu) {
    const std::string id = gCommonFunc.GetNextTrainingGroupID();
    // A patient's menu gets 1, a menu that was loaded keeps its place in the list, and only a new
    // one asks for the next number of its kind.
    std::string sortNo;
    if (menu.Attribute == 2)
        sortNo = "1";
    else if (!menu.LoadedSortNo.empty())
        sortNo = menu.LoadedSortNo;
    else
        sortNo = gCommonFunc.GetNextTrainingGroupSortNo(std::to_string(menu.Attribute));
    // A patient's menu has no "not offered" box: it is always offered.
    const bool used = menu.Attribute == 2 || menu.Used;
    gCommonFunc.InsertTrainingGroup(id, sortNo, menu.Name, menu.Note,
                                    std::to_string(menu.Attribute), used ? "true" : "false");
    int detailNo = 0;
    for (const CTrainingMenuItem& it : menu.Items)
        gCommonFunc.InsertTrainingGroupDetail(
            id, std::to_string(++detailNo), std::to_string(it.TrainingID), std::to_string(it.Kind1),
            std::to_string(it.Kind2), std::to_string(it.Level), std::to_string(it.Speed),
            std::to_string(it.Count), "0", "1", "0", "0");
    if (menu.Attribute == 2) gCommonFunc.SetPatientTrainingGroup(menu.PatientID, id);
    return id;
}

// Retires nothing, even when menu.GroupID is set. The new id is fetched inside the retried block,
// so each attempt asks for a fresh key and overwrites the last one.
std::string CDBTrainingMenu::StoreNew(const CTrainingMenu& menu) {
    std::string id;
    RunWithKeyRetry(*query_.Database, [&] { id = SaveAsNewGroup(menu); });
    return id;
}

std::string CDBTrainingMenu::StoreVersion(const CTrainingMenu& menu) {
    std::string id;
    RunWithKeyRetry(*query_.Database, [&] {
        // The new version keeps the flag as stored: a menu another program left NULL there is
        // not made a listed one by an unedited save.
        std::optional<std::string> deleted;
        // deleted is declared inside the block, so a retry starts without a value. A menu not
        // stored yet has no flag to read.
        if (!menu.GroupID.empty()) {
            query_.Close();
            query_.SQL =
                "SELECT CAST(Deleted AS text) AS d FROM mst_TrainingGroup WHERE TrainingGroupID = "
                "CAST(? AS integer)";
            query_.SetParams({menu.GroupID});
            query_.Open();
            // A missing row and a NULL flag both leave deleted empty; the missing row is caught
            // later, when SaveAsNewVersion finds nothing to copy.
            if (!query_.Eof() && !query_.FieldByName("d").IsNull())
                deleted = query_.FieldByName("d").AsString();
            query_.Close();
        }
        // Must come after the flag is read, as it marks the old row deleted, and before the save,
        // which sets the patient's link to the new id.
        RetireGroup(menu);
        id = menu.GroupID.empty() ? SaveAsNewGroup(menu) : SaveAsNewVersion(menu, deleted);
    });
    return id;
}

void CDBTrainingMenu::Delete(const CTrainingMenu& menu) {
    // No new key is made here, so a plain transaction without retry is enough.
    RunInTransaction(*query_.Database, [&] { RetireGroup(menu); });
}

}  // namespace manager
