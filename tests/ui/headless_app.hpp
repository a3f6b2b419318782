#pragma once

// The program's setup on the headless backend, without the main loop: the platform, the
// global application object and, for the main form fixture, the shown main form.

#include "form/main_form.hpp"
#include "ui/application.hpp"
#include "ui/headless/headless.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace wortsuche_test {

class HeadlessApp {
public:
    HeadlessApp()
        : platform_(ui::CreatePlatform({})),
          application_(std::make_unique<ui::TApplication>(nullptr, *platform_)),
          requireResource_(ui::RequireDerivedFormResource) {
        ui::headless::Screen::Get().Reset();
        ui::Application = application_.get();
        ui::RequireDerivedFormResource = true;
        application_->Initialize();
    }
    HeadlessApp(const HeadlessApp&) = delete;
    HeadlessApp& operator=(const HeadlessApp&) = delete;
    ~HeadlessApp() {
        Destroy();
        ui::RequireDerivedFormResource = requireResource_;
        ui::headless::Screen::Get().Reset();
    }

    ui::TApplication& operator*() const noexcept { return *application_; }
    ui::TApplication* operator->() const noexcept { return application_.get(); }

    // Frees the application and with it every form, as the end of the program does.
    void Destroy() noexcept {
        application_.reset();
        ui::Application = nullptr;
    }

private:
    std::unique_ptr<ui::Platform> platform_;
    std::unique_ptr<ui::TApplication> application_;
    bool requireResource_;
};

// The main form made from its embedded description and shown, as at the program's start.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        app_->CreateForm(Form1);
        Form1->Show();
    }
    void TearDown() override {
        app_.Destroy();
        Form1 = nullptr;
    }

    ui::headless::Screen& screen_ = ui::headless::Screen::Get();
    HeadlessApp app_;
};

} // namespace wortsuche_test
