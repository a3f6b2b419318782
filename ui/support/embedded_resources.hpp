#pragma once

// Named data resources compiled into the program, for backends whose platform has no
// resources of its own. The build turns each resource file into a source file that
// registers it under its name.

#include <optional>
#include <string>
#include <string_view>

namespace ui {

class EmbeddedResource {
public:
    EmbeddedResource(std::string_view name, std::string_view data) noexcept;
    EmbeddedResource(const EmbeddedResource&) = delete;
    EmbeddedResource& operator=(const EmbeddedResource&) = delete;

private:
    friend std::optional<std::string> FindEmbeddedResource(std::string_view name);
    std::string_view name_;
    std::string_view data_;
    const EmbeddedResource* next_;
};

// Looked up ignoring the case of ASCII letters.
std::optional<std::string> FindEmbeddedResource(std::string_view name);

} // namespace ui
