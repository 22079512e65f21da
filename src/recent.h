#pragma once
// Recent documents.

namespace recent {

// Creates the recent-documents controller on the main thread before the application exists.
// The controller arrives with the recent-documents feature; until then there is none to create.
void create_controller();
// Hooks recent documents into the application menu once both exist.
void attach();

}  // namespace recent
