#pragma once
// Full screen of editor windows: what start-up and quitting need of it.

namespace framework {
class Window;
}

namespace fullscreen {

// Prepares full screen for the windows to come. Nothing needs preparing until windows can
// switch to full screen.
void prepare();
// Before an exit: puts the frames of full-screen windows back. No window is in full screen
// until windows can switch to it, so there is nothing to put back.
void restore_frames_for_quit();
// Full screen on or off for an editor window, as the window manager has it now. Main thread.
void toggle(const framework::Window& window);

}  // namespace fullscreen
