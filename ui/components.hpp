#pragma once

#include "ui/exceptions.hpp"
#include "ui/widget_layer.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ui {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
    virtual std::string_view ClassName() const = 0;
};

// A bound event handler: a method of some object and the object, like a closure.
class TNotifyEvent {
public:
    TNotifyEvent() = default;

    template <auto Method, class Class> static TNotifyEvent Bind(Class& target) {
        TNotifyEvent event;
        event.target_ = &target;
        event.thunk_ = [](void* self, TObject* sender) {
            (static_cast<Class*>(self)->*Method)(sender);
        };
        return event;
    }

    explicit operator bool() const noexcept { return thunk_ != nullptr; }
    void operator()(TObject* sender) const {
        if (thunk_ != nullptr) {
            thunk_(target_, sender);
        }
    }
    friend bool operator==(const TNotifyEvent&, const TNotifyEvent&) = default;

private:
    void* target_ = nullptr;
    void (*thunk_)(void*, TObject*) = nullptr;
};

// A component owns the components created with it as owner and frees them, last created
// first, when it is freed.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return owner_; }
    const std::string& Name() const noexcept { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Creates a component owned by this one.
    template <class T, class... Args> T& Create(Args&&... args) {
        auto component = std::make_unique<T>(this, std::forward<Args>(args)...);
        T& result = *component;
        components_.push_back(std::move(component));
        return result;
    }
    // Takes ownership of a component that was made with this one as owner.
    TComponent& Adopt(std::unique_ptr<TComponent> component);

    std::size_t ComponentCount() const noexcept { return components_.size(); }
    TComponent& Component(std::size_t index) const { return *components_.at(index); }
    TComponent* FindComponent(std::string_view name) const noexcept;

protected:
    void DestroyComponents() noexcept;

private:
    TComponent* owner_;
    std::string name_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

class TForm;
class TLabel;

// What a form needs of whoever made it: the widget layer its window and its controls' widgets
// are made on, where an exception that escapes one of its event handlers goes, and what closing
// it means. The application is the host of the forms it creates (TApplication::CreateForm); a
// host outlives its forms.
class FormHost {
public:
    virtual WidgetLayer& Widgets() const noexcept = 0;
    // An exception escaped an event handler of one of the host's forms or their controls.
    virtual void HandleException(const std::exception& error) = 0;
    // `form` was closed, by the program or by the user.
    virtual void FormClosed(TForm& form) = 0;

protected:
    FormHost() = default;
    FormHost(const FormHost&) = default;
    FormHost& operator=(const FormHost&) = default;
    ~FormHost() = default;
};

// How the focus came to a control: keyboard entry selects an edit's whole text, a click
// or the return of the focus to the window does not.
enum class FocusCause { Keyboard, Restore };

// A visible element with a place on its parent form and, once the form's window exists, a
// native widget.
class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TForm* Parent() const noexcept { return parent_; }
    void SetParent(TForm* parent);

    int Left() const noexcept { return bounds_.left; }
    int Top() const noexcept { return bounds_.top; }
    int Width() const noexcept { return bounds_.width; }
    int Height() const noexcept { return bounds_.height; }
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    const Rect& BoundsRect() const noexcept { return bounds_; }
    void SetBounds(const Rect& bounds);

    int TabOrder() const noexcept { return tabOrder_; }
    void SetTabOrder(int value) noexcept { tabOrder_ = value; }
    virtual bool CanFocus() const noexcept { return false; }

    virtual bool HandleAllocated() const noexcept = 0;
    // Creates the native widget; the parent's must exist.
    virtual void CreateHandle() = 0;

protected:
    // The parent form's native window, for creating a child's widget.
    NativeForm& ParentNative() const;
    // The widget layer of the parent form's host, for creating a child's widget. From here on
    // the widget's events are delivered to that host.
    WidgetLayer& ParentWidgets();
    // Runs one native event of this control under the exception guard of its host, as the
    // main loop does: an exception goes to the host's HandleException, EAbort nowhere. Returns
    // what the event returns (whether it used a key), or false when it raised an exception or
    // the control has no host yet.
    template <class F> bool Deliver(F&& event) noexcept {
        if (host_ == nullptr) {
            return false;
        }
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                event();
                return true;
            } else {
                return event();
            }
        } catch (const EAbort&) {
        } catch (const std::exception& error) {
            host_->HandleException(error);
        } catch (...) {
            host_->HandleException(Exception("Unbekannter Fehler"));
        }
        return false;
    }
    // Carries a change of the bounds over to the native widget, if there is one.
    virtual void ApplyBounds() = 0;

    // Hooks of the focus rules, which the form runs.
    // Moves the native focus here.
    virtual void FocusNative() {}
    // The focus came here; `cause` tells how.
    virtual void Entered(FocusCause) {}
    // The control got or lost the focus: the one place that decides how that looks.
    virtual void FocusChanged(bool) {}
    // Enter (cancel false) or Escape (cancel true) from a field: true if this control took it.
    virtual bool DialogKey(bool) { return false; }
    // The form found the label that captions this control.
    virtual void Labelled(const TLabel&) {}

private:
    friend class TForm;
    TForm* parent_ = nullptr;
    // A form's from its construction on, a child's from the making of its widget on.
    FormHost* host_ = nullptr;
    Rect bounds_;
    int tabOrder_ = -1;
};

// A control that takes the focus and the keys: the native focus and key events arrive here
// and go, under the main loop's exception guard, to the kind's rules.
class TFocusControl : public TControl, protected virtual FocusListener {
public:
    using TControl::TControl;
    bool CanFocus() const noexcept override { return true; }

protected:
    // The kind's native widget, null until it exists.
    virtual NativeFocusable* Focusable() const noexcept = 0;
    void ApplyBounds() override;
    void FocusNative() override;

    // A key the core decides went down or came up here (no Ctrl or Alt with a key going
    // down: those stay with the native widget). True if the control used it.
    virtual bool KeyPressed(Key key, ShiftState shift);
    virtual bool KeyReleased(Key key, ShiftState shift);

private:
    bool KeyDown(Key key, ShiftState shift) noexcept final;
    bool KeyUp(Key key, ShiftState shift) noexcept final;
    void FocusIn() noexcept final;
    void FocusOut() noexcept final;
};

class TLabel : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TLabel";
    using TControl::TControl;
    ~TLabel() override;
    std::string_view ClassName() const override { return StaticClassName; }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string_view caption);
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value);
    bool ParentColor() const noexcept { return parentColor_; }
    void SetParentColor(bool value) noexcept { parentColor_ = value; }

    bool HandleAllocated() const noexcept override { return native_ != nullptr; }
    void CreateHandle() override;
    // The native label, while there is one.
    const NativeLabel* Native() const noexcept { return native_.get(); }

protected:
    void ApplyBounds() override;

private:
    void AdjustSize();

    std::unique_ptr<NativeLabel> native_;
    std::string caption_;
    bool autoSize_ = true;
    bool parentColor_ = false;
};

class TEdit : public TFocusControl, protected EditListener {
public:
    static constexpr std::string_view StaticClassName = "TEdit";
    using TFocusControl::TFocusControl;
    ~TEdit() override;
    std::string_view ClassName() const override { return StaticClassName; }

    // The text the field shows now, as UTF-8.
    std::string Text() const;
    // Replaces the field's text; an equal text changes nothing and raises nothing.
    void SetText(std::string_view text);

    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value);
    bool AutoSelect() const noexcept { return autoSelect_; }
    void SetAutoSelect(bool value) noexcept { autoSelect_ = value; }
    bool ReadOnly() const noexcept { return readOnly_; }
    void SetReadOnly(bool value);
    int MaxLength() const noexcept { return maxLength_; }
    void SetMaxLength(int value);
    bool ParentColor() const noexcept { return parentColor_; }
    void SetParentColor(bool value) noexcept { parentColor_ = value; }

    TNotifyEvent OnChange;

    void SelectAll();
    bool HandleAllocated() const noexcept override { return native_ != nullptr; }
    void CreateHandle() override;

protected:
    NativeFocusable* Focusable() const noexcept override { return native_.get(); }
    void Entered(FocusCause cause) override;
    // Assistive technology announces the field by its label's caption.
    void Labelled(const TLabel& label) override;
    bool KeyPressed(Key key, ShiftState shift) override;
    bool KeyReleased(Key key, ShiftState shift) override;

private:
    void TextChanged() noexcept override;
    void AdjustHeight();

    std::unique_ptr<NativeEdit> native_;
    std::string text_; // until the native widget exists
    bool autoSize_ = true;
    bool autoSelect_ = true;
    bool readOnly_ = false;
    int maxLength_ = 0;
    bool parentColor_ = false;
};

class TButton : public TFocusControl, protected ButtonListener {
public:
    static constexpr std::string_view StaticClassName = "TButton";
    using TFocusControl::TFocusControl;
    ~TButton() override;
    std::string_view ClassName() const override { return StaticClassName; }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string_view caption);
    bool Default() const noexcept { return default_; }
    void SetDefault(bool value) noexcept { default_ = value; }
    bool Cancel() const noexcept { return cancel_; }
    void SetCancel(bool value) noexcept { cancel_ = value; }

    TNotifyEvent OnClick;

    // Raises OnClick, as a click or a key press on the button does.
    void Click();

    bool HandleAllocated() const noexcept override { return native_ != nullptr; }
    void CreateHandle() override;

protected:
    NativeFocusable* Focusable() const noexcept override { return native_.get(); }
    void FocusChanged(bool focused) override;
    bool DialogKey(bool cancel) override;
    bool KeyPressed(Key key, ShiftState shift) override;
    bool KeyReleased(Key key, ShiftState shift) override;

private:
    void Clicked() noexcept override;

    std::unique_ptr<NativeButton> native_;
    std::string caption_;
    bool default_ = false;
    bool cancel_ = false;
    bool spaceDown_ = false;
    bool enterDown_ = false;
};

// The values of a form's Position property, by the names its description gives them.
// NOLINTBEGIN(readability-identifier-naming)
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
// NOLINTEND(readability-identifier-naming)

// A form's Left and Top are its window's outer corner on the screen; its size is the client
// area's. Width and Height keep what the form was given; a form given no client size takes
// them as its client size, since only the backend knows its frame.
//
// A form's host is the one it is given, or else its owner's: the first owner that is a host,
// or the host of the first owner that is a form. A form without a host makes no window.
class TForm : public TControl, protected FormListener {
public:
    static constexpr std::string_view StaticClassName = "TForm";
    explicit TForm(TComponent* owner);
    TForm(TComponent* owner, FormHost& host);
    ~TForm() override;
    std::string_view ClassName() const override { return StaticClassName; }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string_view caption);
    int ClientWidth() const noexcept { return clientWidth_.value_or(Width()); }
    int ClientHeight() const noexcept { return clientHeight_.value_or(Height()); }
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    TPosition Position() const noexcept { return position_; }
    void SetPosition(TPosition value);
    const std::string& LibraryVersion() const noexcept { return libraryVersion_; }
    void SetLibraryVersion(std::string_view value) { libraryVersion_ = value; }
    // Null when the form has none.
    FormHost* Host() const noexcept { return host_; }

    // Controls placed on this form, in creation order.
    const std::vector<TControl*>& Controls() const noexcept { return controls_; }
    // The focusable controls in tab order.
    std::vector<TControl*> TabList() const;
    TControl* ActiveControl() const noexcept { return activeControl_; }
    // The label that captions an edit: the nearest one that starts above it and overlaps it
    // horizontally; null if there is none.
    const TLabel* LabelOf(const TControl& control) const noexcept;

    void FocusControl(TControl& control, FocusCause cause);
    // Moves the focus to the next (or previous) control in tab order, wrapping at the ends.
    void SelectNext(const TControl& from, bool forward);

    bool HandleAllocated() const noexcept override { return native_ != nullptr; }
    void CreateHandle() override;
    void Show();
    // Closes the form: its host decides what that means (closing the main form ends the
    // application).
    void Close();
    // True from the start of the form's destruction: its native focus and activation events
    // are then no one's doing and the focus rules leave them alone.
    bool Destroying() const noexcept { return destroying_; }

protected:
    void ApplyBounds() override;

private:
    friend class TControl;
    friend class TFocusControl;
    friend class TEdit;
    void Activated() noexcept override;
    void CloseRequested() noexcept override;
    FormGeometry Geometry() const;
    // Once the native controls exist and have sized themselves to the platform's font: moves
    // down a control that a taller one above it would cover, and grows the client area to
    // hold every control. `designed` holds the controls' bounds before they sized themselves.
    void FitControls(const std::vector<Rect>& designed);
    void AddControl(TControl& control);
    void RemoveControl(TControl& control) noexcept;
    void ControlFocused(TControl& control);
    // Clicks the button that Enter (Default) or Escape (Cancel) presses from a field, if any.
    void PressDefaultButton(bool cancel);

    std::unique_ptr<NativeForm> native_;
    std::string caption_;
    std::optional<int> clientWidth_;
    std::optional<int> clientHeight_;
    TPosition position_ = TPosition::poDesigned;
    std::string libraryVersion_;
    std::vector<TControl*> controls_;
    TControl* activeControl_ = nullptr;
    bool destroying_ = false;
};

} // namespace ui
