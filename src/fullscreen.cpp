#include "fullscreen.h"

namespace fullscreen {

void prepare() {}
void restore_frames_for_quit() {}

}  // namespace fullscreen
