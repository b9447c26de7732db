// The per-pass programs against the whole program: with the same inputs and settings every view
// reads back and shows the same picture, within one level, whichever programs its passes use.
#include "renderer/ExpanderProgram.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RendererRig.h"
#include "renderer/Eq2Expander.h"
#include "renderer/EqExpander.h"
#include "renderer/FrontExpander.h"
#include "renderer/InDomeExpander.h"
#include "renderer/NoExpander.h"
#include "renderer/PanelExpander.h"
#include "renderer/PanoramaExpander.h"
#include "renderer/VRPreviewExpander.h"

namespace renderer {
namespace {

using testrig::Rig;

// The input is square while the view is 3:2, so the passes also have to cope with differing
// proportions.
constexpr int kIn = 96;
constexpr int kW = 96;
constexpr int kH = 64;

// One combination of store settings applied to a view before drawing. The name serves the failure
// trace.
struct Settings {
    const char* name;
    int filter;
    float brightness;
    float red;
    int effect;
};

// The first row is the baseline with nothing switched on; the others each move away from it so
// that different features are needed. Little planet also sets a filter, so filter and effect are
// tried together.
constexpr Settings kSettings[] = {
    {"neutral", 0, 0.5f, 1.0f, 0},
    {"sharpened", 5, 0.5f, 1.0f, 0},
    {"brighter and redder", 0, 0.6f, 1.3f, 0},
    {"little planet", 3, 0.5f, 1.0f, 1},
    {"flat strip", 0, 0.5f, 1.0f, 3},
};

// Holds a function instead of an expander because an expander belongs to one Rig, and the test
// builds a new Rig for each run.
struct View {
    const char* name;
    int mode;
    std::function<BaseExpander*(Rig&)> make;
};

int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Different sizes start at 255, the largest difference a byte can have, so a short or missing
    // picture fails the tolerance even though the loop compares just the common part. Two empty
    // pictures give 0.
    int worst = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

TEST(ExpanderProgram, PassProgramsDrawWhatTheWholeProgramDraws) {
    const View kViews[] = {
        {"pass-through", 24, [](Rig& rig) { return rig.make<NoExpander>(); }},
        {"front", 11, [](Rig& rig) { return rig.make<FrontExpander>(); }},
        {"panel", 2, [](Rig& rig) { return rig.make<PanelExpander>(); }},
        {"panorama", 3, [](Rig& rig) { return rig.make<PanoramaExpander>(); }},
        {"band", 12, [](Rig& rig) { return rig.make<EqExpander>(); }},
        {"lens model", 13, [](Rig& rig) { return rig.make<Eq2Expander>(); }},
        {"inside dome", 1, [](Rig& rig) { return rig.make<InDomeExpander>(); }},
        {"sphere", 21, [](Rig& rig) { return rig.make<VRPreviewExpander>(); }},
    };
    const auto frame = testrig::fisheyeFrame(kIn, kIn);
    for (const View& view : kViews) {
        for (const Settings& s : kSettings) {
            SCOPED_TRACE(std::string(view.name) + ", " + s.name);
            std::vector<uint8_t> pictures[2];
            std::vector<uint8_t> screens[2];
            // Run 0 lets the passes choose their programs and run 1 forces the full feature set.
            // Each run has its own Rig, so no program or setting carries over from one to the
            // other.
            for (int whole = 0; whole < 2; ++whole) {
                Rig rig(kIn, kIn, kW, kH, kW, kH);
                ASSERT_NE(rig.context, nullptr);
                ASSERT_EQ(rig.param->SetExpandMode(view.mode), 1);
                ASSERT_EQ(rig.param->SetFilter(s.filter), 1);
                ASSERT_EQ(rig.param->SetBrightness(s.brightness), 1);
                ASSERT_EQ(rig.param->SetColor(s.red, 1.0f, 1.0f), 1);
                ASSERT_EQ(rig.param->SetEffectMode(s.effect), 1);
                BaseExpander* expander = view.make(rig);
                // Must come before drawFrame, since the forced features decide which programs that
                // draw uses.
                expander->setForcedFeatures(whole == 1 ? BaseExpander::kFeatureAll : 0u);
                rig.setFrame(0, frame);
                pictures[whole].assign(kW * kH * 4, 7);
                expander->drawFrame(0, pictures[whole].data(), nullptr, nullptr);
                ASSERT_TRUE(expander->lastRenderOk());
                // Read while the Rig is alive; it ends with this turn of the loop, so the picture
                // is kept in the outer array.
                screens[whole] = rig.readDrawableBgra();
                if (whole == 0) {
                    // Guards the comparison: if run 0 also used a single program, two equal
                    // pictures would prove nothing about the smaller ones.
                    EXPECT_GT(expander->programCount(), 1u) << "the passes use smaller programs";
                }
            }
            // One level is allowed because different programs may round the same colour
            // differently. Read-back and drawable are compared separately, as one can be right
            // while the other is wrong.
            EXPECT_LE(maxDifference(pictures[0], pictures[1]), 1) << "read-back";
            EXPECT_LE(maxDifference(screens[0], screens[1]), 1) << "drawable";
        }
    }
}

}  // namespace
}  // namespace renderer
