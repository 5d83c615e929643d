#include "controls/label_layout.h"
#include "controls/style_sheet.h"

#include <gtest/gtest.h>

namespace controls {
namespace {

TEST(LabelLayout, StaticStylesPlaceTheText) {
    const Rect client{0, 0, 200, 100};
    const Size measured{81, 21};
    const struct {
        uint32_t style;
        int maxWidth;
        Rect place;
    } cases[] = {
        {0x0, 200 - 2 * 5 - 1, {5, 3, 86, 24}},
        {kStaticCenter, 189, {59, 3, 140, 24}},
        {kStaticRight, 189, {114, 3, 195, 24}},
        {kStaticCenterImage, 189, {5, 39, 86, 60}},
        {kStaticCenter | kStaticCenterImage, 189, {59, 39, 140, 60}},
        // the no-wrap styles: no maximum width, and at least the wrap width wide
        {0x4, 0, {5, 3, 194, 24}},
        {0x8, 0, {5, 3, 194, 24}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LabelMaxWidth(client, c.style, 5), c.maxWidth) << c.style;
        EXPECT_EQ(PlaceLabelText(client, c.style, 5, 3, measured), c.place) << c.style;
    }
    // A text larger than the client is cut to it.
    EXPECT_EQ(PlaceLabelText(client, 0, 0, 0, {500, 300}), (Rect{0, 0, 200, 100}));
    EXPECT_EQ(LabelMaxWidth({0, 0, 3, 3}, 0, 5), 0);
}

// The body rule of a font made for a resolution: the font's own height is in device
// pixels, so the rule is written in reference units and the layout scales it once. A
// 8-point font is 11 pixels high at 96, 16 at 144 and 21 at 192 (rounded as GDI does);
// its text must come out 1.5 and 2 times as high as at 96, not 3 and 4 times.
TEST(LabelLayout, BodyFontOfAHighResolutionFontIsScaledOnce) {
    const struct {
        int height;
        int dpi;
        const wchar_t* rule;
        int laidOut;  // the text height at the same resolution
    } cases[] = {
        {-11, 96, L"-11pt", 14},  // unchanged at 96: 11 points are 14 pixels there
        {-16, 144, L"-10.67pt", 21}, {-21, 192, L"-10.50pt", 28}, {-14, 120, L"-11.20pt", 18},
        {12, 96, L"12pt", 16},       {-11, 0, L"-11pt", 14},  // resolution unknown: as at 96
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BodyFontSize(c.height, c.dpi), c.rule) << c.height << " at " << c.dpi;
        MarkupStyle style;
        StyleContext context;
        context.lengths.pixelsPerInch = c.dpi > 0 ? c.dpi : 96;
        ApplyDeclarations(style, L"font-size:" + BodyFontSize(c.height, c.dpi), context);
        EXPECT_EQ(style.size, c.laidOut) << c.height << " at " << c.dpi;
    }
}

}  // namespace
}  // namespace controls
