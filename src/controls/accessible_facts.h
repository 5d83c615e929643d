#pragma once
// What a screen reader is told about one of our controls: its role, the states it is in and
// its name. The numbers are Active Accessibility's, so that the Windows object only hands
// them on.
#include <string>

namespace controls {

enum class AccessibleRole {
    StaticText,  // a label: named by the text it shows
    Graphic,     // a picture: named by its owner (the application's name)
};

inline constexpr long kRoleGraphic = 0x28;
inline constexpr long kRoleStaticText = 0x29;
inline constexpr long kStateUnavailable = 0x1;
inline constexpr long kStateReadOnly = 0x40;
inline constexpr long kStateInvisible = 0x8000;

long RoleNumber(AccessibleRole role);
// Neither kind of control can be edited; a hidden or disabled one says so.
long StateBits(bool visible, bool enabled);
// A label reads what it shows; a picture has only the name it was given.
std::wstring AccessibleName(AccessibleRole role, const std::wstring& shownText,
                            const std::wstring& givenName);

}  // namespace controls
