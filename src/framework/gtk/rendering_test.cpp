// Which GL renderers make web views paint on the CPU.
#include "framework/gtk/rendering.h"

#include <gtest/gtest.h>

#include "framework/gtk/loop.h"

using namespace framework::detail;

namespace {

struct Case {
    const char* renderer;  // null: GL could not be had
    bool user_chose;
    bool cpu;
};

const Case kCases[] = {
    {"llvmpipe (LLVM 15.0.6, 256 bits)", false, true},
    {"softpipe", false, true},
    {"Software Rasterizer (swrast)", false, true},
    {"LLVMPIPE (LLVM 19.1.7, 128 bits)", false, true},
    {nullptr, false, true},
    {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false, false},
    {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false, false},
    {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false},
    // A user's own WebKit switches are left alone, whatever the renderer.
    {"llvmpipe (LLVM 15.0.6, 256 bits)", true, false},
    {nullptr, true, false},
};

TEST(Rendering, SoftwareOrMissingGlPaintsOnTheCpu) {
    for (const auto& c : kCases) {
        std::optional<std::string> renderer = c.renderer ? std::optional<std::string>(c.renderer) : std::nullopt;
        EXPECT_EQ(needs_cpu_rendering(renderer, c.user_chose), c.cpu)
            << (c.renderer ? c.renderer : "(no GL)") << (c.user_chose ? ", chosen by the user" : "");
    }
}

TEST(Rendering, SoftwareRendererNamesAreFoundAnywhereInTheString) {
    EXPECT_TRUE(is_software_renderer("Gallium 0.4 on llvmpipe"));
    EXPECT_FALSE(is_software_renderer(""));
    EXPECT_FALSE(is_software_renderer("Apple M1"));
}

// The page learns the choice from the bridge every window gets, so it can spare the CPU work it
// would only do for looks.
TEST(Rendering, TheBridgeTellsThePageWhetherItsViewPaintsOnTheCpu) {
    for (const auto& c : kCases) {
        std::optional<std::string> renderer = c.renderer ? std::optional<std::string>(c.renderer) : std::nullopt;
        EXPECT_EQ(decide_rendering(renderer, c.user_chose), c.cpu);
        EXPECT_EQ(paints_on_cpu(), c.cpu);
        std::string script = bridge_script("main", "1.0", paints_on_cpu());
        const char* told = c.cpu ? "paintsOnCpu: true," : "paintsOnCpu: false,";
        EXPECT_NE(script.find(told), std::string::npos) << (c.renderer ? c.renderer : "(no GL)");
        EXPECT_EQ(script.find("__PAINTS_ON_CPU__"), std::string::npos);
    }
    decide_rendering(std::string("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false);
}

}  // namespace
