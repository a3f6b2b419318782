#include "ui/components.hpp"

#include "ui/application.hpp"
#include "ui/ascii.hpp"

#include <algorithm>
#include <limits>

namespace ui {
namespace {

// Positions and sizes come from descriptions and may lie anywhere in the range of int; sums of
// them with frame sizes and offsets saturate at its ends instead of overflowing.
int SaturatedSum(long long a, long long b) {
    return static_cast<int>(std::clamp<long long>(a + b, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

} // namespace

// TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

TComponent::~TComponent() {
    DestroyComponents();
}

TComponent& TComponent::Adopt(std::unique_ptr<TComponent> component) {
    TComponent& result = *component;
    components_.push_back(std::move(component));
    return result;
}

TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
    for (const auto& component : components_) {
        if (SameName(component->Name(), name)) {
            return component.get();
        }
    }
    return nullptr;
}

void TComponent::DestroyComponents() noexcept {
    while (!components_.empty()) {
        // Detach before destroying, so that a component's destructor never sees itself in
        // its owner's list.
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        last.reset();
    }
}

// TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
    if (parent_ != nullptr) {
        parent_->RemoveControl(*this);
    }
}

void TControl::SetParent(TForm* parent) {
    if (parent_ == parent) {
        return;
    }
    if (parent_ != nullptr) {
        parent_->RemoveControl(*this);
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->AddControl(*this);
    }
}

void TControl::SetBounds(const Rect& bounds) {
    if (bounds == bounds_) {
        return;
    }
    bounds_ = bounds;
    if (native_) {
        native_->SetBounds(bounds_);
    }
}

void TControl::SetLeft(int value) {
    SetBounds({value, bounds_.top, bounds_.width, bounds_.height});
}
void TControl::SetTop(int value) {
    SetBounds({bounds_.left, value, bounds_.width, bounds_.height});
}
void TControl::SetWidth(int value) {
    SetBounds({bounds_.left, bounds_.top, value, bounds_.height});
}
void TControl::SetHeight(int value) {
    SetBounds({bounds_.left, bounds_.top, bounds_.width, value});
}

void TControl::CreateHandle() {
    if (native_) {
        return;
    }
    NativeControl* parentNative = parent_ != nullptr ? parent_->Native() : nullptr;
    if (parent_ != nullptr && parentNative == nullptr) {
        throw Exception("Control " + Name() + " has no parent window");
    }
    native_ = Widgets().CreateControl(NativeParams(), parentNative, *this);
}

ControlParams TControl::BasicParams(ControlKind kind, std::string_view text) const {
    ControlParams params;
    params.kind = kind;
    params.name = Name();
    params.bounds = bounds_;
    params.text = text;
    return params;
}

void TControl::DeliverEvent(const std::function<void()>& event) noexcept {
    Application->Deliver(event);
}

bool TControl::FormKey(Key key, ShiftState shift) {
    if (parent_ == nullptr) {
        return false;
    }
    switch (key) {
    case Key::Tab:
        parent_->SelectNext(*this, !shift.shift);
        return true;
    case Key::Escape:
        parent_->PressDefaultButton(true);
        return true;
    default:
        return false;
    }
}

void TControl::NativeFocusIn() noexcept {
    if (parent_ != nullptr) {
        Application->Deliver([&] { parent_->ControlFocused(*this); });
    }
}

// TLabel

void TLabel::SetCaption(std::string_view caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    if (Native() != nullptr) {
        Native()->SetText(caption_);
    }
    AdjustSize();
}

void TLabel::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustSize();
}

void TLabel::AdjustSize() {
    // Sizes follow the platform's font, so they are known once the widget layer is up.
    if (!autoSize_ || Application == nullptr) {
        return;
    }
    const Size size = Widgets().MeasureLabel(caption_);
    SetBounds({Left(), Top(), size.width, size.height});
}

void TLabel::CreateHandle() {
    AdjustSize();
    TControl::CreateHandle();
}

ControlParams TLabel::NativeParams() const {
    return BasicParams(ControlKind::Label, caption_);
}

// TEdit

std::string TEdit::Text() const {
    return Native() != nullptr ? Native()->Text() : text_;
}

void TEdit::SetText(std::string_view text) {
    if (Native() == nullptr) {
        text_ = text;
        return;
    }
    if (Native()->Text() == text) {
        return;
    }
    Native()->SetText(text);
}

void TEdit::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustHeight();
}

void TEdit::AdjustHeight() {
    if (!autoSize_ || Application == nullptr) {
        return;
    }
    SetHeight(Widgets().EditHeight());
}

void TEdit::SetReadOnly(bool value) {
    readOnly_ = value;
    if (Native() != nullptr) {
        Native()->SetReadOnly(value);
    }
}

void TEdit::SetMaxLength(int value) {
    maxLength_ = std::max(value, 0);
    if (Native() != nullptr) {
        Native()->SetMaxLength(maxLength_);
    }
}

void TEdit::SelectAll() {
    if (Native() != nullptr) {
        Native()->SelectAll();
    }
}

void TEdit::CreateHandle() {
    AdjustHeight();
    TControl::CreateHandle();
    text_.clear();
}

ControlParams TEdit::NativeParams() const {
    ControlParams params = BasicParams(ControlKind::Edit, text_);
    params.readOnly = readOnly_;
    params.maxLength = maxLength_;
    return params;
}

void TEdit::NativeTextChanged() noexcept {
    Application->Deliver([&] { OnChange(this); });
}

bool TEdit::NativeKeyDown(Key key, ShiftState shift) noexcept {
    return DeliverKey(shift, [&] {
        if (key == Key::Enter) {
            // An edit field types no Enter; the form's Default button, if it has one, takes it.
            if (Parent() != nullptr) {
                Parent()->PressDefaultButton(false);
            }
            return true;
        }
        return FormKey(key, shift);
    });
}

bool TEdit::NativeKeyUp(Key key, ShiftState) noexcept {
    if (key == Key::Enter) {
        Application->Deliver([&] { SelectAll(); });
        return true;
    }
    return key == Key::Tab || key == Key::Escape;
}

// TButton

void TButton::SetCaption(std::string_view caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    if (Native() != nullptr) {
        Native()->SetText(caption_);
    }
}

void TButton::Click() {
    OnClick(this);
}

void TButton::SetDefaultLook(bool on) {
    if (Native() != nullptr) {
        Native()->SetDefaultLook(on);
    }
}

ControlParams TButton::NativeParams() const {
    return BasicParams(ControlKind::Button, caption_);
}

void TButton::NativeClicked() noexcept {
    Application->Deliver([&] { Click(); });
}

bool TButton::NativeKeyDown(Key key, ShiftState shift) noexcept {
    return DeliverKey(shift, [&] {
        switch (key) {
        case Key::Space:
            if (!spaceDown_) {
                spaceDown_ = true;
                if (Native() != nullptr) {
                    Native()->SetPressedLook(true);
                }
            }
            return true;
        case Key::Enter:
            // Enter counts on its release, and only if it went down here.
            enterDown_ = true;
            return true;
        case Key::Left:
        case Key::Up:
        case Key::Right:
        case Key::Down:
            if (Parent() != nullptr) {
                Parent()->SelectNext(*this, key == Key::Right || key == Key::Down);
            }
            return true;
        default:
            return FormKey(key, shift);
        }
    });
}

bool TButton::NativeKeyUp(Key key, ShiftState) noexcept {
    bool handled = false;
    Application->Deliver([&] {
        if (key == Key::Space) {
            handled = true;
            if (spaceDown_) {
                spaceDown_ = false;
                if (Native() != nullptr) {
                    Native()->SetPressedLook(false);
                }
                Click();
            }
        } else if (key == Key::Enter) {
            handled = true;
            if (enterDown_) {
                enterDown_ = false;
                Click();
            }
        }
    });
    return handled;
}

void TButton::NativeFocusOut() noexcept {
    // A key that went down here and comes up elsewhere presses nothing.
    if (spaceDown_ && Native() != nullptr) {
        Native()->SetPressedLook(false);
    }
    spaceDown_ = false;
    enterDown_ = false;
    Application->Deliver([&] { SetDefaultLook(false); });
}

// TForm

TForm::TForm(TComponent* owner) : TControl(owner) {}

TForm::~TForm() {
    // Children go first, while the form's window still exists.
    DestroyComponents();
    controls_.clear();
    activeControl_ = nullptr;
}

void TForm::SetCaption(std::string_view caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    if (Native() != nullptr) {
        Native()->SetText(caption_);
    }
}

int TForm::ClientWidth() const {
    const Frame frame = Widgets().FormFrame();
    return SaturatedSum(Width(), -(frame.left + frame.right));
}

int TForm::ClientHeight() const {
    const Frame frame = Widgets().FormFrame();
    return SaturatedSum(Height(), -(frame.top + frame.bottom));
}

void TForm::SetClientWidth(int value) {
    const Frame frame = Widgets().FormFrame();
    SetWidth(SaturatedSum(value, frame.left + frame.right));
}

void TForm::SetClientHeight(int value) {
    const Frame frame = Widgets().FormFrame();
    SetHeight(SaturatedSum(value, frame.top + frame.bottom));
}

std::vector<TControl*> TForm::TabList() const {
    std::vector<TControl*> list;
    for (TControl* control : controls_) {
        if (control->CanFocus()) {
            list.push_back(control);
        }
    }
    // Controls with an order come first, by it; the rest follow in creation order.
    std::stable_sort(list.begin(), list.end(), [](const TControl* a, const TControl* b) {
        const auto key = [](const TControl* c) {
            return c->TabOrder() < 0 ? std::numeric_limits<int>::max() : c->TabOrder();
        };
        return key(a) < key(b);
    });
    return list;
}

void TForm::FocusControl(TControl& control, FocusCause cause) {
    if (!control.CanFocus() || control.Parent() != this) {
        return;
    }
    ControlFocused(control);
    if (control.Native() != nullptr) {
        control.Native()->Focus();
    }
    if (cause == FocusCause::Keyboard) {
        if (auto* edit = dynamic_cast<TEdit*>(&control); edit != nullptr && edit->AutoSelect()) {
            edit->SelectAll();
        }
    }
}

void TForm::SelectNext(const TControl& from, bool forward) {
    const std::vector<TControl*> list = TabList();
    if (list.empty()) {
        return;
    }
    const auto it = std::find(list.begin(), list.end(), &from);
    std::size_t next = 0;
    if (it == list.end()) {
        next = forward ? 0 : list.size() - 1;
    } else {
        const auto index = static_cast<std::size_t>(it - list.begin());
        next = forward ? (index + 1) % list.size() : (index + list.size() - 1) % list.size();
    }
    FocusControl(*list[next], FocusCause::Keyboard);
}

void TForm::ControlFocused(TControl& control) {
    TControl* previous = activeControl_;
    activeControl_ = &control;
    if (auto* button = dynamic_cast<TButton*>(previous);
        button != nullptr && previous != &control) {
        button->SetDefaultLook(false);
    }
    if (auto* button = dynamic_cast<TButton*>(&control)) {
        button->SetDefaultLook(true);
    }
}

void TForm::PressDefaultButton(bool cancel) {
    for (TControl* control : controls_) {
        if (auto* button = dynamic_cast<TButton*>(control)) {
            if (cancel ? button->Cancel() : button->Default()) {
                button->Click();
                return;
            }
        }
    }
}

void TForm::AddControl(TControl& control) {
    if (control.TabOrder() < 0 && control.CanFocus()) {
        control.SetTabOrder(static_cast<int>(TabList().size()));
    }
    controls_.push_back(&control);
}

void TForm::RemoveControl(TControl& control) noexcept {
    std::erase(controls_, &control);
    if (activeControl_ == &control) {
        activeControl_ = nullptr;
    }
}

void TForm::CreateHandle() {
    TControl::CreateHandle();
    for (TControl* control : controls_) {
        control->CreateHandle();
    }
}

void TForm::Show() {
    CreateHandle();
    Native()->Show();
}

void TForm::Close() {
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
    }
}

ControlParams TForm::NativeParams() const {
    ControlParams params = BasicParams(ControlKind::Form, caption_);
    switch (position_) {
    case TPosition::poDesigned:
        break;
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
    case TPosition::poDefaultSizeOnly:
        params.placement = Placement::SystemDefault;
        break;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
        const Rect area = Widgets().WorkArea();
        params.bounds.left =
            SaturatedSum(area.left, (static_cast<long long>(area.width) - params.bounds.width) / 2);
        params.bounds.top = SaturatedSum(
            area.top, (static_cast<long long>(area.height) - params.bounds.height) / 2);
        break;
    }
    }
    return params;
}

void TForm::NativeActivated() noexcept {
    Application->Deliver([&] {
        if (activeControl_ != nullptr) {
            FocusControl(*activeControl_, FocusCause::Restore);
            return;
        }
        const std::vector<TControl*> list = TabList();
        if (!list.empty()) {
            FocusControl(*list.front(), FocusCause::Keyboard);
        }
    });
}

void TForm::NativeCloseRequested() noexcept {
    Application->Deliver([&] { Close(); });
}

} // namespace ui
