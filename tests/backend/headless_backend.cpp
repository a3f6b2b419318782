#include "tests/backend/recorders.hpp"

namespace wortsuche_test {

void Backend::Prepare() {}

// The headless backend reports everything at once.
void Backend::Settle() {}

} // namespace wortsuche_test
