#include "recent.h"

namespace recent {

void create_controller() {}
void attach() {}

}  // namespace recent
