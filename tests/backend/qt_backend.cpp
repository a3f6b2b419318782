#include "tests/backend/recorders.hpp"

#include <QCoreApplication>
#include <cstdlib>

namespace wortsuche_test {

// Qt's offscreen platform, unless the test is told to use another one: the tests need no
// display.
void Backend::Prepare() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

void Backend::Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace wortsuche_test
