#pragma once

#include "ui/widget_layer.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// A visible element with a place on its parent form and, once the form's window exists, a
// native control.
class TControl : public TComponent, protected NativeListener {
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

    bool HandleAllocated() const noexcept { return native_ != nullptr; }
    // Creates the native control; the parent's must exist.
    virtual void CreateHandle();

protected:
    virtual ControlParams NativeParams() const = 0;
    // What every native control is made with: its kind, name, place and text.
    ControlParams BasicParams(ControlKind kind, std::string_view text) const;
    NativeControl* Native() const noexcept { return native_.get(); }
    void DestroyHandle() noexcept { native_.reset(); }

    void NativeFocusIn() noexcept override;

    // Runs a key handler under the exception guard; keys with Ctrl or Alt are left to the
    // native control. The handler returns whether it used the key.
    template <class F> bool DeliverKey(ShiftState shift, F&& handler) noexcept {
        if (shift.ctrl || shift.alt) {
            return false;
        }
        bool handled = false;
        DeliverEvent([&] { handled = handler(); });
        return handled;
    }
    // The keys every focusable control shares: Tab moves the focus on, Escape presses the
    // form's Cancel button.
    bool FormKey(Key key, ShiftState shift);

private:
    static void DeliverEvent(const std::function<void()>& event) noexcept;
    friend class TForm;
    TForm* parent_ = nullptr;
    Rect bounds_;
    int tabOrder_ = -1;
    std::unique_ptr<NativeControl> native_;
};

class TLabel : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TLabel";
    using TControl::TControl;
    std::string_view ClassName() const override { return StaticClassName; }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string_view caption);
    bool AutoSize() const noexcept { return autoSize_; }
    void SetAutoSize(bool value);
    bool ParentColor() const noexcept { return parentColor_; }
    void SetParentColor(bool value) noexcept { parentColor_ = value; }

    void CreateHandle() override;

protected:
    ControlParams NativeParams() const override;

private:
    void AdjustSize();

    std::string caption_;
    bool autoSize_ = true;
    bool parentColor_ = false;
};

class TEdit : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TEdit";
    using TControl::TControl;
    std::string_view ClassName() const override { return StaticClassName; }
    bool CanFocus() const noexcept override { return true; }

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
    void CreateHandle() override;

protected:
    ControlParams NativeParams() const override;
    void NativeTextChanged() noexcept override;
    bool NativeKeyDown(Key key, ShiftState shift) noexcept override;
    bool NativeKeyUp(Key key, ShiftState shift) noexcept override;

private:
    void AdjustHeight();

    std::string text_; // until the native control exists
    bool autoSize_ = true;
    bool autoSelect_ = true;
    bool readOnly_ = false;
    int maxLength_ = 0;
    bool parentColor_ = false;
};

class TButton : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TButton";
    using TControl::TControl;
    std::string_view ClassName() const override { return StaticClassName; }
    bool CanFocus() const noexcept override { return true; }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string_view caption);
    bool Default() const noexcept { return default_; }
    void SetDefault(bool value) noexcept { default_ = value; }
    bool Cancel() const noexcept { return cancel_; }
    void SetCancel(bool value) noexcept { cancel_ = value; }

    TNotifyEvent OnClick;

    // Raises OnClick, as a click or a key press on the button does.
    void Click();
    // The default-button look, which the form gives the button while it has the focus.
    void SetDefaultLook(bool on);

protected:
    ControlParams NativeParams() const override;
    void NativeClicked() noexcept override;
    bool NativeKeyDown(Key key, ShiftState shift) noexcept override;
    bool NativeKeyUp(Key key, ShiftState shift) noexcept override;
    void NativeFocusOut() noexcept override;

private:
    std::string caption_;
    bool default_ = false;
    bool cancel_ = false;
    bool spaceDown_ = false;
    bool enterDown_ = false;
};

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

// How the focus came to a control: keyboard entry selects an edit's whole text, a click
// or the return of the focus to the window does not.
enum class FocusCause { Keyboard, Restore };

class TForm : public TControl {
public:
    static constexpr std::string_view StaticClassName = "TForm";
    explicit TForm(TComponent* owner);
    ~TForm() override;
    std::string_view ClassName() const override { return StaticClassName; }

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string_view caption);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    TPosition Position() const noexcept { return position_; }
    void SetPosition(TPosition value) noexcept { position_ = value; }
    const std::string& LibraryVersion() const noexcept { return libraryVersion_; }
    void SetLibraryVersion(std::string_view value) { libraryVersion_ = value; }

    // Controls placed on this form, in creation order.
    const std::vector<TControl*>& Controls() const noexcept { return controls_; }
    // The focusable controls in tab order.
    std::vector<TControl*> TabList() const;
    TControl* ActiveControl() const noexcept { return activeControl_; }

    void FocusControl(TControl& control, FocusCause cause);
    // Moves the focus to the next (or previous) control in tab order, wrapping at the ends.
    void SelectNext(const TControl& from, bool forward);

    void CreateHandle() override;
    void Show();
    // Closes the form; closing the main form ends the application.
    void Close();

protected:
    ControlParams NativeParams() const override;
    void NativeActivated() noexcept override;
    void NativeCloseRequested() noexcept override;

private:
    friend class TControl;
    friend class TEdit;
    friend class TButton;
    void AddControl(TControl& control);
    void RemoveControl(TControl& control) noexcept;
    void ControlFocused(TControl& control);
    // Clicks the button that Enter (Default) or Escape (Cancel) presses from a field, if any.
    void PressDefaultButton(bool cancel);

    std::string caption_;
    TPosition position_ = TPosition::poDesigned;
    std::string libraryVersion_;
    std::vector<TControl*> controls_;
    TControl* activeControl_ = nullptr;
};

} // namespace ui
