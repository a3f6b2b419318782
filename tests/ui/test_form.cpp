/*
 * Gives three form classes one shared set of published members under three class names, so that
 * tests can try the same form with and without a usable description.
 */
#include "tests/ui/test_form.hpp"

namespace wortsuche_test {
namespace {

// Both tables name members of TTestForm, which the two derived classes inherit.
constexpr ui::PublishedField fields[] = {WORTSUCHE_PUBLISHED_FIELD(TTestForm, Button1)};
constexpr ui::PublishedMethod methods[] = {WORTSUCHE_PUBLISHED_METHOD(TTestForm, Button1Click)};

} // namespace

const ui::FormClassInfo& TTestForm::Published() {
    static constexpr ui::FormClassInfo info{"TTestForm", fields, methods};
    return info;
}

const ui::FormClassInfo& TBrokenForm::Published() {
    static constexpr ui::FormClassInfo info{"TBrokenForm", fields, methods};
    return info;
}

const ui::FormClassInfo& TNoSuchForm::Published() {
    static constexpr ui::FormClassInfo info{"TNoSuchForm", fields, methods};
    return info;
}

} // namespace wortsuche_test
