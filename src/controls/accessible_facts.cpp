/*
 * Maps a control's kind and state to Active Accessibility numbers. Every control is read-only,
 * with invisible or unavailable bits added; labels are named by their text, pictures by their
 * given name.
 */
#include "controls/accessible_facts.h"

namespace controls {

long RoleNumber(AccessibleRole role) {
    return role == AccessibleRole::Graphic ? kRoleGraphic : kRoleStaticText;
}

long StateBits(bool visible, bool enabled) {
    long state = kStateReadOnly;
    if (!visible)
        state |= kStateInvisible;
    if (!enabled)
        state |= kStateUnavailable;
    return state;
}

std::wstring AccessibleName(AccessibleRole role, const std::wstring& shownText,
                            const std::wstring& givenName) {
    return role == AccessibleRole::StaticText ? shownText : givenName;
}

}  // namespace controls
