/*
 * Turns a JSON form description into live components. ReadForm starts a Reader, which parses the
 * text into a tree, checks the root's name and class, sets the form's own properties, makes the
 * listed components one after the other and binds the published fields last. Tables pair each
 * property name with a type and a setter: Convert turns the JSON value into that type and the
 * setter hands it to the component. Faults go through Fail, which throws, so reading stops at the
 * first one and what was set or created before it stays. Text values are views into the tree,
 * which therefore has to live until the last setter has run.
 */
#include "ui/form_reader.hpp"

#include "ui/ascii.hpp"
#include "ui/exceptions.hpp"
#include "ui/json_reader.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ui {
namespace {

using Json = JsonValue;

// Descriptions are flat: a form, its components, their properties.
constexpr int MaxDepth = 4;

// Selects the branch of Convert and with it the alternative of Value that the setter finds. Event
// and Position are both written as JSON texts, looked up among the published methods and in
// PositionNames.
enum class PropertyType { Integer, Boolean, String, Event, Position };

// Trivially destructible (a text is a view of the description's tree): the setters' calls
// need no way out for an exception.
using Value = std::variant<int, bool, std::string_view, TNotifyEvent, TPosition>;

// The setter has to read the same alternative that Convert produces for the type: std::get on
// another one throws std::bad_variant_access, which is no EReadError.
struct PropertyInfo {
    std::string_view name;
    PropertyType type;
    void (*set)(TComponent& component, const Value& value);
};

// An unchecked cast, right only because each table is used with the class it was written for. The
// bounds table is tried for the form and for every component, so all of them have to be TControls.
template <class T> T& As(TComponent& c) {
    return static_cast<T&>(c);
}
int Int(const Value& v) {
    return std::get<int>(v);
}
bool Bool(const Value& v) {
    return std::get<bool>(v);
}
// The view points into the parsed tree, which is gone once Read returns; a setter that keeps the
// text has to copy it.
std::string_view Str(const Value& v) {
    return std::get<std::string_view>(v);
}

// The properties each class takes from a description.
constexpr PropertyInfo BoundsProperties[] = {
    {"Left", PropertyType::Integer,
     [](TComponent& c, const Value& v) {
         As<TControl>(c).SetLeft(Int(v));
     }},
    {"Top", PropertyType::Integer,
     [](TComponent& c, const Value& v) {
         As<TControl>(c).SetTop(Int(v));
     }},
    {"Width", PropertyType::Integer,
     [](TComponent& c, const Value& v) {
         As<TControl>(c).SetWidth(Int(v));
     }},
    {"Height", PropertyType::Integer,
     [](TComponent& c, const Value& v) {
         As<TControl>(c).SetHeight(Int(v));
     }},
};

// Listed in the tables of edits and buttons only, so a TabOrder given to a label or to the form is
// reported as a property that does not exist.
constexpr PropertyInfo TabOrderProperty = {"TabOrder", PropertyType::Integer,
                                           [](TComponent& c, const Value& v) {
                                               As<TControl>(c).SetTabOrder(Int(v));
                                           }};

constexpr PropertyInfo LabelProperties[] = {
    {"Caption", PropertyType::String,
     [](TComponent& c, const Value& v) {
         As<TLabel>(c).SetCaption(Str(v));
     }},
    {"AutoSize", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TLabel>(c).SetAutoSize(Bool(v));
     }},
    {"ParentColor", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TLabel>(c).SetParentColor(Bool(v));
     }},
};

constexpr PropertyInfo EditProperties[] = {
    TabOrderProperty,
    {"Text", PropertyType::String,
     [](TComponent& c, const Value& v) {
         As<TEdit>(c).SetText(Str(v));
     }},
    {"AutoSize", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TEdit>(c).SetAutoSize(Bool(v));
     }},
    {"AutoSelect", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TEdit>(c).SetAutoSelect(Bool(v));
     }},
    {"ReadOnly", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TEdit>(c).SetReadOnly(Bool(v));
     }},
    {"MaxLength", PropertyType::Integer,
     [](TComponent& c, const Value& v) {
         As<TEdit>(c).SetMaxLength(Int(v));
     }},
    {"ParentColor", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TEdit>(c).SetParentColor(Bool(v));
     }},
    {"OnChange", PropertyType::Event,
     [](TComponent& c, const Value& v) {
         // The handler is in place from here on: properties that follow OnChange in the
         // description are set with it already bound, those before it without.
         As<TEdit>(c).OnChange = std::get<TNotifyEvent>(v);
     }},
};

constexpr PropertyInfo ButtonProperties[] = {
    TabOrderProperty,
    {"Caption", PropertyType::String,
     [](TComponent& c, const Value& v) {
         As<TButton>(c).SetCaption(Str(v));
     }},
    {"Default", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TButton>(c).SetDefault(Bool(v));
     }},
    {"Cancel", PropertyType::Boolean,
     [](TComponent& c, const Value& v) {
         As<TButton>(c).SetCancel(Bool(v));
     }},
    {"OnClick", PropertyType::Event,
     [](TComponent& c, const Value& v) {
         As<TButton>(c).OnClick = std::get<TNotifyEvent>(v);
     }},
};

// The form also takes Left, Top, Width and Height, because FindProperty falls back to the bounds
// table for it too.
constexpr PropertyInfo FormProperties[] = {
    {"Caption", PropertyType::String,
     [](TComponent& c, const Value& v) {
         As<TForm>(c).SetCaption(Str(v));
     }},
    {"ClientWidth", PropertyType::Integer,
     [](TComponent& c, const Value& v) {
         As<TForm>(c).SetClientWidth(Int(v));
     }},
    {"ClientHeight", PropertyType::Integer,
     [](TComponent& c, const Value& v) {
         As<TForm>(c).SetClientHeight(Int(v));
     }},
    {"Position", PropertyType::Position,
     [](TComponent& c, const Value& v) {
         As<TForm>(c).SetPosition(std::get<TPosition>(v));
     }},
    {"LibraryVersion", PropertyType::String,
     [](TComponent& c, const Value& v) {
         As<TForm>(c).SetLibraryVersion(Str(v));
     }},
};

struct PositionName {
    std::string_view name;
    TPosition value;
};
// The size has to match the list: a larger one would pad it with entries whose name is empty. A
// text that matches no entry is a fault, with no fallback to a default position.
constexpr std::array<PositionName, 8> PositionNames = {{
    {"poDesigned", TPosition::poDesigned},
    {"poDefault", TPosition::poDefault},
    {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
    {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
    {"poScreenCenter", TPosition::poScreenCenter},
    {"poDesktopCenter", TPosition::poDesktopCenter},
    {"poMainFormCenter", TPosition::poMainFormCenter},
    {"poOwnerFormCenter", TPosition::poOwnerFormCenter},
}};

// A row's create and properties have to belong to the same class, for the setters cast to it
// without a check.
struct ComponentClass {
    std::string_view name;
    std::unique_ptr<TControl> (*create)(TForm& owner);
    std::span<const PropertyInfo> properties;
};

// The classes a description may name. A new component class needs a row here, or ReadComponent
// reports it as not found.
const std::array<ComponentClass, 3> ComponentClasses = {{
    {TLabel::StaticClassName,
     [](TForm& o) -> std::unique_ptr<TControl> { return std::make_unique<TLabel>(&o); },
     LabelProperties},
    {TEdit::StaticClassName,
     [](TForm& o) -> std::unique_ptr<TControl> { return std::make_unique<TEdit>(&o); },
     EditProperties},
    {TButton::StaticClassName,
     [](TForm& o) -> std::unique_ptr<TControl> { return std::make_unique<TButton>(&o); },
     ButtonProperties},
}};

// The class's own table is searched first, so an entry there would win over a bounds property of
// the same name. The result points into a static table; within one class its address identifies
// the property, which SetProperties uses to find repeats.
const PropertyInfo* FindProperty(std::span<const PropertyInfo> own, std::string_view name) {
    for (const PropertyInfo& info : own) {
        if (SameName(info.name, name)) {
            return &info;
        }
    }
    for (const PropertyInfo& info : BoundsProperties) {
        if (SameName(info.name, name)) {
            return &info;
        }
    }
    return nullptr;
}

// Builds texts such as "Error reading Edit1.MaxLength: Integer out of range". With an empty
// property the dot goes too: "Error reading Edit1: Class TFoo not found".
[[noreturn]] void Fail(std::string_view component, std::string_view property,
                       std::string_view message) {
    std::string text = "Error reading ";
    text += component;
    if (!property.empty()) {
        text += '.';
        text += property;
    }
    text += ": ";
    text += message;
    throw EReadError(text);
}

class Reader {
public:
    Reader(TForm& form, const FormClassInfo& info) : form_(form), info_(info) {}

    // The order matters: the form gets its name before the components are read, since they are
    // checked against it, and the fields are bound when every component exists.
    void Read(std::string_view description) {
        const Json root = Parse(description);
        if (!root.IsObject()) {
            Fail(info_.className, "", "The description must be an object");
        }
        // Until the name is known, faults are reported under the form class; after this line the
        // name takes its place.
        const std::string& name = RequiredString(root, "name", info_.className, "name");
        const std::string& className = RequiredString(root, "class", name, "class");
        if (!SameName(className, info_.className)) {
            Fail(name, "",
                 "Class " + className + " does not match the form class " +
                     std::string(info_.className));
        }
        // Find treats a misspelled optional entry as absent, so without this check "propertys"
        // would be dropped in silence.
        CheckKeys(root, name, {"name", "class", "properties", "components"});
        form_.SetName(name);
        if (const Json* properties = root.Find("properties"); properties != nullptr) {
            SetProperties(form_, name, FormProperties, *properties);
        }
        if (const Json* components = root.Find("components"); components != nullptr) {
            if (!components->IsArray()) {
                Fail(name, "components", "Must be a list of components");
            }
            for (const Json& component : components->items) {
                ReadComponent(component);
            }
        }
        BindFields(name);
    }

private:
    // The JSON itself; the reading reports a fault instead of raising one, so that only a
    // description that does not read raises (EReadError, here).
    Json Parse(std::string_view description) {
        JsonFault fault;
        std::optional<Json> root = ReadJson(description, MaxDepth, fault);
        if (root) {
            // Moves the tree out of the optional instead of copying it.
            return std::move(*root);
        }
        // Each path from here ends in Fail, which does not return; a malformed text breaks out to
        // the last call, which adds the line and column.
        switch (fault.kind) {
        case JsonFault::Kind::TooDeep:
            Fail(info_.className, "", "The description is nested too deeply");
        case JsonFault::Kind::DuplicateKey:
            Fail(info_.className, "", "Duplicate key \"" + fault.key + "\"");
        case JsonFault::Kind::Malformed:
            break;
        }
        Fail(info_.className, "",
             "Malformed description: " + fault.reason + " at line " + std::to_string(fault.line) +
                 ", column " + std::to_string(fault.column));
    }

    // The text of the entry `key`; a fault is reported at place.property.
    static const std::string& RequiredString(const Json& object, std::string_view key,
                                             std::string_view place, std::string_view property) {
        // A missing entry, one of another type and an empty text all get the same message. The
        // returned reference lives as long as the object it came from.
        const Json* value = object.Find(key);
        if (value == nullptr || !value->IsString() || value->text.empty()) {
            Fail(place, property, "A non-empty text is required");
        }
        return value->text;
    }

    // Compares exactly, unlike the property names: "Properties" is an unknown entry, while
    // "caption" is taken for Caption.
    static void CheckKeys(const Json& object, std::string_view place,
                          std::initializer_list<std::string_view> allowed) {
        for (const auto& [key, value] : object.members) {
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
                Fail(place, "", "Unknown entry \"" + key + "\"");
            }
        }
    }

    // The name, the class and the entry's keys are checked before anything is created, so a fault
    // in them adds no component. A fault in the properties comes later and leaves the new
    // component with the form.
    void ReadComponent(const Json& description) {
        if (!description.IsObject()) {
            Fail(form_.Name(), "components", "Each component must be an object");
        }
        const std::string& name =
            RequiredString(description, "name", form_.Name(), "components.name");
        const std::string& className = RequiredString(description, "class", name, "class");
        CheckKeys(description, name, {"name", "class", "properties"});
        const auto cls =
            std::find_if(ComponentClasses.begin(), ComponentClasses.end(),
                         [&](const ComponentClass& c) { return SameName(c.name, className); });
        if (cls == ComponentClasses.end()) {
            Fail(name, "", "Class " + className + " not found");
        }
        // The form's own name is taken as well: beside a form named Form1, a component named
        // "form1" is refused.
        if (form_.FindComponent(name) != nullptr || SameName(name, form_.Name())) {
            Fail(name, "", "A component named " + name + " already exists");
        }
        // Adopt takes over the ownership and gives back the component. The cast down holds because
        // every create function returns a TControl.
        TControl& control = static_cast<TControl&>(form_.Adopt(cls->create(form_)));
        control.SetName(name);
        control.SetParent(&form_);
        if (const Json* properties = description.Find("properties"); properties != nullptr) {
            SetProperties(control, name, cls->properties, *properties);
        }
    }

    void SetProperties(TComponent& component, std::string_view place,
                       std::span<const PropertyInfo> properties, const Json& values) {
        if (!values.IsObject()) {
            Fail(place, "properties", "Must be an object of property values");
        }
        // Values are applied while walking the list, so a fault in the third property leaves the
        // first two set.
        for (std::size_t i = 0; i < values.members.size(); ++i) {
            const auto& [key, value] = values.members[i];
            const PropertyInfo* info = FindProperty(properties, key);
            if (info == nullptr) {
                Fail(place, key, "Property does not exist");
            }
            // Keys that differ only in case name the same property (the ones before are
            // known to exist).
            for (std::size_t before = 0; before < i; ++before) {
                // With "Caption" and then "caption", the second key finds the same table entry as
                // the first and fails, though the first value has been set by then.
                if (FindProperty(properties, values.members[before].key) == info) {
                    Fail(place, key, "Property is given twice");
                }
            }
            info->set(component, Convert(*info, place, key, value));
        }
    }

    // Each case returns a value of the matching alternative or ends in Fail, so no case falls into
    // the next.
    Value Convert(const PropertyInfo& info, std::string_view place, std::string_view key,
                  const Json& value) {
        switch (info.type) {
        case PropertyType::Integer:
            if (value.IsInteger()) {
                // 2147483647 passes where int has 32 bits and 2147483648 does not. A number
                // flagged as overflowing the reader's own integer gets the same message, before
                // its value is looked at.
                if (!value.integerOverflows && value.integer >= std::numeric_limits<int>::min() &&
                    value.integer <= std::numeric_limits<int>::max()) {
                    return static_cast<int>(value.integer);
                }
                Fail(place, key, "Integer out of range");
            }
            Fail(place, key, "Invalid value for property: an integer is required");
        case PropertyType::Boolean:
            if (value.IsBoolean()) {
                return value.boolean;
            }
            Fail(place, key, "Invalid value for property: true or false is required");
        case PropertyType::String:
            if (value.IsString()) {
                return std::string_view(value.text);
            }
            Fail(place, key, "Invalid value for property: a text is required");
        case PropertyType::Position:
            if (value.IsString()) {
                for (const PositionName& entry : PositionNames) {
                    if (SameName(entry.name, value.text)) {
                        return entry.value;
                    }
                }
            }
            Fail(place, key, "Invalid value for property");
        case PropertyType::Event:
            if (value.IsString()) {
                for (const PublishedMethod& method : info_.methods) {
                    if (SameName(method.name, value.text)) {
                        // Ties the handler to this form. A name that no published method has ends
                        // in the fault below.
                        return method.bind(form_);
                    }
                }
            }
            Fail(place, key, "Invalid value for property");
        }
        // Reached only by a type outside the enumerators; it leaves the function no path without a
        // result.
        Fail(place, key, "Invalid value for property");
    }

    // Walks the published fields, not the components: a field without a component is a fault,
    // while a component that no field names is left alone. A field's bind returns false when the
    // component is not of the class it needs.
    void BindFields(std::string_view formName) {
        for (const PublishedField& field : info_.fields) {
            TComponent* component = form_.FindComponent(field.name);
            if (component == nullptr) {
                Fail(formName, field.name, "No component for the published field");
            }
            if (!field.bind(form_, *component)) {
                Fail(formName, field.name,
                     "Component is of class " + std::string(component->ClassName()) +
                         ", the field needs " + std::string(field.className));
            }
        }
    }

    TForm& form_;
    const FormClassInfo& info_;
};

} // namespace

void ReadForm(TForm& form, const FormClassInfo& info, std::string_view description) {
    // The Reader is a temporary that does one reading, so its references to form and info need to
    // hold only for this call.
    Reader(form, info).Read(description);
}

} // namespace ui
