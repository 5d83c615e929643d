#pragma once
// Where the label puts its text inside the client area, from the static control's style
// bits. Portable so that the placement rules are tested without a window.
#include <cstdint>
#include <string>

#include "controls/markup_style.h"

namespace controls {

inline constexpr uint32_t kStaticCenter = 0x1;
inline constexpr uint32_t kStaticRight = 0x2;
inline constexpr uint32_t kStaticNoWrapMask = 0xC;  // the two styles that never wrap
inline constexpr uint32_t kStaticCenterImage = 0x200;

// 0 (no wrapping) for the no-wrap styles, otherwise the client width less the margins
// and one pixel.
int LabelMaxWidth(const Rect& client, uint32_t style, int horizontalMargin);

// The text rectangle for a measured size.
Rect PlaceLabelText(const Rect& client, uint32_t style, int horizontalMargin, int verticalMargin,
                    Size measured);

// The "body" rule's font-size for a font of this LOGFONT height made for `fontDpi`: the
// height in reference pixels (1/96 inch), so that the layout scales it once, to the
// window's resolution, and a font already made for a high resolution is not scaled twice.
// The sign stays (the length syntax drops it); at 96 the height is written unchanged.
std::wstring BodyFontSize(int height, int fontDpi);

}  // namespace controls
