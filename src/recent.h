#pragma once
// Recent documents.

#include <string>

namespace recent {

// Creates the recent-documents controller on the main thread before the application exists.
// The controller arrives with the recent-documents feature; until then there is none to create.
void create_controller();
// Hooks recent documents into the application menu once both exist.
void attach();
// A design the page noted in its recent list: into the desktop's recent documents, and a file the
// user chose keeps its place among the files reachable after a restart. Any thread; never fails.
void note(const std::string& path);

}  // namespace recent
