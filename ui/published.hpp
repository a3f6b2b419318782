#pragma once

// What a form class publishes to the form reader: its component fields and its event
// handlers, each under its name, in one table of class metadata.

#include "ui/components.hpp"

#include <span>
#include <string_view>
#include <type_traits>

namespace ui {

struct PublishedField {
    std::string_view name;
    std::string_view className;
    // Stores the component in the form's field; false if it is not of the field's class.
    bool (*bind)(TForm& form, TComponent& component);
};

struct PublishedMethod {
    std::string_view name;
    TNotifyEvent (*bind)(TForm& form);
};

struct FormClassInfo {
    std::string_view className;
    std::span<const PublishedField> fields;
    std::span<const PublishedMethod> methods;
};

namespace detail {
template <class> struct MemberTraits;
template <class C, class T> struct MemberTraits<T C::*> {
    using Class = C;
    using Type = T;
};
} // namespace detail

// Field<&TMyForm::Button1>("Button1"); a table writes WORTSUCHE_PUBLISHED_FIELD (below).
template <auto Member> constexpr PublishedField Field(std::string_view name) {
    using Traits = detail::MemberTraits<decltype(Member)>;
    using Form = typename Traits::Class;
    using Component = std::remove_pointer_t<typename Traits::Type>;
    static_assert(std::is_base_of_v<TForm, Form>);
    static_assert(std::is_base_of_v<TComponent, Component>);
    return {name, Component::StaticClassName, [](TForm& form, TComponent& component) {
                auto* typed = dynamic_cast<Component*>(&component);
                if (typed == nullptr) {
                    return false;
                }
                static_cast<Form&>(form).*Member = typed;
                return true;
            }};
}

// Method<&TMyForm::Button1Click>("Button1Click"); a table writes WORTSUCHE_PUBLISHED_METHOD.
template <auto Handler> constexpr PublishedMethod Method(std::string_view name) {
    using Form = typename detail::MemberTraits<decltype(Handler)>::Class;
    static_assert(std::is_base_of_v<TForm, Form>);
    return {name, [](TForm& form) {
                return TNotifyEvent::Bind<Handler>(static_cast<Form&>(form));
            }};
}

} // namespace ui

// A form class's table entry for a member, published under the member's own name, so that
// the name is written once: WORTSUCHE_PUBLISHED_FIELD(TMyForm, Button1) stands for
// ui::Field<&TMyForm::Button1>("Button1"), WORTSUCHE_PUBLISHED_METHOD likewise for a handler.
#define WORTSUCHE_PUBLISHED_FIELD(Form, Member) ::ui::Field<&Form::Member>(#Member)
#define WORTSUCHE_PUBLISHED_METHOD(Form, Handler) ::ui::Method<&Form::Handler>(#Handler)
