/*
 * Implements the component tree, the controls on a form and the rules by which the form moves
 * focus, keys and sizes between them. Ownership runs through components_, while a form's controls_
 * holds plain pointers that SetParent and ~TControl keep up to date. Values such as captions and
 * bounds live in the object until CreateHandle makes the native widget, and setters pass later
 * changes on; the form's window must exist before its controls' widgets. Native events come back
 * through the listener methods, which do their work inside Deliver, and the shared focus and key
 * rules then go through the parent form.
 */
#include "ui/components.hpp"

#include "ui/ascii.hpp"

#include <algorithm>
#include <limits>

namespace ui {

// TComponent

TComponent::TComponent(TComponent* owner) : owner_(owner) {}

// By now the derived part of the object is gone. A class whose children still need it while they
// go calls DestroyComponents in its own destructor, as TForm does; this call then finds an empty
// list.
TComponent::~TComponent() {
    DestroyComponents();
}

TComponent& TComponent::Adopt(std::unique_ptr<TComponent> component) {
    TComponent& result = *component;
    components_.push_back(std::move(component));
    return result;
}

// Looks only at the components owned directly, not at theirs; among equal names the one created
// first wins.
TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
    for (const auto& component : components_) {
        if (SameName(component->Name(), name)) {
            return component.get();
        }
    }
    return nullptr;
}

void TComponent::DestroyComponents() noexcept {
    // The list is asked anew each round instead of being iterated, since a destructor that runs
    // here may change it.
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

// A control can go before its form, so it takes itself off the form's list. RemoveControl may only
// compare the address: the derived part is already destroyed, and its virtual methods can no
// longer be called.
TControl::~TControl() {
    if (parent_ != nullptr) {
        parent_->RemoveControl(*this);
    }
}

// Only the lists change here. A control placed on a form whose window already exists gets its
// widget from a later CreateHandle.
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

// The four single setters come through here too, so ApplyBounds reaches the native widget only
// when a value really differs.
void TControl::SetBounds(const Rect& bounds) {
    if (bounds == bounds_) {
        return;
    }
    bounds_ = bounds;
    ApplyBounds();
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

NativeForm& TControl::ParentNative() const {
    if (parent_ == nullptr || parent_->native_ == nullptr) {
        throw Exception("Control " + Name() + " has no parent window");
    }
    return *parent_->native_;
}

WidgetLayer& TControl::ParentWidgets() {
    // A parent window exists only where the parent form has a host.
    ParentNative();
    // After the check above, the parent's host_ cannot be null, because TForm::CreateHandle makes
    // native_ through it. Until this assignment Deliver drops the control's events.
    host_ = parent_->host_;
    return host_->Widgets();
}

// TFocusControl

bool TFocusControl::KeyPressed(Key key, ShiftState shift) {
    // The keys every focusable control shares: Tab moves the focus on, Escape presses the
    // form's Cancel button.
    if (Parent() == nullptr) {
        return false;
    }
    switch (key) {
    case Key::Tab:
        // Shift turns the direction round: Shift+Tab goes to the previous control.
        Parent()->SelectNext(*this, !shift.shift);
        return true;
    case Key::Escape:
        Parent()->PressDefaultButton(true);
        return true;
    default:
        return false;
    }
}

// Does not ask where the key went down. Tab moves the focus on the way down, so its release
// arrives at the next control, which must claim it as well.
bool TFocusControl::KeyReleased(Key key, ShiftState) {
    // A Tab or Escape that went down here did its work then.
    return key == Key::Tab || key == Key::Escape;
}

void TFocusControl::ApplyBounds() {
    if (NativeFocusable* native = Focusable()) {
        native->SetBounds(BoundsRect());
    }
}

void TFocusControl::FocusNative() {
    if (NativeFocusable* native = Focusable()) {
        native->Focus();
    }
}

bool TFocusControl::KeyDown(Key key, ShiftState shift) noexcept {
    // A key with a modifier of the platform's shortcuts is the platform's.
    if (shift.ctrl || shift.alt || shift.meta) {
        return false;
    }
    return Deliver([&] { return KeyPressed(key, shift); });
}

// Unlike KeyDown this lets modifiers through, so that a Space held on a button is still completed
// when Ctrl was added before the release.
bool TFocusControl::KeyUp(Key key, ShiftState shift) noexcept {
    return Deliver([&] { return KeyReleased(key, shift); });
}

void TFocusControl::FocusIn() noexcept {
    if (Parent() == nullptr || Parent()->Destroying()) {
        return;
    }
    Deliver([&] { Parent()->ControlFocused(*this); });
}

void TFocusControl::FocusOut() noexcept {
    if (Parent() != nullptr && Parent()->Destroying()) {
        return;
    }
    // The form is not told: its activeControl_ stays on this control, which lets Activated give
    // the focus back when the window becomes active again.
    Deliver([&] { FocusChanged(false); });
}

// TLabel

TLabel::~TLabel() = default;

void TLabel::SetCaption(std::string_view caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    if (native_) {
        native_->SetCaption(caption_);
    }
    AdjustSize();
}

void TLabel::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustSize();
}

// Runs after the native caption is set, because the preferred size is measured on the widget.
// Without a widget the designed size stays.
void TLabel::AdjustSize() {
    // The size follows the platform's font, which the native label knows.
    if (!autoSize_ || !native_) {
        return;
    }
    const Size size = native_->PreferredSize();
    SetBounds({Left(), Top(), size.width, size.height});
}

void TLabel::CreateHandle() {
    // TForm::CreateHandle goes over all its controls on every Show, so a second call must leave an
    // existing widget alone.
    if (native_) {
        return;
    }
    native_ = ParentWidgets().CreateLabel(ParentNative(), {Name(), BoundsRect(), caption_});
    AdjustSize();
}

void TLabel::ApplyBounds() {
    if (native_) {
        native_->SetBounds(BoundsRect());
    }
}

// TEdit

TEdit::~TEdit() = default;

std::string TEdit::Text() const {
    return native_ ? native_->Text() : text_;
}

void TEdit::SetText(std::string_view text) {
    if (!native_) {
        text_ = text;
        return;
    }
    if (native_->Text() == text) {
        return;
    }
    native_->SetText(text);
}

void TEdit::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustHeight();
}

// Only the height follows the font; the width stays as designed. TForm::FitControls later moves
// down what the taller field would cover.
void TEdit::AdjustHeight() {
    if (!autoSize_ || !native_) {
        return;
    }
    SetHeight(native_->PreferredHeight());
}

void TEdit::SetReadOnly(bool value) {
    readOnly_ = value;
    if (native_) {
        native_->SetReadOnly(value);
    }
}

void TEdit::SetMaxLength(int value) {
    maxLength_ = std::max(value, 0);
    if (native_) {
        native_->SetMaxLength(maxLength_);
    }
}

void TEdit::SelectAll() {
    if (native_) {
        native_->SelectAll();
    }
}

// Needs both widgets, which is why the form calls it only after it has created the handles of all
// its controls.
void TEdit::Labelled(const TLabel& label) {
    if (native_ && label.Native() != nullptr) {
        native_->SetAccessibleName(label.Caption(), *label.Native());
    }
}

void TEdit::CreateHandle() {
    if (native_) {
        return;
    }
    native_ = ParentWidgets().CreateEdit(
        ParentNative(), {Name(), BoundsRect(), text_, readOnly_, maxLength_}, *this);
    // From here on the widget holds the only copy of the text, and Text and SetText go to it
    // alone.
    text_.clear();
    AdjustHeight();
}

void TEdit::Entered(FocusCause cause) {
    if (cause == FocusCause::Keyboard && autoSelect_) {
        SelectAll();
    }
}

void TEdit::TextChanged() noexcept {
    Deliver([&] { OnChange(this); });
}

bool TEdit::KeyPressed(Key key, ShiftState shift) {
    if (key == Key::Enter) {
        // An edit field types no Enter; the form's Default button, if it has one, takes it.
        if (Parent() != nullptr) {
            Parent()->PressDefaultButton(false);
        }
        return true;
    }
    return TFocusControl::KeyPressed(key, shift);
}

bool TEdit::KeyReleased(Key key, ShiftState shift) {
    // The Default button was pressed when the key went down; the release then selects the text,
    // whatever AutoSelect says, so that typing replaces it.
    if (key == Key::Enter) {
        SelectAll();
        return true;
    }
    return TFocusControl::KeyReleased(key, shift);
}

// TButton

TButton::~TButton() = default;

void TButton::SetCaption(std::string_view caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    if (native_) {
        native_->SetCaption(caption_);
    }
}

// An exception of the handler passes to the caller. Clicked therefore wraps the call in Deliver,
// while the key paths already run inside the one of KeyDown or KeyUp.
void TButton::Click() {
    OnClick(this);
}

void TButton::CreateHandle() {
    if (native_) {
        return;
    }
    native_ = ParentWidgets().CreateButton(ParentNative(), {Name(), BoundsRect(), caption_}, *this);
}

void TButton::FocusChanged(bool focused) {
    if (!native_) {
        return;
    }
    // Drawn as the default button exactly while it has the focus.
    native_->SetDefaultLook(focused);
    if (!focused) {
        // A key that went down here and comes up elsewhere presses nothing.
        if (spaceDown_) {
            native_->SetPressedLook(false);
        }
        spaceDown_ = false;
        enterDown_ = false;
    }
}

// Only a button whose matching flag is set reacts, and true tells PressDefaultButton to stop
// looking. The button needs no focus for this.
bool TButton::DialogKey(bool cancel) {
    if (cancel ? cancel_ : default_) {
        Click();
        return true;
    }
    return false;
}

void TButton::Clicked() noexcept {
    Deliver([&] { Click(); });
}

bool TButton::KeyPressed(Key key, ShiftState shift) {
    switch (key) {
    case Key::Space:
        // A held key can repeat its press; the flag keeps the repeats from setting the look again,
        // and the click waits for the release.
        if (!spaceDown_) {
            spaceDown_ = true;
            if (native_) {
                native_->SetPressedLook(true);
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
            // Right and Down go forward, Left and Up back, through all focusable controls of the
            // form and not just its buttons.
            Parent()->SelectNext(*this, key == Key::Right || key == Key::Down);
        }
        return true;
    default:
        return TFocusControl::KeyPressed(key, shift);
    }
}

bool TButton::KeyReleased(Key key, ShiftState shift) {
    if (key == Key::Space) {
        if (spaceDown_) {
            // Flag and look are reset before the click, so that a handler that throws does not
            // leave the button pressed.
            spaceDown_ = false;
            if (native_) {
                native_->SetPressedLook(false);
            }
            Click();
        }
        return true;
    }
    if (key == Key::Enter) {
        if (enterDown_) {
            enterDown_ = false;
            Click();
        }
        return true;
    }
    if (key == Key::Tab || key == Key::Escape) {
        return TFocusControl::KeyReleased(key, shift);
    }
    return false;
}

// TForm

namespace {

// Walks up the owners to the nearest one that settles the question. Being a host is tested first,
// so a form that is itself a host serves the forms it owns; any other form ends the walk with its
// own host, even if that is null.
FormHost* HostOfOwner(TComponent* owner) {
    for (TComponent* c = owner; c != nullptr; c = c->Owner()) {
        if (auto* host = dynamic_cast<FormHost*>(c)) {
            return host;
        }
        if (const auto* form = dynamic_cast<const TForm*>(c)) {
            return form->Host();
        }
    }
    return nullptr;
}

} // namespace

TForm::TForm(TComponent* owner) : TControl(owner) {
    host_ = HostOfOwner(owner);
}

TForm::TForm(TComponent* owner, FormHost& host) : TControl(owner) {
    host_ = &host;
}

TForm::~TForm() {
    // Children go first, while the form's window still exists. As each goes, the platform
    // moves the native focus (to the form, when the focused child goes) and reports it; the
    // focus rules must not answer that, or they would put the focus into a field and select
    // all its text while the window is being taken down, which for a long text takes seconds.
    destroying_ = true;
    // Leaving this to ~TComponent would be too late: native_ and controls_ are members of this
    // class and gone by then, yet each child's destructor still calls RemoveControl.
    DestroyComponents();
    controls_.clear();
    activeControl_ = nullptr;
}

void TForm::SetCaption(std::string_view caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    if (native_) {
        native_->SetCaption(caption_);
    }
}

void TForm::SetClientWidth(int value) {
    clientWidth_ = value;
    ApplyBounds();
}

void TForm::SetClientHeight(int value) {
    clientHeight_ = value;
    ApplyBounds();
}

void TForm::SetPosition(TPosition value) {
    position_ = value;
    ApplyBounds();
}

FormGeometry TForm::Geometry() const {
    FormGeometry geometry{{Left(), Top()}, {ClientWidth(), ClientHeight()}, Placement::AtOrigin};
    // The eight positions shrink to three placements: every centring kind centres on the screen,
    // and every default kind leaves the place to the system. The client size is handed over in all
    // cases.
    switch (position_) {
    case TPosition::poDesigned:
        break;
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
    case TPosition::poDefaultSizeOnly:
        geometry.placement = Placement::SystemDefault;
        break;
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter:
        geometry.placement = Placement::ScreenCenter;
        break;
    }
    return geometry;
}

void TForm::ApplyBounds() {
    if (native_) {
        native_->SetGeometry(Geometry());
    }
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
        // A negative order counts as the largest int and so sorts last, and the stable sort keeps
        // ties in creation order. Orders 2, -1, 0, -1 give the third control, the first, the
        // second, the fourth.
        const auto key = [](const TControl* c) {
            return c->TabOrder() < 0 ? std::numeric_limits<int>::max() : c->TabOrder();
        };
        return key(a) < key(b);
    });
    return list;
}

const TLabel* TForm::LabelOf(const TControl& control) const noexcept {
    const TLabel* best = nullptr;
    for (const TControl* candidate : controls_) {
        const auto* label = dynamic_cast<const TLabel*>(candidate);
        if (label == nullptr || label == &control || label->Top() >= control.Top()) {
            continue;
        }
        const long long labelRight = static_cast<long long>(label->Left()) + label->Width();
        const long long controlRight = static_cast<long long>(control.Left()) + control.Width();
        // Edges that merely touch do not overlap. For an edit from 100 to 220, a label at 20 with
        // width 80 ends at 100 and is passed over, while one at 100 with width 60 qualifies if it
        // starts higher.
        if (labelRight <= control.Left() || controlRight <= label->Left()) {
            continue;
        }
        // Of two labels with the same top the one placed first stays, as only a strictly lower one
        // replaces it.
        if (best == nullptr || label->Top() > best->Top()) {
            best = label;
        }
    }
    return best;
}

void TForm::FocusControl(TControl& control, FocusCause cause) {
    if (!control.CanFocus() || control.Parent() != this) {
        return;
    }
    // The form's record changes before the native focus moves, so a FocusIn raised by that move
    // finds this control already active and takes the focus from no one. Entered comes last, so
    // that an edit selects its text once it has the focus.
    ControlFocused(control);
    control.FocusNative();
    control.Entered(cause);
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
        // Adding the size before subtracting keeps the unsigned index from wrapping below zero: of
        // three controls, going back from 0 gives (0 + 3 - 1) % 3 = 2. A lone control gets the
        // focus again itself.
        next = forward ? (index + 1) % list.size() : (index + list.size() - 1) % list.size();
    }
    FocusControl(*list[next], FocusCause::Keyboard);
}

void TForm::ControlFocused(TControl& control) {
    TControl* previous = activeControl_;
    activeControl_ = &control;
    if (previous != nullptr && previous != &control) {
        previous->FocusChanged(false);
    }
    control.FocusChanged(true);
}

// The first control in creation order that takes the key ends the search. Returning at once also
// matters because the click handler may have changed controls_ during the loop.
void TForm::PressDefaultButton(bool cancel) {
    for (TControl* control : controls_) {
        if (control->DialogKey(cancel)) {
            return;
        }
    }
}

void TForm::AddControl(TControl& control) {
    if (control.TabOrder() < 0 && control.CanFocus()) {
        // The control is not in controls_ yet, so the count of focusable controls is the next
        // number: with two on the form it gets 2. Labels keep -1.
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
    const bool first = !native_;
    if (first) {
        if (host_ == nullptr) {
            throw Exception("Form " + Name() + " has no host to make its window");
        }
        native_ = host_->Widgets().CreateForm({Name(), Geometry(), caption_}, *this);
    }
    // Taken before the loop below, because labels and edits resize themselves as their widgets are
    // made, and FitControls needs the original places for comparison.
    std::vector<Rect> designed;
    designed.reserve(controls_.size());
    for (const TControl* control : controls_) {
        designed.push_back(control->BoundsRect());
    }
    for (TControl* control : controls_) {
        control->CreateHandle();
    }
    // Done only when the window is new, so that showing the form again does not lay it out a
    // second time.
    if (first) {
        FitControls(designed);
    }
    // A control is announced by the caption of its label.
    for (TControl* control : controls_) {
        if (const TLabel* label = LabelOf(*control)) {
            control->Labelled(*label);
        }
    }
}

namespace {

// Both edges are summed in long long, since two ints can overflow an int; ClampToInt brings the
// result back into range.
long long Right(const Rect& r) {
    return static_cast<long long>(r.left) + r.width;
}
long long Bottom(const Rect& r) {
    return static_cast<long long>(r.top) + r.height;
}
int ClampToInt(long long value) {
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

} // namespace

// Index i of `designed` must belong to controls_[i]. Example: a label at top 10 with height 13
// stands above an edit at top 24. If the label grows to 17, its bottom is 27 and the edit moves
// from 24 to 27.
void TForm::FitControls(const std::vector<Rect>& designed) {
    // Downwards, in the order of the designed tops: a control that one wholly above it in the
    // design now reaches into (the platform's font is taller) moves down just below it.
    std::vector<std::size_t> order(controls_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&designed](std::size_t a, std::size_t b) {
        return designed[a].top < designed[b].top;
    });
    for (std::size_t n = 0; n < order.size(); ++n) {
        TControl& control = *controls_[order[n]];
        const Rect& mine = designed[order[n]];
        long long top = control.Top();
        for (std::size_t m = 0; m < n; ++m) {
            const Rect& above = designed[order[m]];
            // Controls earlier in the order already have their final place, so a shift carries on
            // down the form.
            const Rect now = controls_[order[m]]->BoundsRect();
            const Rect here = control.BoundsRect();
            const bool side = Right(now) <= here.left || Right(here) <= now.left;
            // Controls that overlapped in the design are left as they were, and so are those
            // beside each other now. The strict comparison of tops keeps controls of one row from
            // pushing each other.
            if (above.top < mine.top && Bottom(above) <= mine.top && !side) {
                top = std::max(top, Bottom(now));
            }
        }
        control.SetTop(ClampToInt(top));
    }

    // The client area grows just enough to hold every control whole, keeping the margin that
    // the design leaves on that side; a design that fits keeps its size.
    constexpr long long none = std::numeric_limits<long long>::min();
    // Without controls, right and bottom keep this minimum as well; neither test below then
    // passes, and the subtraction that would overflow is not reached.
    long long designedRight = none;
    long long designedBottom = none;
    for (const Rect& r : designed) {
        designedRight = std::max(designedRight, Right(r));
        designedBottom = std::max(designedBottom, Bottom(r));
    }
    long long right = none;
    long long bottom = none;
    for (const TControl* control : controls_) {
        right = std::max(right, Right(control->BoundsRect()));
        bottom = std::max(bottom, Bottom(control->BoundsRect()));
    }
    // With a client width of 200 and a designed right edge of 190 the margin is 10, so controls
    // that now reach 215 make the width 225. Reaching 198 changes nothing. A design already wider
    // than its form counts as margin 0.
    if (right > ClientWidth()) {
        SetClientWidth(ClampToInt(right + std::max(0LL, ClientWidth() - designedRight)));
    }
    if (bottom > ClientHeight()) {
        SetClientHeight(ClampToInt(bottom + std::max(0LL, ClientHeight() - designedBottom)));
    }
}

void TForm::Show() {
    CreateHandle();
    native_->Show();
}

void TForm::Close() {
    if (host_ != nullptr) {
        host_->FormClosed(*this);
    }
}

void TForm::Activated() noexcept {
    if (destroying_) {
        return;
    }
    Deliver([&] {
        // A control that had the focus gets it back as Restore, which leaves an edit's selection
        // alone. With none active, the first in tab order is entered as if by keyboard.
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

void TForm::CloseRequested() noexcept {
    Deliver([&] { Close(); });
}

} // namespace ui
