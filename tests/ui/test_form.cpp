#include "tests/ui/test_form.hpp"

namespace wortsuche_test {
namespace {

constexpr ui::PublishedField fields[] = {ui::Field<&TTestForm::Button1>("Button1")};
constexpr ui::PublishedMethod methods[] = {ui::Method<&TTestForm::Button1Click>("Button1Click")};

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
