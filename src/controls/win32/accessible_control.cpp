/*
 * Builds a small IAccessible object for a window with no children and hands it to clients that
 * send WM_GETOBJECT. AnswerAccessibleObject creates the object only for OBJID_CLIENT requests,
 * passes it through LresultFromObject and then drops its creation reference, so the client's
 * reference alone keeps it alive. Most calls that take a child id accept only CHILDID_SELF. They
 * read the window live: the name from its text or the given name, the state from visibility and
 * enablement, and location and hit tests from the client rectangle. Unsupported properties report
 * DISP_E_MEMBERNOTFOUND or E_NOTIMPL, and AccessibleText plugs the same answer into a subclassed
 * system text control.
 */
#include "controls/win32/accessible_control.h"

// __uuidof(IAccessible), not IID_IAccessible: mingw's oleacc and uuid libraries both define
// that symbol, and a reference to it cannot be linked.
#include <oleacc.h>

#include <algorithm>
#include <atomic>

namespace controls {

namespace {

// Child ids arrive as VARIANTs, and only a 4-byte integer equal to CHILDID_SELF names the control
// itself. Any other type or value is treated as a child that does not exist.
bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// A control without children: only CHILDID_SELF is answered. The object holds the window's
// handle, not the C++ control, so a client that keeps it past the window gets errors, never
// a dangling pointer.
class AccessibleControl final : public IAccessible {
  public:
    // Starts with one reference, which belongs to the code that created it. The given name is
    // moved in and kept for the object's whole lifetime.
    AccessibleControl(HWND window, AccessibleRole role, std::wstring givenName)
        : window_(window), role_(role), givenName_(std::move(givenName)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        // IAccessible derives from IDispatch, which derives from IUnknown, so the one IAccessible
        // pointer answers all three interface ids. The AddRef is the reference the caller must
        // later Release.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The atomic count lets AddRef and Release run on different threads without losing an update.
    // Reaching zero in Release deletes the object.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // Clients reach the properties through the IAccessible methods; no type information.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (parent == nullptr)
            return E_POINTER;
        *parent = nullptr;
        // The handle can outlive the window, so a late client gets CO_E_OBJNOTCONNECTED instead of
        // a question sent to a dead handle.
        if (!IsWindow(window_))
            return CO_E_OBJNOTCONNECTED;
        // The window object around the client area, as the system builds it (where it can).
        IAccessible* frame = nullptr;
        if (FAILED(CreateStdAccessibleObject(window_, OBJID_WINDOW, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&frame))) ||
            frame == nullptr)
            return S_FALSE;
        *parent = frame;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (count == nullptr)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    // With no children, every child index is invalid, whatever its value.
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        if (child == nullptr)
            return E_POINTER;
        *child = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name == nullptr)
            return E_POINTER;
        *name = nullptr;
        if (!IsSelf(child))
            return E_INVALIDARG;
        if (!IsWindow(window_))
            return CO_E_OBJNOTCONNECTED;
        const std::wstring text = AccessibleName(role_, WindowText(), givenName_);
        // An empty name gives S_FALSE with a null BSTR: the property exists but has no value.
        if (text.empty())
            return S_FALSE;
        *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return NoText(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
        return NoText(child, text);
    }
    // The role comes from the stored value, not from the window, so it is answered even after the
    // window is gone.
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role == nullptr)
            return E_POINTER;
        VariantInit(role);
        if (!IsSelf(child))
            return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = RoleNumber(role_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (state == nullptr)
            return E_POINTER;
        VariantInit(state);
        if (!IsSelf(child))
            return E_INVALIDARG;
        if (!IsWindow(window_))
            return CO_E_OBJNOTCONNECTED;
        state->vt = VT_I4;
        // Visibility and enablement are read at each call and passed to StateBits, so a hidden or
        // disabled control is reported as it is now.
        state->lVal =
            StateBits(IsWindowVisible(window_) != FALSE, IsWindowEnabled(window_) != FALSE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return NoText(child, help);
    }
    // Help topics are not offered. The out-parameters are cleared when given, so the client never
    // reads uninitialised values.
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file != nullptr)
            *file = nullptr;
        if (topic != nullptr)
            *topic = 0;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return NoText(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override { return Nothing(focus); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return Nothing(selection);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return NoText(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        if (!IsSelf(child))
            return E_INVALIDARG;
        RECT area{};
        // GetClientRect fails on a destroyed window, which makes it the liveness check here.
        // MapWindowPoints with two points converts both corners to screen coordinates. Example:
        // client 0,0 to 120,20 at screen 300,200 gives left 300, top 200, width 120, height 20.
        if (!GetClientRect(window_, &area))
            return CO_E_OBJNOTCONNECTED;
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&area), 2);
        *left = area.left;
        *top = area.top;
        *width = area.right - area.left;
        *height = area.bottom - area.top;
        return S_OK;
    }
    // There are no siblings or children to move to, so an empty VARIANT with S_FALSE says
    // navigation found nothing.
    HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* end) override {
        if (end == nullptr)
            return E_POINTER;
        VariantInit(end);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* hit) override {
        if (hit == nullptr)
            return E_POINTER;
        VariantInit(hit);
        RECT area{};
        if (!GetClientRect(window_, &area))
            return CO_E_OBJNOTCONNECTED;
        // Hit points come in screen coordinates, but the client rectangle starts at 0,0, so the
        // point is converted before the test. A point outside gives S_FALSE with an empty VARIANT.
        POINT point{x, y};
        ScreenToClient(window_, &point);
        if (!PtInRect(&area, point))
            return S_FALSE;
        hit->vt = VT_I4;
        hit->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

  private:
    // Private so that only Release can destroy the object. This rules out stack instances and
    // deletion while references remain.
    ~AccessibleControl() = default;

    // Asks for the length first and allocates one more character for the terminator WM_GETTEXT
    // writes. It then trims to what was actually copied, which may be less than announced.
    // Example: length 5 gives a buffer of 6, and 5 copied characters give a 5-character string.
    std::wstring WindowText() const {
        const LRESULT length = SendMessageW(window_, WM_GETTEXTLENGTH, 0, 0);
        if (length <= 0)
            return std::wstring();
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT copied =
            SendMessageW(window_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        text.resize(copied > 0 ? std::min(static_cast<size_t>(copied), text.size() - 1) : 0);
        return text;
    }
    // Shared by the text properties this object lacks. For the control itself the member is
    // missing (DISP_E_MEMBERNOTFOUND); for any other id the argument is wrong (E_INVALIDARG).
    static HRESULT NoText(const VARIANT& child, BSTR* text) {
        if (text == nullptr)
            return E_POINTER;
        *text = nullptr;
        return IsSelf(child) ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
    }
    // Focus and selection are reported as empty: VT_EMPTY with S_FALSE.
    static HRESULT Nothing(VARIANT* result) {
        if (result == nullptr)
            return E_POINTER;
        VariantInit(result);
        return S_FALSE;
    }

    std::atomic<ULONG> references_{1};
    HWND window_;
    AccessibleRole role_;
    std::wstring givenName_;
};

}  // namespace

bool AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam, AccessibleRole role,
                            const std::wstring& givenName, LRESULT& answer) {
    // The object id comes as a 32-bit value in a pointer-sized parameter.
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT))
        return false;
    // Created with one reference. A successful LresultFromObject takes another, so the Release
    // below leaves the client's reference in charge. On failure that Release frees the object.
    auto* object = new AccessibleControl(window, role, givenName);
    answer = LresultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release();  // the answer holds its own reference
    return answer > 0;  // a failure comes back as a negative HRESULT
}

// Only WM_GETOBJECT for the client object is answered, as static text with an empty given name, so
// the name is taken from the window text. Every other message, and a refused request, goes to the
// default handling.
LRESULT AccessibleText::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    if (message == WM_GETOBJECT &&
        AnswerAccessibleObject(Handle(), wParam, lParam, AccessibleRole::StaticText, {}, answer))
        return answer;
    return DefaultHandling(message, wParam, lParam);
}

}  // namespace controls
