// Presses keys through XTest for bench/native-menu, one chord per line on stdin ("Control_L k",
// "x"), and prints the wall-clock time in milliseconds at which each was sent, so a page can time
// what the press caused without the start-up of a tool in the figure.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "key_presser: no display\n");
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<KeyCode> codes;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            KeySym sym = XStringToKeysym(word.c_str());
            KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
            if (code) codes.push_back(code);
        }
        const double sent = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
        for (KeyCode c : codes) XTestFakeKeyEvent(display, c, True, CurrentTime);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
        XSync(display, False);
        std::printf("%.3f\n", sent);
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
