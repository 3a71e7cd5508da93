/*
 * Fills the board hooks a caller left empty and hands a dialog's key presses and releases to the
 * frame. The lambdas hold `frame` by reference, so it must outlive the hooks.
 */
#include "maintenancewin/boardhooks.h"

#include "machine/framelink.h"
#include "ui/framekeys.h"
#include "ui/wait.h"

namespace maintenancewin {

maintenance::BoardHooks WindowBoardHooks(machine::FrameLink& frame, maintenance::BoardHooks given) {
    if (!given.device)
        given.device = [&frame] { return frame.Device(); };
    if (!given.waitUntil)
        given.waitUntil = [](const std::function<bool()>& done, int ms) {
            return ui::WaitPumpingUntil(done, ms);
        };
    if (!given.sleep)
        given.sleep = [](int ms) { ui::WaitPumpingUntil([] { return false; }, ms); };
    return given;
}

void PassKeysToFrame(QWidget* dialog, machine::FrameLink& frame) {
    new ui::FrameKeys(dialog, {.frameKey = [&frame](int key, bool down) {
                          if (down)
                              frame.OnKeyDown(key, 1, 0);
                          else
                              frame.OnKeyUp(key, 1, 0);
                      }});
}

} // namespace maintenancewin
