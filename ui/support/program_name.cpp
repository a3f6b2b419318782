/*
 * Takes the name from the running executable's link, with failure giving an empty string; app-1.2
 * yields app-1.
 */
#include "ui/support/program_name.hpp"

#include <filesystem>
#include <system_error>

namespace ui {

std::string ProgramStem() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.stem().string();
}

} // namespace ui
