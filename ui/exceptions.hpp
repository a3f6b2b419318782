#pragma once

#include <stdexcept>
#include <string>

namespace ui {

// Base of every exception the component library raises. The error prompt shows Message().
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    const char* Message() const noexcept { return what(); }
};

// A named data resource (a form description) is not in the program.
class EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// A form description could not be read: malformed, or naming what does not exist.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// The silent exception: the main loop swallows it without a prompt.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

} // namespace ui
