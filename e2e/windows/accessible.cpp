#include "accessible.hpp"

#include "ui/win32/handles.hpp"

#include <utility>

#include <windows.h>

#include <oleacc.h>

namespace e2e {

namespace {

// COM on this thread for as long as it lives.
class ComApartment {
public:
    ComApartment() : ok_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (ok_) {
            CoUninitialize();
        }
    }
    [[nodiscard]] bool ok() const { return ok_; }

private:
    bool ok_;
};

class UniqueBstr {
public:
    UniqueBstr() = default;
    UniqueBstr(const UniqueBstr&) = delete;
    UniqueBstr& operator=(const UniqueBstr&) = delete;
    ~UniqueBstr() { SysFreeString(s_); }
    BSTR* out() { return &s_; }
    [[nodiscard]] BSTR get() const { return s_; }

private:
    BSTR s_ = nullptr;
};

} // namespace

std::optional<std::wstring> accessible_name(HWND hwnd) {
    const ComApartment com;
    if (!com.ok()) {
        return std::nullopt;
    }
    void* found = nullptr;
    // __uuidof, not IID_IAccessible: in a static mingw-w64 link that symbol is the
    // import thunk of oleacc.dll, not the interface id.
    if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible), &found)) ||
        found == nullptr) {
        return std::nullopt;
    }
    const ui::win32::UniqueCom<IAccessible> object(static_cast<IAccessible*>(found));
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    UniqueBstr name;
    if (object.get()->get_accName(self, name.out()) != S_OK || name.get() == nullptr) {
        return std::nullopt;
    }
    return std::wstring(name.get(), SysStringLen(name.get()));
}

} // namespace e2e
