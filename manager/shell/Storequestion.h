#pragma once
// The question every screen and dialog asks before it stores ("新規登録処理を行います。…",
// "登録処理を行います。…", by message id). A field still over its limit is shown whole and, on
// はい, stored whole as shown: nothing is cut behind the carer's back. So the question names
// each such field, what it holds against its limit, before anything is stored; いいえ leaves it
// on the screen to shorten.
#include <string>
#include <string_view>

class QWidget;

namespace manager {

// The question's text for the fields of holder.
std::string StoreQuestion(const QWidget* holder, std::string_view id);

// Asks it over holder's window; mrYes or mrNo.
int AskToStore(QWidget* holder, std::string_view id);

}  // namespace manager
