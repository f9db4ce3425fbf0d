#include "ui/SavedDataNotice.h"

#include "platform/Services.h"
#include "ui/CanvasGlobal.h"

void SavedDataNotice::onFirstFrame() {
    auto& s = platform::services();
    CanvasGlobal* cg = CanvasGlobal::instance;
    if (!s.savedDataLost || !cg) return;
    s.savedDataLost = false;  // once: a later game scene says nothing
    cg->showDialogOneButton(TITLE, MESSAGE, "Ok");
}
