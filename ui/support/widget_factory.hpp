#pragma once

// The Create… half of a WidgetLayer, which every backend writes the same way: each native kind
// is a class of the backend's own, made from what the core asks for.

#include "ui/widget_layer.hpp"

#include <memory>
#include <type_traits>

namespace ui {

// Makes the backend's Form, Label, Edit and Button: a form from its params and listener, a
// child from its parent form, its params and (for the focusable kinds) its listener. The parent
// is handed over as the backend's own Form, since a layer is given only the forms it made. A
// kind whose constructor takes the backend's layer (`Layer`, the class derived from this one)
// first gets it, for what the layer holds (a font, a screen, a table of accessible names).
template <class Layer, class Form, class Label, class Edit, class Button>
class WidgetFactory : public WidgetLayer {
public:
    std::unique_ptr<NativeForm> CreateForm(const FormParams& params, FormListener& listener) final {
        return Make<Form>(params, listener);
    }
    std::unique_ptr<NativeLabel> CreateLabel(NativeForm& parent, const LabelParams& params) final {
        return Make<Label>(Own(parent), params);
    }
    std::unique_ptr<NativeEdit> CreateEdit(NativeForm& parent, const EditParams& params,
                                           EditListener& listener) final {
        return Make<Edit>(Own(parent), params, listener);
    }
    std::unique_ptr<NativeButton> CreateButton(NativeForm& parent, const ButtonParams& params,
                                               ButtonListener& listener) final {
        return Make<Button>(Own(parent), params, listener);
    }

private:
    static Form& Own(NativeForm& parent) noexcept { return static_cast<Form&>(parent); }

    template <class Kind, class... Args> std::unique_ptr<Kind> Make(Args&... args) {
        if constexpr (std::is_constructible_v<Kind, Layer&, Args&...>) {
            return std::make_unique<Kind>(static_cast<Layer&>(*this), args...);
        } else {
            return std::make_unique<Kind>(args...);
        }
    }
};

} // namespace ui
