/*
 * Computes where a label's text goes from the static-control style bits: the wrap width used for
 * measuring, the rectangle of the measured text inside the client area, and the body font size
 * rescaled to 96 per inch.
 */
#include "controls/label_layout.h"

#include <algorithm>
#include <cstdlib>

namespace controls {

namespace {
int WrapWidth(const Rect& client, int horizontalMargin) {
    // Example: client 0..200 with margin 5 gives 200 - (10 + 0 + 1) = 189.
    return client.right - (2 * horizontalMargin + client.left + 1);
}
}  // namespace

int LabelMaxWidth(const Rect& client, uint32_t style, int horizontalMargin) {
    if ((style & kStaticNoWrapMask) != 0)
        return 0;
    return std::max(0, WrapWidth(client, horizontalMargin));
}

Rect PlaceLabelText(const Rect& client, uint32_t style, int horizontalMargin, int verticalMargin,
                    Size measured) {
    Size size = measured;
    // A no-wrap label is treated as at least the wrap width; then both sizes are clipped to the
    // client.
    if ((style & kStaticNoWrapMask) != 0)
        size.width = std::max(size.width, WrapWidth(client, horizontalMargin));
    size.width = std::min(size.width, client.Width());
    size.height = std::min(size.height, client.Height());
    int x = client.left + horizontalMargin;
    // The low two bits give the alignment: 1 centres on the whole client with no margin, 2 aligns
    // right inside the margin, and 0 or 3 align left.
    switch (style & 0x3) {
        case kStaticCenter:
            x = client.left + (client.right - size.width - client.left) / 2;
            break;
        case kStaticRight:
            x = client.right - horizontalMargin - size.width;
            break;
        default:
            break;
    }
    const int y = (style & kStaticCenterImage) != 0
                      ? client.top + (client.bottom - size.height - client.top) / 2
                      : client.top + verticalMargin;
    return {x, y, x + size.width, y + size.height};
}

std::wstring BodyFontSize(int height, int fontDpi) {
    // Example: height 15 at 120 per inch gives 1440 / 120 = "12pt".
    if (fontDpi <= 0 || int64_t{height} * 96 % fontDpi == 0)
        return std::to_wstring(fontDpi <= 0 ? height : int64_t{height} * 96 / fontDpi) + L"pt";
    // Hundredths, written by hand: a library's formatting would follow the locale's comma.
    const int64_t hundredths = (std::abs(int64_t{height}) * 9600 + fontDpi / 2) / fontDpi;
    const std::wstring cents = std::to_wstring(hundredths % 100);
    return (height < 0 ? L"-" : L"") + std::to_wstring(hundredths / 100) + L"." +
           (cents.size() < 2 ? L"0" : L"") + cents + L"pt";
}

}  // namespace controls
