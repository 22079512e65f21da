// The system clipboard for text and HTML. Main thread, with GTK started.
#pragma once

#include <functional>

#include "common.h"

namespace framework::plugins::clipboard {

class Plugin {
public:
    // `text` (the page's `label` is only a name for the caller and is not stored).
    Result write_text(const json& args);
    // `html`, and `altText` for applications that paste plain text.
    Result write_html(const json& args);
    // Answers the clipboard's text through `done`; a clipboard without text is an error.
    void read_text(std::function<void(Result)> done);
};

}  // namespace framework::plugins::clipboard
