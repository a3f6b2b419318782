#include "ui/support/embedded_resources.hpp"

#include "ui/ascii.hpp"

namespace ui {
namespace {
// Resources register during static initialisation; a plain list head needs no constructor.
const EmbeddedResource* head = nullptr;
} // namespace

EmbeddedResource::EmbeddedResource(std::string_view name, std::string_view data) noexcept
    : name_(name), data_(data), next_(head) {
    head = this;
}

std::optional<std::string> FindEmbeddedResource(std::string_view name) {
    for (const EmbeddedResource* r = head; r != nullptr; r = r->next_) {
        if (SameName(r->name_, name)) {
            return std::string(r->data_);
        }
    }
    return std::nullopt;
}

} // namespace ui
