#pragma once
// Reading texts aloud on the client: the reading screen without the page
// jump and the bookmarks; a run is saved as done.
#include "exercises/_formplaydokusyo.h"

namespace client {

class TFormPlayOndokuReibun : public TFormPlayDokusyo {
    Q_OBJECT
public:
    explicit TFormPlayOndokuReibun(QWidget* owner);
    static void Register();
};

}  // namespace client
