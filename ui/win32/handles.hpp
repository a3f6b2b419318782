#pragma once

// Owners of Win32 handles, one idiom for the backend and the programs that test it: a
// handle is released exactly once, by the call that belongs to its kind, when its owner
// goes (also on an exception's way out). Header-only, and needs nothing but <windows.h>.

#include <utility>

#include <windows.h>

namespace ui::win32 {

// Owns one handle; `Traits` names the handle type, its empty value and how to release it.
template <class Traits> class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    ~UniqueHandle() { reset(); }

    // std::unique_ptr's names for std::unique_ptr's operations.
    // NOLINTBEGIN(readability-identifier-naming)
    [[nodiscard]] Handle get() const noexcept { return handle_; }
    [[nodiscard]] bool valid() const noexcept { return handle_ != Traits::Empty(); }
    explicit operator bool() const noexcept { return valid(); }

    // Gives the handle up without releasing it (its new owner releases it).
    Handle release() noexcept { return std::exchange(handle_, Traits::Empty()); }
    void reset(Handle handle = Traits::Empty()) noexcept {
        Handle old = std::exchange(handle_, handle);
        if (old != Traits::Empty()) {
            Traits::Release(old);
        }
    }
    // NOLINTEND(readability-identifier-naming)

private:
    Handle handle_ = Traits::Empty();
};

struct WindowTraits {
    using Handle = HWND;
    static Handle Empty() noexcept { return nullptr; }
    static void Release(Handle window) noexcept { DestroyWindow(window); }
};

struct FontTraits {
    using Handle = HFONT;
    static Handle Empty() noexcept { return nullptr; }
    static void Release(Handle font) noexcept { DeleteObject(font); }
};

struct HookTraits {
    using Handle = HHOOK;
    static Handle Empty() noexcept { return nullptr; }
    static void Release(Handle hook) noexcept { UnhookWindowsHookEx(hook); }
};

// Process, thread, event, file. CreateFile's INVALID_HANDLE_VALUE must be turned into
// nullptr before it is stored.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return nullptr; }
    static void Release(Handle handle) noexcept { CloseHandle(handle); }
};

struct GlobalMemoryTraits {
    using Handle = HGLOBAL;
    static Handle Empty() noexcept { return nullptr; }
    static void Release(Handle memory) noexcept { GlobalFree(memory); }
};

// One reference to a COM object, released with it.
template <class Interface> struct ComTraits {
    using Handle = Interface*;
    static Handle Empty() noexcept { return nullptr; }
    static void Release(Handle object) noexcept { object->Release(); }
};

using UniqueWindow = UniqueHandle<WindowTraits>;
using UniqueFont = UniqueHandle<FontTraits>;
using UniqueHook = UniqueHandle<HookTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueGlobal = UniqueHandle<GlobalMemoryTraits>;
template <class Interface> using UniqueCom = UniqueHandle<ComTraits<Interface>>;

} // namespace ui::win32
